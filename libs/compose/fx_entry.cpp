// The renderer entry points. Effects and adjustments not yet drawn by this build answer that
// nothing was drawn, so that the compositor reports them instead of dropping them silently.
#include "compose/fx_entry.hpp"

#include "compose/layer_model.hpp"

namespace ostrel::compose::fx {

bool has_effects(const doc::Layer& layer) {
  const doc::Effects* effects = model::effects(layer);
  return effects != nullptr && effects->draws_anything();
}

std::int32_t margin(const doc::Layer&) { return 2; }

bool spans_frame(const doc::Layer&) { return false; }

bool maps_are_local(const doc::Layer&) { return true; }

bool draw_with_effects(const doc::Layer&, Buffer&, Buffer&, const Ctx&, const SplitParts*) {
  return false;
}

ToneFlags float_tone_identity(const doc::adjust::Adjustment&, color::SampleType) {
  return {false, false, false};
}

bool float_tone_extrapolates(const doc::adjust::Adjustment&, color::SampleType, color::ColorMode) {
  return false;
}

std::optional<ToneTables> tone_luts_depth(const doc::adjust::Adjustment&, color::SampleType) {
  return std::nullopt;
}

void apply_tone(Buffer&, const doc::adjust::Adjustment&, const ToneTables&, ToneFlags, bool) {}

std::optional<float> posterize(std::uint32_t, float) { return std::nullopt; }

bool apply_in(const doc::adjust::Adjustment&, Buffer&, color::SampleType, color::ColorMode) {
  return false;
}

}  // namespace ostrel::compose::fx
