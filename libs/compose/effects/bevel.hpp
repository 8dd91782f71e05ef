// Bevel, chisel and satin maps: the grey-level maps from which bevel-and-emboss and satin effects
// are painted. A bevel builds a height field from the shape (smooth, chisel-hard or chisel-soft
// profile), reshapes it by its contour, presses in an optional pattern texture, softens it, and
// lights it into a highlight map and a shadow map. A satin is the difference of two blurred,
// opposite-shifted copies of the shape, reshaped by its contour and masked by the shape.
#pragma once

#include <array>

#include "compose/effects/map.hpp"
#include "compose/fill/pattern.hpp"
#include "doc/effects/bevel.hpp"
#include "doc/effects/light.hpp"
#include "doc/effects/shadow_satin.hpp"
#include "geom/rect.hpp"
#include "raster/error.hpp"

namespace ostrel::compose::effects::bevel {

struct BevelGeom {
  float extent = 1;       // blur radius of the smooth profile
  float height = 0;       // signed relief scale
  float soft_radius = 0;  // chisel-soft blur radius
  BevelPaint paint = BevelPaint::Inside;
  bool pillow = false;
  // Neither the highlight nor the shadow side is switched on with an opacity above 0.
  bool draws_nothing = false;
};

// Where a texture is sampled: the document position of map pixel (0, 0) is the region's top-left
// corner; linked textures are anchored at the anchor point.
struct TextureContext {
  geom::Rect region;
  double anchor_x = 0;
  double anchor_y = 0;
};

struct BevelMaps {
  std::array<Map, 2> maps;  // highlight, shadow
  BevelPaint paint = BevelPaint::Inside;
};

BevelGeom bevel_geom(const doc::effects::Bevel& bevel);
// The chisel height at a pixel from its inside and outside bevel distances.
float bevel_chisel_h(BevelPaint paint, bool soft, float size, float d_in, float d_out);
// The height field before contour, texture and soften: the blurred shape for the smooth technique,
// the chisel profile of the bevel distance fields for the others.
raster::Result<Map> bevel_height(const Map& shape, const doc::effects::Bevel& bevel);
raster::Result<BevelMaps> bevel_maps(const Map& shape, const doc::effects::Bevel& bevel,
                                     const doc::effects::GlobalLight& light,
                                     const TextureContext& texture,
                                     const pattern::PreparedPatterns& patterns);

// max(distance, 1): how far the satin copies move.
float satin_distance(const doc::effects::Satin& satin);
raster::Result<Map> satin_map(const Map& shape, const doc::effects::Satin& satin);

}  // namespace ostrel::compose::effects::bevel
