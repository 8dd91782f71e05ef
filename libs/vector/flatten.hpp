// Path flattening: every subpath of a vector path becomes a polyline that follows its cubic
// segments within a flatness tolerance, with a path-wide cap on the number of points so that no
// tolerance or geometry can make a flattening unbounded.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "doc/vector/path.hpp"

namespace ostrel::vector::flatten {

using Point = std::array<double, 2>;

// One flattened subpath. `is_anchor` is true where a point ends a segment of the subpath (its
// first point, every line end, the last point of every curve) and false inside a curve. A closed
// polyline does not repeat its first point at the end.
struct Polyline {
  std::vector<Point> points;
  std::vector<bool> is_anchor;
  bool closed = false;
};

// The most points a flattening of one path emits, before the scale factor cuts curves down.
inline constexpr std::uint64_t MAX_FLATTEN_POINTS = std::uint64_t{1} << 20;
// The most straight pieces one cubic segment is cut into.
inline constexpr std::uint32_t MAX_PIECES = 1u << 16;

// Straight pieces needed for one cubic segment at the tolerance: 1 to 65536.
std::uint32_t pieces(const doc::vector::Segment& segment, double tolerance);

// Whether a cubic segment is a straight line (its control points on the chord, between the ends).
bool is_line(const doc::vector::Segment& segment);

// The factor in (0, 1] by which curve pieces are cut so that the subpaths emit at most
// MAX_FLATTEN_POINTS points.
double piece_scale(std::span<const doc::vector::Subpath> subpaths, double tolerance);
double piece_scale(const doc::vector::Subpath& subpath, double tolerance);

// The flattening proper, with curve piece counts multiplied by `scale` when it is below 1.
Polyline flatten_scaled(const doc::vector::Subpath& subpath, double tolerance, double scale);

// One subpath with its own scale factor.
Polyline flatten_subpath(const doc::vector::Subpath& subpath, double tolerance);

// Every subpath of the path in order (empty ones included), with one scale factor for the path.
std::vector<Polyline> flatten_path(const doc::vector::Path& path, double tolerance);

}  // namespace ostrel::vector::flatten
