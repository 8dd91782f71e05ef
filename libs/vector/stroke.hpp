// Stroke outlining: a flattened path becomes a set of simple polygons whose non-zero union is the
// painted stroke. Each polyline is cut into dashes when the stroke has a pattern; straight runs are
// offset by half the width on both sides, corners get join polygons and open ends cap polygons,
// and every piece is given positive orientation. Pieces are never merged or clipped.
//
// Two budgets bound the output of one call: 100000 dash steps shared by all polylines (beyond it
// the rest of the path is drawn solid) and 2^20 points of round geometry (beyond it round joins
// and caps get fewer segments, at least 4 per full circle).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "vector/flatten.hpp"
#include "vector/raster.hpp"

namespace ostrel::vector::stroke {

using flatten::Point;
using flatten::Polyline;
using raster::Polygon;

enum class Cap : std::uint8_t { Butt, Round, Square };
enum class Join : std::uint8_t { Miter, Round, Bevel };

inline constexpr std::uint64_t DASH_STEP_BUDGET = 100000;
inline constexpr std::uint64_t ROUND_POINT_BUDGET = std::uint64_t{1} << 20;

// Everything in document pixels: dash and gap lengths already multiplied by the width.
struct StrokeStyle {
  std::vector<double> dashes;
  double width = 1.0;
  double miter_limit = 4.0;  // largest ratio of miter length to width
  double dash_offset = 0.0;
  Cap cap = Cap::Butt;
  Join join = Join::Miter;
};

// The outline polygons of the polylines. `tolerance` is the largest distance between a true arc of
// a round join or cap and its polygon.
std::vector<Polygon> stroke_polygons(std::span<const Polyline> polylines, const StrokeStyle& style,
                                     double tolerance);

// The dashes of one polyline; `budget` counts dash steps and is lowered in place.
std::vector<Polyline> dash_polyline_budgeted(const Polyline& polyline,
                                             std::span<const double> dashes, double dash_offset,
                                             std::uint64_t& budget);

// count points centre + radius (cos 2 pi k / count, sin 2 pi k / count), from the positive x axis.
Polygon circle(Point centre, double radius, std::uint32_t count);

// Twice the signed area of a closed polygon.
double signed_area(std::span<const Point> points);

}  // namespace ostrel::vector::stroke
