// Vector paths: knots of cubic Bézier segments, subpaths with their combine operation, and paths
// with a fill rule and an inversion flag, in document pixels. The outline of shape layers, vector
// masks, text frames and the document's saved paths.
//
// Aggregate construction gives the specified starting values: `Path{subpaths}` has the fill rule
// NonZero and is not inverted; `Subpath{closed, knots}` combines.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/json/schema.hpp"
#include "geom/affine.hpp"
#include "geom/point.hpp"

namespace ostrel::doc::vector {

// How a subpath's area joins the area of the subpaths before it. Join is no area operation: the
// subpath belongs to the component of the one before it.
enum class PathOp : std::uint8_t { Combine, Subtract, Intersect, Exclude, Join };

enum class FillRule : std::uint8_t { NonZero, EvenOdd };

// One anchor with the control points of the segments that arrive at it and leave it (absolute
// positions; equal to the anchor for a retracted handle).
struct Knot {
  geom::Point anchor;
  geom::Point in_ctrl;
  geom::Point out_ctrl;
  bool smooth = false;  // carried for editing; never changes the geometry

  // All three points at (x, y), not smooth.
  static Knot corner(double x, double y);
  // Exactly these three points, smooth.
  static Knot make_smooth(geom::Point anchor, geom::Point in_ctrl, geom::Point out_ctrl);

  // The three points mapped by the transform; `smooth` kept.
  Knot transform(const geom::Affine& affine) const;

  friend bool operator==(const Knot&, const Knot&) = default;
};

// Anchor i, out control i, in control j, anchor j.
using Segment = std::array<geom::Point, 4>;

struct Subpath {
  bool closed = false;
  std::vector<Knot> knots;
  PathOp op = PathOp::Combine;

  // A closed subpath of one corner knot per (x, y) pair, combining.
  static Subpath polygon(std::span<const std::array<double, 2>> points);

  // n - 1 segments when open, n when closed (the last back to the first); none below two knots.
  std::vector<Segment> segments() const;

  friend bool operator==(const Subpath&, const Subpath&) = default;
};

// Min x, min y, max x, max y.
using Bounds = std::array<double, 4>;

struct Path {
  std::vector<Subpath> subpaths;
  FillRule fill_rule = FillRule::NonZero;
  bool inverted = false;

  // No subpath holds a knot.
  bool is_empty() const;
  // Half-open ranges of subpath indices, one per component; a Join subpath (not the first)
  // extends the range before it.
  std::vector<std::pair<std::size_t, std::size_t>> components() const;
  // Combine for index 0, else the stored op. `index` is 0 or below the number of subpaths.
  PathOp effective_op(std::size_t index) const;
  // The box of every anchor and control point; a NaN coordinate is left out while the axis has
  // another value. None when the path holds no knot.
  std::optional<Bounds> control_bounds() const;
  // Every knot mapped as by Knot::transform; flags and operations kept.
  Path transform(const geom::Affine& affine) const;

  friend bool operator==(const Path&, const Path&) = default;
};

constexpr auto json_schema(std::type_identity<PathOp>) {
  using namespace base::json;
  return enumeration<PathOp>("PathOp", {{PathOp::Combine, "Combine"},
                                        {PathOp::Subtract, "Subtract"},
                                        {PathOp::Intersect, "Intersect"},
                                        {PathOp::Exclude, "Exclude"},
                                        {PathOp::Join, "Join"}});
}

constexpr auto json_schema(std::type_identity<FillRule>) {
  using namespace base::json;
  return enumeration<FillRule>("FillRule",
                               {{FillRule::NonZero, "NonZero"}, {FillRule::EvenOdd, "EvenOdd"}});
}

constexpr auto json_schema(std::type_identity<Knot>) {
  using namespace base::json;
  return record<Knot>("Knot", field("anchor", &Knot::anchor), field("in_ctrl", &Knot::in_ctrl),
                      field("out_ctrl", &Knot::out_ctrl),
                      field("smooth", &Knot::smooth).or_default());
}

constexpr auto json_schema(std::type_identity<Subpath>) {
  using namespace base::json;
  return record<Subpath>("Subpath", field("closed", &Subpath::closed),
                         field("knots", &Subpath::knots), field("op", &Subpath::op).or_default());
}

constexpr auto json_schema(std::type_identity<Path>) {
  using namespace base::json;
  return record<Path>("Path", field("subpaths", &Path::subpaths),
                      field("fill_rule", &Path::fill_rule).or_default(),
                      field("inverted", &Path::inverted).or_default());
}

}  // namespace ostrel::doc::vector
