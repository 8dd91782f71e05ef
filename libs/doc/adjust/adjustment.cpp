// Labels of the adjustment kinds and the consumer-side checks of values used as counts.
#include "doc/adjust/adjustment.hpp"

#include <algorithm>

namespace ostrel::doc::adjust {
namespace {

constexpr std::array<std::string_view, 17> LABELS = {
    "Brightness/Contrast", "Levels",        "Curves",        "Exposure",     "Vibrance",
    "Hue/Saturation",      "Color Balance", "Black & White", "Photo Filter", "Channel Mixer",
    "Color Lookup",        "Invert",        "Posterize",     "Threshold",    "Gradient Map",
    "Selective Color",     "Adjustment",
};
static_assert(LABELS.size() == std::variant_size_v<AdjustmentKind>);

}  // namespace

std::string_view adjustment_label(std::size_t index) {
  return index < LABELS.size() ? LABELS[index] : LABELS.back();
}

std::string_view Adjustment::label() const { return adjustment_label(value.index()); }

std::uint32_t posterize_levels(const Posterize& posterize) {
  return std::clamp<std::uint32_t>(posterize.levels, 2, 255);
}

std::optional<std::span<const float>> lookup_table(const ColorLookup& lookup) {
  auto needed = lut3d_len(lookup.size);
  if (!needed || !lookup.lut || lookup.lut->size() < *needed) {
    return std::nullopt;
  }
  return lookup.lut->view().first(*needed);
}

}  // namespace ostrel::doc::adjust
