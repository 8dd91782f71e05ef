// The effect maps of one layer over one region: the coverage planes shadows and glows are painted
// through, the satin and bevel maps, and the distance planes and placement boxes of strokes, all
// gathered in one `FxMaps` that the effect passes of every band then share.
#pragma once

#include <cstdint>
#include <span>
#include <utility>

#include "compose/effects/bevel.hpp"
#include "compose/effects/map.hpp"
#include "compose/fill/pattern.hpp"
#include "doc/effects/glow_stroke.hpp"
#include "doc/effects/layer_style.hpp"
#include "doc/effects/light.hpp"
#include "doc/effects/shadow_satin.hpp"
#include "doc/layer.hpp"
#include "geom/rect.hpp"
#include "raster/error.hpp"

namespace ostrel::compose::effects {

// The renderer's position noise in 0..1 at a document pixel: the one noise the Dissolve mode
// uses, so that roughened shadows and glows agree in every band and render. The compositor
// supplies it.
using PositionNoise = float (*)(std::int32_t x, std::int32_t y);

namespace paint {

// A drop shadow (or, with `inner`, an inner shadow) of a shape whose pixel (0, 0) lies at the
// document position (x0, y0). `global_angle` is the document's light angle, used while the
// shadow follows the global light.
raster::Result<Map> shadow_map(const Map& shape, const doc::effects::Shadow& shadow,
                               float global_angle, bool inner, std::int32_t x0, std::int32_t y0,
                               PositionNoise noise);
// An outer (or inner) glow of the shape.
raster::Result<Map> glow_map(const Map& shape, const doc::effects::Glow& glow, bool inner,
                             std::int32_t x0, std::int32_t y0, PositionNoise noise);

}  // namespace paint

namespace composite {

// What the map builder needs besides the layer's effects and shape.
struct MapSources {
  doc::effects::GlobalLight light;
  bevel::TextureContext texture;
  const pattern::PreparedPatterns* patterns = nullptr;
  PositionNoise noise = nullptr;
  // The layer is a shape layer (its strokes also get outline planes when the shape did not come
  // from its vector outline).
  bool shape_layer = false;
  // The shape was built from the layer's vector effect outline rather than from its pixels.
  bool from_outline = false;
};

// Every map of the enabled effects over `rect`, the region of `shape`. An effect whose maps cannot
// be allocated is listed in `skipped` and keeps an empty map list; when even the stroke planes
// cannot be had the error is returned.
raster::Result<FxMaps> build_maps_prepared(const doc::Effects& effects, const Map& shape,
                                           const geom::Rect& rect, const MapSources& sources);
// The same taking the shape over (no copy of it is made); the map is left empty.
raster::Result<FxMaps> build_maps_prepared(const doc::Effects& effects, Map&& shape,
                                           const geom::Rect& rect, const MapSources& sources);
inline raster::Result<FxMaps> build_maps_prepared(const doc::Layer& layer, const Map& shape,
                                                  const geom::Rect& rect, MapSources sources) {
  sources.shape_layer = layer.content.kind() == doc::ContentKind::Shape;
  return build_maps_prepared(layer.effects, shape, rect, sources);
}
inline raster::Result<FxMaps> build_maps_prepared(const doc::Layer& layer, Map&& shape,
                                                  const geom::Rect& rect, MapSources sources) {
  sources.shape_layer = layer.content.kind() == doc::ContentKind::Shape;
  return build_maps_prepared(layer.effects, std::move(shape), rect, sources);
}

// The same for a caller without a render (the transform tool's live preview): the document's
// patterns are prepared here under the render's budget; `sources.patterns` is ignored.
raster::Result<FxMaps> build_maps(const doc::Layer& layer, const Map& shape, const geom::Rect& rect,
                                  MapSources sources, std::span<const pattern::Pattern> patterns);

}  // namespace composite

}  // namespace ostrel::compose::effects
