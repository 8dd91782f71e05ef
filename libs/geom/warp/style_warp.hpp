// The preset warp styles as one bicubic patch over a box, the concentric arc fan of the arc and
// shell styles, and the four-patch cylinder mesh.
//
// Grids are 4 x 4 control points in unit coordinates of the box ((0, 0) top-left, (1, 1)
// bottom-right), row r following v (down), column c following u (across).
#pragma once

#include <array>
#include <optional>
#include <span>

#include "geom/point.hpp"
#include "geom/warp/mesh.hpp"
#include "geom/warp/style.hpp"

namespace ostrel::geom::warp {

using Grid = std::array<std::array<Point, 4>, 4>;

// The patch that maps every point of the box to itself: P[r][c] = (c/3, r/3).
Grid identity_grid();

// Four concentric circular arcs of angle |b| pi for a normalised bend b in [-1, 1]; a is the
// style frame's height over its width.
Grid arc_grid(double b, double a);

class StyleWarp {
 public:
  // Absent for a style that is not a preset, a box without positive extent, or when all three
  // percentages normalise to 0 (a non-finite percentage counts as 0; others clamp to +-100).
  static std::optional<StyleWarp> make(WarpStyle style, bool vertical,
                                       const std::array<double, 4>& box, double bend,
                                       double h_distort, double v_distort);

  // The warped point; points outside the box follow the polynomial.
  Point apply(double x, double y) const;
  // The patch as a one-patch mesh in document pixels.
  BezierMesh mesh() const;
  // The longest straight piece callers map without subdividing: 1/32 of the shorter side, at
  // least half a pixel.
  double max_segment() const;

  const Grid& grid() const { return grid_; }

 private:
  StyleWarp(const Grid& grid, Point origin, Point size)
      : grid_(grid), origin_(origin), size_(size) {}
  Grid grid_;
  Point origin_;
  Point size_;  // width, height
};

// The cylinder's mesh from [left, bottom, right, top, top depth, bottom depth, wrap]; absent
// unless there are exactly seven finite values with right > left and the mesh comes out valid.
std::optional<BezierMesh> cylinder_mesh(std::span<const double> values);

}  // namespace ostrel::geom::warp
