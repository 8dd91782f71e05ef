// Blending one layer's rendered pixels, or its surface directly, into the running backdrop with
// its mode, opacity and fill opacity; and the queries other parts ask about a layer's blending
// (whether it hides everything below it, the gamma it mixes with).
#pragma once

#include <array>
#include <span>

#include "color/format.hpp"
#include "compose/buffer.hpp"
#include "compose/ctx.hpp"
#include "doc/layer.hpp"
#include "raster/surface.hpp"

namespace ostrel::compose::composite {

// The text gamma for type layers, exactly 1 for every other kind.
float text_gamma(const doc::Layer& layer);

// Blends a layer's content (same rectangle, masks already in its alpha) into the buffer. A special
// fill mode with transparency shapes off separates the masks (the source's coverage) from the
// content's own alpha (which scales the fill opacity).
void blend_layer_into(Buffer& buffer, const Buffer& content, const doc::Layer& layer,
                      const Ctx& ctx, float gamma);

// Blends a pixel-bearing layer straight from its surface, one row at a time.
void composite_pixel_layer(const doc::Layer& layer, const raster::Surface& surface, Buffer& buffer,
                           const Ctx& ctx);

// The layer hides everything below it.
bool occludes_below(const doc::Layer& layer, color::ColorMode mode);

// Where pattern textures of a layer's effects are placed: the render's patterns, the rectangle,
// and the texture origin (the effects' reference point, else the top-left corner of the layer's
// effects frame), the same origin the effect passes paint patterns from.
struct TextureCtx {
  std::span<const doc::pattern::Pattern> patterns;
  Rect rect;
  std::array<double, 2> origin{};
};
TextureCtx texture_ctx(const doc::Layer& layer, const Rect& rect, const Ctx& ctx);

}  // namespace ostrel::compose::composite
