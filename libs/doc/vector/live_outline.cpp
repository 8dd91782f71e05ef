// Outlines of live shapes: rectangles with rounded corners, ellipses, polygons and stars with
// rounded corners, and lines of a weight.
#include "doc/vector/live_outline.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace ostrel::doc::vector {
namespace {

using geom::Point;

// The handle length of a quarter circle of radius 1 drawn as one cubic segment.
constexpr double QUARTER_KAPPA = 4.0 / 3.0 * (std::numbers::sqrt2 - 1.0);

// A negative or NaN length counts as 0.
double non_negative(double v) { return v > 0 ? v : 0; }

// Whether two arc ends computed from different corners stand for the same point: equal up to the
// rounding of the arithmetic that placed them.
bool same_point(Point a, Point b) {
  const double scale = std::max({1.0, std::abs(a.x), std::abs(a.y)});
  return std::abs(a.x - b.x) <= 1e-12 * scale && std::abs(a.y - b.y) <= 1e-12 * scale;
}

// Knots of one closed outline. Where a rounded corner ends where the next one begins (radii that
// fill a whole side), the two arc ends become one knot instead of a segment of no length.
class Outline {
 public:
  void corner(Point p) { push(Knot{p, p, p, false}, false); }

  // An arc from `a` (its handle toward the corner at `a_out`) to `b` (its handle at `b_in`).
  void arc(Point a, Point a_out, Point b_in, Point b) {
    push(Knot{a, a, a_out, true}, true);
    push(Knot{b, b_in, b, true}, true);
  }

  Path finish() {
    if (knots_.size() > 1 && arc_end_.front() && arc_end_.back() &&
        same_point(knots_.front().anchor, knots_.back().anchor)) {
      knots_.front().in_ctrl = knots_.back().in_ctrl;
      knots_.pop_back();
    }
    Subpath s{true, std::move(knots_), PathOp::Combine};
    return Path{{std::move(s)}};
  }

 private:
  void push(const Knot& k, bool arc_end) {
    if (arc_end && !knots_.empty() && arc_end_.back() &&
        same_point(knots_.back().anchor, k.anchor)) {
      knots_.back().out_ctrl = k.out_ctrl;
      return;
    }
    knots_.push_back(k);
    arc_end_.push_back(arc_end);
  }

  std::vector<Knot> knots_;
  std::vector<bool> arc_end_;
};

// Lower and upper bound of one axis of a box given as a corner and a signed extent.
std::pair<double, double> span(double start, double extent) {
  double end = start + extent;
  return start <= end ? std::pair{start, end} : std::pair{end, start};
}

Path rect_outline(const LiveRect& shape) {
  auto [x0, x1] = span(shape.rect[0], shape.rect[2]);
  auto [y0, y1] = span(shape.rect[1], shape.rect[3]);
  const double w = x1 - x0;
  const double h = y1 - y0;
  std::array<double, 4> r{};
  for (std::size_t i = 0; i < 4; ++i) {
    r[i] = non_negative(shape.radii[i]);
  }
  // Top, right, bottom and left side: the sum of their two radii against the side's length.
  const std::pair<double, double> sides[] = {
      {r[0] + r[1], w}, {r[1] + r[2], h}, {r[2] + r[3], w}, {r[3] + r[0], h}};
  double factor = 1;
  for (auto [sum, length] : sides) {
    if (sum > length) {
      factor = std::min(factor, length / sum);
    }
  }
  for (double& radius : r) {
    radius = non_negative(radius * factor);
  }

  Outline out;
  const double k = QUARTER_KAPPA;
  if (r[0] > 0) {
    out.arc({x0, y0 + r[0]}, {x0, y0 + r[0] - k * r[0]}, {x0 + r[0] - k * r[0], y0},
            {x0 + r[0], y0});
  } else {
    out.corner({x0, y0});
  }
  if (r[1] > 0) {
    out.arc({x1 - r[1], y0}, {x1 - r[1] + k * r[1], y0}, {x1, y0 + r[1] - k * r[1]},
            {x1, y0 + r[1]});
  } else {
    out.corner({x1, y0});
  }
  if (r[2] > 0) {
    out.arc({x1, y1 - r[2]}, {x1, y1 - r[2] + k * r[2]}, {x1 - r[2] + k * r[2], y1},
            {x1 - r[2], y1});
  } else {
    out.corner({x1, y1});
  }
  if (r[3] > 0) {
    out.arc({x0 + r[3], y1}, {x0 + r[3] - k * r[3], y1}, {x0, y1 - r[3] + k * r[3]},
            {x0, y1 - r[3]});
  } else {
    out.corner({x0, y1});
  }
  return out.finish();
}

Path ellipse_outline(const LiveEllipse& shape) {
  auto [x0, x1] = span(shape.rect[0], shape.rect[2]);
  auto [y0, y1] = span(shape.rect[1], shape.rect[3]);
  const double cx = x0 + (x1 - x0) / 2;
  const double cy = y0 + (y1 - y0) / 2;
  const double hx = (x1 - x0) / 2 * QUARTER_KAPPA;
  const double hy = (y1 - y0) / 2 * QUARTER_KAPPA;
  // Top, right, bottom, left: clockwise on screen.
  std::vector<Knot> knots = {
      Knot{{cx, y0}, {cx - hx, y0}, {cx + hx, y0}, true},
      Knot{{x1, cy}, {x1, cy - hy}, {x1, cy + hy}, true},
      Knot{{cx, y1}, {cx + hx, y1}, {cx - hx, y1}, true},
      Knot{{x0, cy}, {x0, cy + hy}, {x0, cy - hy}, true},
  };
  return Path{{Subpath{true, std::move(knots), PathOp::Combine}}};
}

// Cosine and sine of an angle in degrees, exact where the angle is a multiple of 90 degrees so
// that the corners on the box's axes land exactly on them.
std::pair<double, double> cos_sin_degrees(double degrees) {
  double turns = degrees / 90.0;
  if (turns == std::floor(turns) && std::abs(turns) < 1e9) {
    switch (static_cast<long long>(std::fmod(std::fmod(turns, 4.0) + 4.0, 4.0))) {
      case 0:
        return {1, 0};
      case 1:
        return {0, 1};
      case 2:
        return {-1, 0};
      default:
        return {0, -1};
    }
  }
  double radians = degrees * (std::numbers::pi / 180.0);
  return {std::cos(radians), std::sin(radians)};
}

Point minus(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
Point plus_scaled(Point a, Point d, double s) { return {a.x + d.x * s, a.y + d.y * s}; }

// Corner `p` between its neighbours, rounded with `radius` where the corner has an angle to
// round; the arc never takes more than half of either neighbouring edge (a smaller radius then).
void rounded_corner(Outline& out, Point prev, Point p, Point next, double radius) {
  Point u = minus(prev, p);
  Point v = minus(next, p);
  const double lu = std::hypot(u.x, u.y);
  const double lv = std::hypot(v.x, v.y);
  if (!(radius > 0) || !(lu > 0) || !(lv > 0) || !std::isfinite(lu) || !std::isfinite(lv)) {
    out.corner(p);
    return;
  }
  u = {u.x / lu, u.y / lu};
  v = {v.x / lv, v.y / lv};
  const double angle = std::acos(std::clamp(u.x * v.x + u.y * v.y, -1.0, 1.0));
  const double half_tan = std::tan(angle / 2);
  // A straight-through or folded-back corner has no arc.
  if (!(half_tan > 1e-12) || !std::isfinite(half_tan) || angle >= std::numbers::pi) {
    out.corner(p);
    return;
  }
  double t = radius / half_tan;
  double fitted = radius;
  const double t_max = std::min(lu, lv) / 2;
  if (!(t <= t_max)) {
    t = t_max;
    fitted = t * half_tan;
  }
  const double handle = 4.0 / 3.0 * std::tan((std::numbers::pi - angle) / 4) * fitted;
  Point a = plus_scaled(p, u, t);
  Point b = plus_scaled(p, v, t);
  out.arc(a, plus_scaled(a, u, -handle), plus_scaled(b, v, -handle), b);
}

Path polygon_outline(const LivePolygon& shape) {
  const std::uint32_t sides = std::clamp<std::uint32_t>(shape.sides, 3, 100);
  const bool star = shape.star_ratio > 0 && shape.star_ratio < 1;
  const std::uint32_t n = star ? sides * 2 : sides;
  const double rx = shape.rect[2] / 2;
  const double ry = shape.rect[3] / 2;
  const double cx = shape.rect[0] + rx;
  const double cy = shape.rect[1] + ry;

  std::vector<Point> corners(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    auto [c, s] = cos_sin_degrees(static_cast<double>(i) * 360.0 / n - 90.0);
    const double r = star && i % 2 == 1 ? shape.star_ratio : 1.0;
    corners[i] = {cx + c * rx * r, cy + s * ry * r};
  }
  if (!(shape.corner_radius > 0)) {
    std::vector<Knot> knots;
    knots.reserve(n);
    for (const Point& p : corners) {
      knots.push_back(Knot{p, p, p, false});
    }
    return Path{{Subpath{true, std::move(knots), PathOp::Combine}}};
  }
  Outline out;
  for (std::uint32_t i = 0; i < n; ++i) {
    rounded_corner(out, corners[(i + n - 1) % n], corners[i], corners[(i + 1) % n],
                   shape.corner_radius);
  }
  return out.finish();
}

Path line_outline(const LiveLine& shape) {
  const Point from{shape.from[0], shape.from[1]};
  const Point to{shape.to[0], shape.to[1]};
  const double half = non_negative(shape.weight) / 2;
  const Point d = minus(to, from);
  const double length = std::hypot(d.x, d.y);
  // The unit normal pointing to the left of the direction on screen (y down); a line of no
  // length is widened vertically.
  Point normal{0, -1};
  if (length > 0 && std::isfinite(length)) {
    normal = {d.y / length, -d.x / length};
  }
  std::vector<Knot> knots;
  for (Point p : {plus_scaled(from, normal, half), plus_scaled(to, normal, half),
                  plus_scaled(to, normal, -half), plus_scaled(from, normal, -half)}) {
    knots.push_back(Knot{p, p, p, false});
  }
  return Path{{Subpath{true, std::move(knots), PathOp::Combine}}};
}

}  // namespace

Path live_shape_path(const LiveShape& shape) {
  struct Build {
    Path operator()(const LiveRect& s) const { return rect_outline(s); }
    Path operator()(const LiveEllipse& s) const { return ellipse_outline(s); }
    Path operator()(const LivePolygon& s) const { return polygon_outline(s); }
    Path operator()(const LiveLine& s) const { return line_outline(s); }
  };
  return std::visit(Build{}, shape.value);
}

}  // namespace ostrel::doc::vector
