// A layer's effect maps as a render asks for them: the effect-map request of the effect renderer,
// fed with what only the render knows (document rectangle, effects clip, memo, layer identities,
// effect shape, texture placement, patterns and position noise) from the render context.
#pragma once

#include "compose/ctx.hpp"
#include "compose/effects/fx_cache.hpp"
#include "doc/layer.hpp"
#include "raster/error.hpp"

namespace ostrel::compose::fx {

// The maps of `layer` covering at least the part of `region` its effects can reach.
raster::Result<fx_cache::SharedMaps> effect_maps(const doc::Layer& layer, const Rect& region,
                                                 const Ctx& ctx);

}  // namespace ostrel::compose::fx
