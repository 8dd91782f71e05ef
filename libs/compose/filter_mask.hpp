// Filter mask mixing: a smart object's filtered pixels seen through its filter mask (white shows
// the filtered pixels, black the unfiltered ones, grey mixes them), and the inverse that recovers
// the filtered surface from an already mixed one. Colours mix premultiplied so that straight alpha
// stays correct; only tiles where either surface stores data are visited.
#pragma once

#include "doc/layer_mask.hpp"
#include "raster/surface.hpp"

namespace ostrel::compose::filter_mask {

// The filtered surface F seen through the mask over the unfiltered U. Surfaces of different
// formats are not mixed: F comes back unchanged.
raster::Surface mix(const raster::Surface& unfiltered, const raster::Surface& filtered,
                    const doc::LayerMask& mask);

// The filtered surface that `mix` would have needed to produce `mixed`. Where the mask value is
// below 1/1024 the filtered pixel cannot be recovered and the unfiltered one stands in.
raster::Surface unmix(const raster::Surface& unfiltered, const raster::Surface& mixed,
                      const doc::LayerMask& mask);

}  // namespace ostrel::compose::filter_mask
