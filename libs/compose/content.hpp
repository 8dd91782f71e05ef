// Layer content: what one layer paints before any blending, as a Buffer over a rectangle, with
// the layer's masks already multiplied into the alpha. Groups composite their children, fill
// layers render their fill (compose/fill_content.hpp), pixel, type, shape and smart-object layers
// read their surface. Around it: a per-thread pool of scratch buffers for the compositing loop,
// the test that a layer paints nothing in a rectangle, the frame a fill is laid out in, and the
// channel restriction of advanced blending.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "color/format.hpp"
#include "compose/buffer.hpp"
#include "compose/ctx.hpp"
#include "compose/surface_rows.hpp"
#include "doc/effects/glow_stroke.hpp"
#include "doc/layer.hpp"

namespace ostrel::compose::content {

inline constexpr std::size_t SCRATCH_LIMIT = 65536;

// The layer's painted pixels over `rect`; none for an adjustment layer.
std::optional<Buffer> render_content(const doc::Layer& layer, const Rect& rect, const Ctx& ctx);

// The rectangle a fill is laid out in: `bounds`, narrowed to the content of a layer mask that
// hides what it does not paint and to the box of an enabled, not inverted vector mask; a gradient
// fill not aligned with the layer keeps `bounds`.
Rect fill_frame(const doc::Layer& layer, const Rect& bounds);

// A new buffer of `rect` read from the surface.
using compose::surface_to_buffer;

// A buffer of `rect` from this thread's spare vector when it holds at most 65,536 pixels (pixels
// beyond the spare's former length are transparent, the others stale); larger ones are new.
Buffer scratch_buffer(const Rect& rect);
// Hands a buffer's vector back to this thread's spare (when small enough and larger than it).
void recycle_buffer(Buffer buffer);

// The layer certainly paints nothing in `rect`.
bool empty_in(const doc::Layer& layer, const Rect& rect);

using Weights = std::array<float, 3>;
// Which colour channels the layer may change (1) or must leave (0); none when it may change all.
std::optional<Weights> channel_weights(const doc::Layer& layer, color::ColorMode mode);
// Puts the excluded channels back: c = backdrop.c + (buffer.c - backdrop.c) * w.c; alpha kept.
void restore_channels(Buffer& buffer, const Buffer& backdrop, const Weights& weights);

// The alpha from which the layer's effects are computed over `rect`, in the document's context.
std::vector<float> layer_shape(const doc::Document& document, const doc::Layer& layer,
                               const Rect& rect);

// The frame a gradient stroke effect of the layer is placed in, as a render of the document would
// place it; none for a colour or pattern stroke and for a layer without enabled effects.
std::optional<Rect> stroke_frame(const doc::Document& document, const doc::Layer& layer,
                                 const doc::effects::StrokeFx& stroke);

}  // namespace ostrel::compose::content
