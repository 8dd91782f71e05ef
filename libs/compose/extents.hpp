// Layer and composite extents, answered without rendering the stack: which pixels a layer covers,
// which pixels compositing it can change, which must be redrawn after an edit; and the per-pixel
// mask values and effect shapes the compositor and the effect renderer consume. A layer whose
// extent cannot be bounded answers with the canvas or with no rectangle, as each query says;
// callers read none as the whole canvas.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "compose/ctx.hpp"
#include "doc/document.hpp"
#include "doc/layer.hpp"
#include "geom/rect.hpp"

namespace ostrel::compose::extents {

using geom::Rect;

// -2^29 to 2^29 - 1 on both axes.
inline constexpr Rect UNBOUNDED{-536870912, -536870912, 536870911, 536870911};

// The pixels the layer's content and shape can cover.
Rect layer_bounds(const doc::Layer& layer, const Rect& canvas);
// The pixels compositing the layer can change, grown by its effect margin and cut to the canvas;
// none when unbounded.
std::optional<Rect> composite_bounds(const doc::Layer& layer, const Rect& canvas);
// The pixels that change when the layer changes; none for an adjustment layer and for a
// pass-through group with a child that reaches below.
std::optional<Rect> change_bounds(const doc::Layer& layer, const Rect& canvas);

// A group's child list with the index of the group in its own list.
struct Parent {
  std::span<const doc::Layer> siblings;
  std::size_t index = 0;
};
// As `change_bounds` for the layer at `index` of `siblings`, resolving a clipped adjustment layer
// to its base (or to a pass-through parent followed by clipped layers).
std::optional<Rect> change_bounds_in(std::span<const doc::Layer> siblings, std::size_t index,
                                     std::optional<Parent> parent, const Rect& canvas);
// What to redraw after layers changed their frames between two versions of a document.
Rect relayout_damage(const doc::Document& before, const doc::Document& after);

// The layer is transparent outside its bounds.
bool transparent_outside(const doc::Layer& layer);
// The pixels from which the layer's effects are computed.
Rect effect_source_bounds(const doc::Layer& layer, const Rect& canvas);
// The frame effects align to.
Rect effects_frame(const doc::Layer& layer, const Rect& canvas);
// The path box of a shape layer; none for other layers.
std::optional<Rect> paint_bounds(const doc::Layer& layer);
// The layer's shape when its visible area is exactly its filled path (a fill; no stroke, an empty
// one or one inside the path; a path neither empty nor inverted; no soft mask), so that effects may
// be computed from the vector outline; null otherwise.
const doc::vector::ShapeLayer* effect_outline(const doc::Layer& layer);
// The pixels a shape's fill and stroke can paint: the path's control box rounded outwards, grown by
// the stroke width rounded up; none when nothing is painted or the path has no points.
std::optional<Rect> hard_shape_bounds(const doc::vector::ShapeLayer& shape);
// As `hard_shape_bounds`, with a filled shape's soft mask: unbounded below full density, else the
// feathered path's reach included.
std::optional<Rect> shape_bounds(const doc::vector::ShapeLayer& shape);
// The tight box of the pixels a shape's fill and stroke really paint in `format` (its path not
// inverted, no soft mask), within the canvas; none when it paints nothing there.
std::optional<Rect> soft_shape_frame(const doc::vector::ShapeLayer& shape,
                                     const color::PixelFormat& format, const Rect& canvas);
// `r` shrunk side by side (top, bottom, left, right) to the pixels `render` paints, probing strips
// whose depth doubles on every empty probe; none when nothing is painted.
std::optional<Rect> trim_to_painted(Rect r,
                                    const std::function<raster::Surface(const Rect&)>& render);
// The pixels a frame's stroke covers; empty for a layer that is not a frame.
Rect frame_stroke_bounds(const doc::Layer& layer, const Rect& canvas);
// Bounds of a shapeless layer whose only effects are strokes.
std::optional<Rect> shapeless_stroke_bounds(const doc::Layer& layer);

// The layer's combined mask over `rect` as values 0..1, one per pixel row-major; none without
// masks. A feathered mask that had to be left out for lack of memory is reported in the context.
std::optional<std::vector<float>> mask_vals(const doc::Layer& layer, const Rect& rect,
                                            const Ctx& ctx);
// Whether `effect_shape` draws the layer's shape from its vector outline.
bool effect_shape_from_outline(const doc::Layer& layer);
// The alpha over `rect` from which the layer's effects are computed.
std::vector<float> effect_shape(const doc::Layer& layer, const Rect& rect, const Ctx& ctx);

}  // namespace ostrel::compose::extents
