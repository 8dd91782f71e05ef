// Cheap questions about a layer's effects, asked before any pixel work by the compositor, the GPU
// planner and the interface: whether it has effects, how far they reach, whether they depend on
// the layer's frame, whether their maps may be computed for a clipped region, and how many planes
// the maps hold. They only scan the effect list.
#pragma once

#include <cstddef>
#include <cstdint>

#include "doc/effects/layer_style.hpp"
#include "doc/layer.hpp"

namespace ostrel::compose::effects {

bool has_effects(const doc::Effects& effects);
inline bool has_effects(const doc::Layer& layer) { return has_effects(layer.effects); }
// Pixels by which the enabled effects (whatever the record's switch) reach beyond the layer's
// coverage: 2 to 514.
std::int32_t margin(const doc::Effects& effects);
inline std::int32_t margin(const doc::Layer& layer) { return margin(layer.effects); }
bool spans_frame(const doc::Effects& effects);
inline bool spans_frame(const doc::Layer& layer) { return spans_frame(layer.effects); }
bool maps_are_local(const doc::Effects& effects);
inline bool maps_are_local(const doc::Layer& layer) { return maps_are_local(layer.effects); }

namespace composite {
// Planes of the layer's map set: per-effect maps, the distance planes strokes need (twice the
// outside planes when `outline_planes`, a shape layer whose maps do not come from its outline),
// and the shape.
std::size_t map_count(const doc::Effects& effects, bool outline_planes);
}  // namespace composite

}  // namespace ostrel::compose::effects
