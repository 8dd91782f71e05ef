// The pixels of a fill layer over a rectangle: a solid colour, a gradient laid out on whole pixels
// in the layer's fill frame and sampled from its ramp (dithered onto the document's code values
// when asked), or a pattern tile placed in the frame. The raster stored with the layer is read
// instead while it was made from the layer's current fill. In a CMYK document solid and gradient
// fills are made in inks first, so that they show the colours the inks can print.
#pragma once

#include <optional>
#include <span>

#include "compose/buffer.hpp"
#include "compose/ctx.hpp"
#include "compose/fill/pattern.hpp"
#include "doc/fill.hpp"
#include "doc/layer.hpp"
#include "doc/pattern/pattern.hpp"
#include "raster/error.hpp"

namespace ostrel::compose::content {

// One fill over `rect` laid out in `frame`; `quantum` is the level count of the document depth
// (none for float documents). A pattern missing from `patterns` paints nothing. An error when the
// pixels cannot be held in memory.
raster::Result<Buffer> render_fill(const doc::Fill& fill, const Rect& rect, const Rect& frame,
                                   const pattern::PreparedPatterns& patterns,
                                   std::optional<float> quantum);

// A fill rendered outside any render (the pixels a file writer stores with a fill layer): the
// given patterns prepared in RGB, the layer's fill frame within `rect`, no quantisation.
raster::Result<Buffer> render_fill_content(const doc::Layer& layer, const doc::Fill& fill,
                                           const Rect& rect,
                                           std::span<const doc::pattern::Pattern> patterns);

// A fill layer's pixels over `rect` within a render, before its masks. A fill that cannot be held
// in memory is reported and paints nothing.
Buffer fill_layer_content(const doc::Layer& layer, const doc::Fill& fill, const Rect& rect,
                          const Ctx& ctx);

}  // namespace ostrel::compose::content
