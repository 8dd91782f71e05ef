// Drawing one layer that has enabled effects onto the backdrop: the effects below the layer
// (drop shadows, outer glows), the layer's own pixels at fill opacity, the interior effects
// (overlays, satins, inner glows, inner shadows), strokes inside and outside the layer, bevel and
// emboss at their stages, and finally the layer opacity. The compositor calls it once per layer
// and band with the layer's content, its shared effect maps and the effects frame.
#pragma once

#include <optional>
#include <span>

#include "compose/adjust/region.hpp"
#include "compose/effects/map.hpp"
#include "compose/effects/paint.hpp"
#include "compose/fill/pattern.hpp"
#include "doc/layer.hpp"
#include "geom/rect.hpp"
#include "raster/error.hpp"

namespace ostrel::compose::effects::composite {

using adjust::PixelRegion;
using adjust::Rgba;

// A shape layer's vector stroke rendered apart from its fill, over the content's rectangle, so
// that interior effects do not cover it; `weight` (the layer's mask values) may be empty.
struct ContentPart {
  std::span<const Rgba> pixels;
  std::span<const float> weight;
};

// Whether the layer's own pixels are blended with the backdrop before its interior effects are
// painted on them.
bool premerges_layer(const doc::Layer& layer);
// How much of a knocked-out drop shadow shows through the layer.
float shadow_see_through(const doc::Layer& layer);
// An effect map that already holds the layer's coverage made relative to the shape.
inline float relative_to_shape(float m, float s) {
  return inside(s) ? std::min(m / s, 1.0f) : 0.0f;
}

// Draws the layer over the whole of `backdrop` (changed in place). `content` holds the layer's
// rendered pixels; `maps` its effect maps; `frame` the placement box of its gradients and
// patterns; `gamma` the layer's text gamma (1 for other layers). Effects whose maps are missing
// are not drawn (the map set lists them); an allocation failure leaves `backdrop` unchanged and
// returns the error.
raster::Result<> composite_with_effects_prepared(const doc::Layer& layer, PixelRegion content,
                                                 PixelRegion backdrop, const FxMaps& maps,
                                                 const geom::Rect& frame,
                                                 const pattern::PreparedPatterns& patterns,
                                                 const ContentPart* part,
                                                 const paint::PaintServices& services, float gamma);

// The same for a caller without a render (the transform tool's live preview): the document's
// patterns are prepared here under the render's budget.
raster::Result<> composite_with_effects(const doc::Layer& layer, PixelRegion content,
                                        PixelRegion backdrop, const FxMaps& maps,
                                        const geom::Rect& frame,
                                        std::span<const pattern::Pattern> patterns,
                                        const ContentPart* part,
                                        const paint::PaintServices& services, float gamma);

}  // namespace ostrel::compose::effects::composite
