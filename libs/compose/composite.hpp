// Layer stack compositing: the sibling layers of a list composited bottom to top into a running
// buffer, per clipping group: knockout, artboards, adjustment layers, pass-through and isolated
// groups, plain pixel layers read or blended straight from their surfaces, layers with effects,
// excluded channels, blend-if, and the rounding of the backdrop after an adjustment layer.
//
// Two flags travel down a stack: `top_level` (the document's own list, or a layer rendered alone)
// and `isolated` (a layer's content rendered as a stack into a transparent buffer).
#pragma once

#include <optional>
#include <span>

#include "compose/buffer.hpp"
#include "compose/ctx.hpp"
#include "compose/fx_entry.hpp"
#include "doc/comps/artboard.hpp"
#include "doc/layer.hpp"

namespace ostrel::compose::composite {

using Layers = std::span<const doc::Layer>;

void composite_stack_at(Layers layers, Buffer& buffer, const Ctx& ctx, bool top_level,
                        bool isolated);
// A layer's content rendered from its own layers: not top level, isolated.
void composite_stack(Layers layers, Buffer& buffer, const Ctx& ctx);

// One clipping group; `target` is the knockout backdrop, if any.
void composite_layer(const doc::Layer& base, Layers clipped, Buffer& buffer, const Ctx& ctx,
                     const Buffer* target, bool top_level, bool isolated);
// An artboard or a plain clipping group.
void composite_layer_any(const doc::Layer& base, Layers clipped, Buffer& buffer, const Ctx& ctx,
                         bool top_level, bool isolated);
// A clipping group without knockout and without an artboard.
void composite_layer_plain(const doc::Layer& base, Layers clipped, Buffer& buffer, const Ctx& ctx,
                           bool top_level, bool isolated);
// A group that is an artboard: drawn only inside its rectangle, over its background colour.
void composite_artboard(const doc::Layer& base, const doc::comps::Artboard& artboard,
                        Layers clipped, Buffer& buffer, const Ctx& ctx, bool top_level,
                        bool isolated);
// One clipped layer onto the pixels of its base in `buffer`; every pixel keeps its alpha.
void composite_atop(const doc::Layer& layer, Buffer& buffer, const Ctx& ctx);

// A shape layer with a stroke: its fill and stroke rendered apart, with its mask values.
std::optional<fx::SplitParts> split_parts(const doc::Layer& layer, const Rect& rect,
                                          const Ctx& ctx);

}  // namespace ostrel::compose::composite
