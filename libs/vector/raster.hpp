// The band scanline rasterizer: exact per-pixel area coverage of polygons grouped into components,
// each with its fill rule and a boolean operation against the components before it, optionally
// inverted.
//
// Each pixel row is cut into bands in which no edge starts, ends or crosses another; inside a band
// the boundary of the composite shape is found by walking the edges left to right, and the exact
// area left of every boundary is deposited per column. Operations between components are evaluated
// inside every band, so subtracted holes get sharp anti-aliased edges without polygon clipping.
// A built rasterizer is immutable and may render any rectangles from any threads at once.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "doc/vector/path.hpp"
#include "geom/rect.hpp"

namespace ostrel::vector::raster {

using doc::vector::FillRule;
using doc::vector::PathOp;
using Point = std::array<double, 2>;
using Polygon = std::vector<Point>;

struct Component {
  FillRule fill_rule = FillRule::NonZero;
  PathOp op = PathOp::Combine;  // unused for the first component
};

// One non-horizontal polygon side.
struct Edge {
  double x_top = 0;
  double y_top = 0;
  double y_bottom = 0;
  double dxdy = 0;
  std::int32_t winding = 0;  // +1 running downwards in polygon order, -1 upwards
  std::uint32_t component = 0;
};

// An edge cut to one band.
struct BandEdge {
  double x_top = 0;
  double x_bottom = 0;
  double x_mid = 0;
  std::uint32_t edge = 0;
};

// Scratch of one rendering call, reused from row to row and band to band.
struct RowState {
  std::vector<std::uint32_t> active;
  std::vector<std::uint32_t> band_active;
  std::vector<double> breaks;
  std::vector<BandEdge> band_edges;
  std::vector<std::int32_t> winding;
  std::vector<float> cover;
  std::uint64_t work = 0;
};

// Bounds reported for shapes that reach everywhere: -2^29 to 2^29 - 1 on both axes.
inline constexpr geom::Rect WHOLE_PLANE{-536870912, -536870912, 536870911, 536870911};

class Rasterizer {
 public:
  explicit Rasterizer(bool inverted = false) : inverted_(inverted) {}

  // Appends a component and the edges of its polygons (each closed back to its first point).
  void push_component(std::span<const Polygon> polygons, PathOp op, FillRule fill_rule);
  // Orders the edges by their upper end; call once after the last push and before rendering.
  void sort_edges();
  // push_component followed by sort_edges.
  void add_component(std::span<const Polygon> polygons, PathOp op, FillRule fill_rule);

  // Coverage of the rectangle, width x height values row-major; large rectangles render their
  // 32-row chunks in parallel on the worker pool.
  std::vector<float> render(const geom::Rect& rect) const;
  // The same on the calling thread into `out`, which holds at least width x height values.
  void render_into(const geom::Rect& rect, std::span<float> out) const;

  // A rectangle holding every pixel the shape can touch; none when inverted or without geometry.
  std::optional<geom::Rect> pixel_bounds() const;

  bool inverted() const { return inverted_; }
  bool empty() const { return edges_.empty(); }
  // Box of every point that produced an edge candidate: min x, min y, max x, max y.
  const std::optional<std::array<double, 4>>& bounds() const { return bounds_; }

 private:
  void render_rows(const geom::Rect& rect, std::span<float> out, RowState& state) const;
  void band(double x0, std::int32_t width, RowState& state, int depth, double c0, double c1) const;
  bool composite_inside(const RowState& state) const;

  std::optional<std::array<double, 4>> bounds_;
  std::vector<Edge> edges_;
  std::vector<Component> components_;
  bool inverted_ = false;
  bool union_only_ = true;
};

}  // namespace ostrel::vector::raster
