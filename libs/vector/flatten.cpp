// Flattening of cubic subpaths into polylines. Piece counts follow Wang's bound for cubics; the
// tolerance is capped relative to the control polygon so that tiny curves still get a few pieces,
// and every count saturates so that pathological input cannot wrap.
#include "vector/flatten.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ostrel::vector::flatten {

namespace {

using doc::vector::Segment;
using doc::vector::Subpath;

double length(double x, double y) { return std::sqrt(x * x + y * y); }

std::uint64_t add_sat(std::uint64_t a, std::uint64_t b) {
  std::uint64_t out = 0;
  return __builtin_add_overflow(a, b, &out) ? std::numeric_limits<std::uint64_t>::max() : out;
}

// Points a subpath's flattening emits at the tolerance, before scaling.
std::uint64_t point_count(const Subpath& subpath, double tolerance) {
  std::uint64_t count = 1;
  for (const Segment& s : subpath.segments()) {
    count = add_sat(count, is_line(s) ? 1 : pieces(s, tolerance));
  }
  return count;
}

double scale_for(std::uint64_t count) {
  if (count > MAX_FLATTEN_POINTS) {
    return static_cast<double>(MAX_FLATTEN_POINTS) / static_cast<double>(count);
  }
  return 1.0;
}

// Appends a point unless it repeats the previous one; a dropped segment end marks the previous
// point as an anchor instead.
void push(Polyline& out, Point p, bool anchor) {
  if (!out.points.empty()) {
    const Point& last = out.points.back();
    if (std::fabs(p[0] - last[0]) < 1e-12 && std::fabs(p[1] - last[1]) < 1e-12) {
      if (anchor) {
        out.is_anchor.back() = true;
      }
      return;
    }
  }
  out.points.push_back(p);
  out.is_anchor.push_back(anchor);
}

}  // namespace

std::uint32_t pieces(const Segment& s, double tolerance) {
  const auto& [p0, p1, p2, p3] = s;
  double d1 = length(p0.x - 2.0 * p1.x + p2.x, p0.y - 2.0 * p1.y + p2.y);
  double d2 = length(p1.x - 2.0 * p2.x + p3.x, p1.y - 2.0 * p2.y + p3.y);
  double d = std::fmax(d1, d2);
  double l = length(p1.x - p0.x, p1.y - p0.y) + length(p2.x - p1.x, p2.y - p1.y) +
             length(p3.x - p2.x, p3.y - p2.y);
  double t = std::fmax(std::fmin(tolerance, 0.001 * l), 0.0001);
  double n = std::ceil(std::sqrt(0.75 * d / t));
  if (!std::isfinite(n)) {
    return 1;
  }
  if (n <= 0.0) {
    return 1;
  }
  if (n >= static_cast<double>(MAX_PIECES)) {
    return MAX_PIECES;
  }
  return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(n));
}

bool is_line(const Segment& s) {
  const auto& [p0, p1, p2, p3] = s;
  double cx = p3.x - p0.x;
  double cy = p3.y - p0.y;
  double e = cx * cx + cy * cy;
  if (e < 1e-24) {
    return std::fabs(p1.x - p0.x) < 1e-9 && std::fabs(p1.y - p0.y) < 1e-9 &&
           std::fabs(p2.x - p0.x) < 1e-9 && std::fabs(p2.y - p0.y) < 1e-9;
  }
  double root = std::sqrt(e);
  for (const auto* pk : {&p1, &p2}) {
    double dx = pk->x - p0.x;
    double dy = pk->y - p0.y;
    double distance = std::fabs(cy * dx - cx * dy) / root;
    if (!(distance < 1e-9)) {
      return false;
    }
    double along = (dx * cx + dy * cy) / e;
    if (!(along >= -1e-9 && along <= 1.000000001)) {
      return false;
    }
  }
  return true;
}

double piece_scale(std::span<const Subpath> subpaths, double tolerance) {
  std::uint64_t count = 0;
  for (const Subpath& s : subpaths) {
    count = add_sat(count, point_count(s, tolerance));
  }
  return scale_for(count);
}

double piece_scale(const Subpath& subpath, double tolerance) {
  return scale_for(point_count(subpath, tolerance));
}

Polyline flatten_scaled(const Subpath& subpath, double tolerance, double scale) {
  Polyline out;
  out.closed = subpath.closed;
  if (subpath.knots.empty()) {
    return out;
  }
  const auto& first = subpath.knots.front().anchor;
  push(out, {first.x, first.y}, true);
  for (const Segment& s : subpath.segments()) {
    const auto& [p0, p1, p2, p3] = s;
    if (is_line(s)) {
      push(out, {p3.x, p3.y}, true);
      continue;
    }
    std::uint32_t n = pieces(s, tolerance);
    if (scale < 1.0) {
      double scaled = std::floor(scale * static_cast<double>(n));
      n = scaled <= 1.0 ? 1u : static_cast<std::uint32_t>(scaled);
    }
    for (std::uint32_t k = 1; k <= n; ++k) {
      double t = static_cast<double>(k) / static_cast<double>(n);
      double u = 1.0 - t;
      double a = u * u * u;
      double b = 3.0 * t * u * u;
      double c = 3.0 * t * t * u;
      double d = t * t * t;
      Point p{a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
      push(out, p, k == n);
    }
  }
  if (out.closed && out.points.size() > 1) {
    const Point& a = out.points.front();
    const Point& z = out.points.back();
    if (std::fabs(a[0] - z[0]) < 1e-12 && std::fabs(a[1] - z[1]) < 1e-12) {
      out.points.pop_back();
      out.is_anchor.pop_back();
      out.is_anchor.front() = true;
    }
  }
  return out;
}

Polyline flatten_subpath(const Subpath& subpath, double tolerance) {
  return flatten_scaled(subpath, tolerance, piece_scale(subpath, tolerance));
}

std::vector<Polyline> flatten_path(const doc::vector::Path& path, double tolerance) {
  double scale = piece_scale(std::span<const Subpath>(path.subpaths), tolerance);
  std::vector<Polyline> out;
  out.reserve(path.subpaths.size());
  for (const Subpath& s : path.subpaths) {
    out.push_back(flatten_scaled(s, tolerance, scale));
  }
  return out;
}

}  // namespace ostrel::vector::flatten
