// The renderer entry points: adjustments through the adjustment applier and its tone tables;
// effects through the effect maps of the render and the effect pass, painting with the
// compositor's blend arithmetic, position noise and gradient layout. Effects that cannot be drawn
// answer so, and effects whose maps found no memory are reported, so that nothing is dropped
// silently.
#include "compose/fx_entry.hpp"

#include <variant>

#include "compose/adjust/apply.hpp"
#include "compose/adjust/tone.hpp"
#include "compose/effects/composite.hpp"
#include "compose/effects/queries.hpp"
#include "compose/extents.hpp"
#include "compose/fill_layout.hpp"
#include "compose/fx_maps.hpp"
#include "compose/layer_blend.hpp"
#include "compose/psblend.hpp"
#include "compose/spans.hpp"

namespace ostrel::compose::fx {

bool has_effects(const doc::Layer& layer) { return effects::has_effects(layer); }

std::int32_t margin(const doc::Layer& layer) { return effects::margin(layer); }

bool spans_frame(const doc::Layer& layer) { return effects::spans_frame(layer); }

bool maps_are_local(const doc::Layer& layer) { return effects::maps_are_local(layer); }

void prepare_maps(const doc::Layer& source, const geom::Rect& rect, const Ctx& ctx) {
  (void)effect_maps(source, rect, ctx);
}

namespace {

effects::paint::GradientLayout layout(const doc::effects::Gradient& g, const geom::Rect& frame) {
  const fill_layout::Layout l = fill_layout::gradient_layout(
      g.style, frame, {g.angle, g.scale, g.offset.first, g.offset.second});
  return {l.angle, l.scale, l.offset_x, l.offset_y};
}

const effects::paint::PaintServices SERVICES{psblend::composite_span, composite::dissolve_noise,
                                             layout};

}  // namespace

bool draw_with_effects(const doc::Layer& source, Buffer& content, Buffer& buffer, const Ctx& ctx,
                       const SplitParts* parts) {
  auto maps = effect_maps(source, buffer.rect, ctx);
  if (!maps) {
    return false;
  }
  if (!(*maps)->skipped.empty()) {
    ctx.report().add(source.id.value,
                     "Some effects of this layer could not be drawn for lack of memory.");
  }
  effects::composite::ContentPart part;
  if (parts != nullptr) {
    part.pixels = parts->stroke.pixels;
    if (parts->mask) {
      part.weight = *parts->mask;
    }
  }
  const Rect frame = extents::effects_frame(source, ctx.canvas());
  return effects::composite::composite_with_effects_prepared(
             source, adjust::region_of(content), adjust::region_of(buffer), **maps, frame,
             ctx.patterns(), parts != nullptr ? &part : nullptr, SERVICES,
             composite::text_gamma(source))
      .has_value();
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
