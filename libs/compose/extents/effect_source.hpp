// The rectangle a plain group's effects are drawn from: the union of what its visible layers show,
// each grown by the reach of its own effects, nested plain groups included, on top of a start
// rectangle (the group's frame stroke).
//
// The per-layer answers come from the compositor and the effects renderer through
// `EffectSourceQueries`; this step only combines them.
#pragma once

#include <cstdint>
#include <span>

#include "doc/layer.hpp"
#include "geom/rect.hpp"

namespace ostrel::compose::extents {

// What the combination asks about one layer.
class EffectSourceQueries {
 public:
  virtual ~EffectSourceQueries() = default;
  // The rectangle the layer's own content covers, without effects, limited by `region` where the
  // content has no extent of its own.
  virtual geom::Rect layer_bounds(const doc::Layer& layer, const geom::Rect& region) const = 0;
  // The rectangle of a frame group's stroke along its vector mask, or (0, 0, 0, 0).
  virtual geom::Rect frame_stroke_bounds(const doc::Layer& layer,
                                         const geom::Rect& region) const = 0;
  // Whether the layer is drawn as a whole region rather than by its shape.
  virtual bool shapeless(const doc::Layer& layer) const = 0;
  // Whether the layer's style is on with at least one effect on.
  virtual bool has_effects(const doc::Layer& layer) const = 0;
  // How far the layer's effects reach beyond their source, 2 to 514 pixels.
  virtual std::int32_t margin(const doc::Layer& layer) const = 0;
};

// The start rectangle grown to hold, for every visible layer of `layers`, its source rectangle
// grown by its effect margin: a plain group (no artboard, not shapeless) contributes this same
// combination over its children started from its frame stroke; any other layer its own bounds.
// Empty contributions are ignored; coordinates saturate at the 32-bit limits. Groups are walked
// on an explicit stack, so no nesting depth can exhaust the call stack.
geom::Rect children_effect_source_bounds(std::span<const doc::Layer> layers,
                                         const geom::Rect& start, const geom::Rect& region,
                                         const EffectSourceQueries& queries);

}  // namespace ostrel::compose::extents
