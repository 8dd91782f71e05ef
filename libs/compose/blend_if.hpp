// Blend-if: a layer shows only where its own colour, or the colour below it, lies within its
// tonal ranges. After the layer is composited, `apply_blend_if` pulls the result back towards the
// backdrop pixel by pixel by a weight computed from those ranges. Only Grayscale, RGB and Duotone
// documents use it.
#pragma once

#include <cstdint>

#include "color/format.hpp"
#include "compose/buffer.hpp"
#include "compose/ctx.hpp"
#include "doc/layer.hpp"

namespace ostrel::compose::blend_if {

// The number of group re-renders for blend-if in progress on this thread.
std::uint32_t blend_if_groups();

// The mode is Grayscale, RGB or Duotone and the layer's ranges are not the defaults.
bool blend_if_active(const doc::Layer& layer, color::ColorMode mode);

// Mixes `result` back towards `backdrop` (the running buffer before the layer) by the weight of
// the layer's ranges; both buffers share one rectangle.
void apply_blend_if(const doc::Layer& layer, const Buffer& backdrop, Buffer& result,
                    const Ctx& ctx);

// A colour component in 0..1 on the 0..255 scale: whole when it came from 8-bit data, otherwise
// with its fraction.
float snap(float c);

// The composite grey of (r, g, b) on the 0..255 scale.
float grey(float r, float g, float b);

}  // namespace ostrel::compose::blend_if
