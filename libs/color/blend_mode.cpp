// PSD key lookup and the list of layer blend modes.
#include "color/blend_mode.hpp"

namespace ostrel::color::blend {

namespace {

constexpr std::array<BlendMode, BLEND_MODE_COUNT - 1> LAYER_MODES = [] {
  std::array<BlendMode, BLEND_MODE_COUNT - 1> modes{};
  for (std::size_t i = 0; i < modes.size(); ++i) {
    modes[i] = static_cast<BlendMode>(i + 1);
  }
  return modes;
}();

}  // namespace

std::optional<BlendMode> from_psd_key(PsdKey key) {
  for (std::size_t i = 0; i <= static_cast<std::size_t>(BlendMode::Luminosity); ++i) {
    auto mode = static_cast<BlendMode>(i);
    if (psd_key(mode) == key) {
      return mode;
    }
  }
  return std::nullopt;
}

std::span<const BlendMode> layer_modes() { return LAYER_MODES; }

}  // namespace ostrel::color::blend
