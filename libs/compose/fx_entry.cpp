// The renderer entry points: adjustments through the adjustment applier and its tone tables;
// effects the renderer cannot draw answer that nothing was drawn, so that the compositor reports
// them instead of dropping them silently.
#include "compose/fx_entry.hpp"

#include <variant>

#include "compose/adjust/apply.hpp"
#include "compose/adjust/tone.hpp"
#include "compose/effects/queries.hpp"

namespace ostrel::compose::fx {

bool has_effects(const doc::Layer& layer) { return effects::has_effects(layer); }

std::int32_t margin(const doc::Layer& layer) { return effects::margin(layer); }

bool spans_frame(const doc::Layer& layer) { return effects::spans_frame(layer); }

bool maps_are_local(const doc::Layer& layer) { return effects::maps_are_local(layer); }

void prepare_maps(const doc::Layer&, const geom::Rect&, const Ctx&) {}

bool draw_with_effects(const doc::Layer&, Buffer&, Buffer&, const Ctx&, const SplitParts*) {
  return false;
}

namespace {

doc::adjust::ToneSpace tone_space(const doc::adjust::Adjustment& adjustment) {
  if (const auto* levels = std::get_if<doc::adjust::Levels>(&adjustment.value)) {
    return levels->space;
  }
  if (const auto* curves = std::get_if<doc::adjust::Curves>(&adjustment.value)) {
    return curves->space;
  }
  return doc::adjust::ToneSpace::Rgb;
}

}  // namespace

ToneFlags float_tone_identity(const doc::adjust::Adjustment& adjustment, color::SampleType depth) {
  return adjust::tone::float_tone_identity(adjustment, depth);
}

bool float_tone_extrapolates(const doc::adjust::Adjustment& adjustment, color::SampleType depth,
                             color::ColorMode mode) {
  return adjust::tone::float_tone_extrapolates(adjustment, depth, mode);
}

std::optional<ToneTables> tone_luts_depth(const doc::adjust::Adjustment& adjustment,
                                          color::SampleType depth) {
  return adjust::tone::tone_luts_depth(adjustment, depth);
}

void apply_tone(Buffer& buffer, const doc::adjust::Adjustment& adjustment, const ToneTables& tables,
                ToneFlags flags, bool extrapolate) {
  adjust::tone::apply_tone(adjust::region_of(buffer), tone_space(adjustment), tables, flags,
                           extrapolate);
}

std::optional<float> posterize(std::uint32_t levels, float v) {
  return adjust::tone::posterize(levels, v);
}

bool apply_in(const doc::adjust::Adjustment& adjustment, Buffer& buffer, color::SampleType depth,
              color::ColorMode mode) {
  return adjust::apply_in(adjustment, buffer, adjust::Transfer::for_document(mode, depth), depth,
                          mode)
      .has_value();
}

}  // namespace ostrel::compose::fx
