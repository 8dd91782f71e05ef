// The pixels of a fill layer over a rectangle: a solid colour, a gradient laid out on whole pixels
// in the layer's fill frame and sampled from its ramp (dithered onto the document's code values
// when asked), or a pattern tile placed in the frame. In a CMYK document solid and gradient fills
// are made in inks first, so that they show the colours the inks can print.
#pragma once

#include <optional>

#include "compose/buffer.hpp"
#include "compose/ctx.hpp"
#include "compose/fill/pattern.hpp"
#include "doc/fill.hpp"
#include "doc/layer.hpp"

namespace ostrel::compose::content {

// The fill over `rect` laid out in `frame`; none when its pixels cannot be held in memory.
std::optional<Buffer> render_fill(const doc::Fill& fill, const Rect& rect, const Rect& frame,
                                  const pattern::PreparedPatterns& patterns,
                                  std::optional<float> quantum);

// A fill layer's pixels over `rect` in the render's colour mode, before its masks; a fill that
// cannot be held in memory is reported and paints nothing.
Buffer render_fill_content(const doc::Layer& layer, const doc::Fill& fill, const Rect& rect,
                           const Ctx& ctx);

}  // namespace ostrel::compose::content
