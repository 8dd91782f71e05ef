// A layer's effect maps as a render asks for them: built over the part of the document the
// effects can reach (cut to the render's region where that changes nothing and the whole would be
// too costly), found first in the render's memo, then in the process-wide effect-map cache, and
// built only when neither holds them.
#pragma once

#include "compose/ctx.hpp"
#include "compose/effects/fx_cache.hpp"
#include "doc/layer.hpp"
#include "raster/error.hpp"

namespace ostrel::compose::fx {

// The region a layer's maps are built for when `region` is rendered, and whether it was cut to
// the render's effects clip; empty when the maps would pass 4 GiB.
struct MapRegion {
  Rect want;
  bool clipped = false;
};
MapRegion map_region(const doc::Layer& layer, const Rect& region, const Ctx& ctx);

// The maps of `layer` covering at least the part of `region` its effects can reach.
raster::Result<fx_cache::SharedMaps> effect_maps(const doc::Layer& layer, const Rect& region,
                                                 const Ctx& ctx);

}  // namespace ostrel::compose::fx
