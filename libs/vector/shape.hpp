// Shape layers rendered from their vector description: the outline flattened once into a fill
// rasterizer and a stroke rasterizer, then any rectangle painted into a new tiled surface holding
// the fill with the stroke composited over it.
//
// The stroke follows its alignment: Center outlines the path itself; Inside and Outside outline it
// at twice the width and keep the half inside or outside the filled path. Solid paints are painted
// here; gradient and pattern paints come from a `PaintSource` supplied by the renderer that owns
// them, and paint nothing without one. The shape's density and feather are not applied.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <span>

#include "color/format.hpp"
#include "doc/fill.hpp"
#include "doc/vector/shape_layer.hpp"
#include "geom/rect.hpp"
#include "raster/surface.hpp"
#include "vector/raster.hpp"

namespace ostrel::vector {

using Rgba = std::array<float, 4>;

// Paints `paint` (a gradient or a pattern) laid out in `frame` over `rect`: width x height
// straight RGBA values, row-major, into `out`. False when it cannot paint it; that part of the
// shape then stays transparent. Called from worker threads, once per tile.
using PaintSource = std::function<bool(const doc::Fill& paint, const geom::Rect& frame,
                                       const geom::Rect& rect, std::span<Rgba> out)>;

class CompiledShape {
 public:
  // The shape flattened with `tolerance` for rendering over `rect` (which an inverted path fills).
  CompiledShape(const doc::vector::ShapeLayer& shape, const geom::Rect& rect, double tolerance);

  // The rectangle the fill and stroke can paint; none when they paint nothing.
  std::optional<geom::Rect> bounds() const { return bounds_; }
  // The path's control box rounded outwards: the frame gradients and patterns are laid out in.
  const geom::Rect& frame() const { return frame_; }

  // A new surface of `format` with the fill and the stroke over `rect`; tiles the shape does not
  // reach stay absent. Tiles are rendered on the worker pool.
  ::ostrel::raster::Surface render(const color::PixelFormat& format, const geom::Rect& rect,
                                   const PaintSource& paints = {}) const;

 private:
  struct Paint {
    std::optional<Rgba> solid;      // a solid colour, or
    std::optional<doc::Fill> fill;  // a paint asked of the paint source
  };

  ::ostrel::raster::Surface render_rgba(color::SampleType sample, const geom::Rect& rect,
                                        const PaintSource& paints) const;
  // One tile's straight RGBA; false when nothing is painted in it.
  bool render_tile(const geom::Rect& rect, const PaintSource& paints, std::span<Rgba> out) const;

  std::optional<raster::Rasterizer> path_;    // the filled area, for the fill and stroke alignment
  std::optional<raster::Rasterizer> stroke_;  // the stroke outline (twice as wide when aligned)
  std::optional<Paint> fill_paint_;
  std::optional<Paint> stroke_paint_;
  float stroke_opacity_ = 1.0f;
  doc::vector::StrokeAlign align_ = doc::vector::StrokeAlign::Center;
  geom::Rect rect_;
  geom::Rect frame_;
  std::optional<geom::Rect> bounds_;
};

// Compiles the shape with tolerance 0.01 and renders it over `rect` into a new surface.
::ostrel::raster::Surface render_shape(const doc::vector::ShapeLayer& shape,
                                       const color::PixelFormat& format, const geom::Rect& rect,
                                       const PaintSource& paints = {});

}  // namespace ostrel::vector
