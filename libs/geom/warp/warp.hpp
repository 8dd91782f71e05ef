// The warp of a box: a preset style with bend and distortions, a free Bezier mesh, or a cylinder.
// Nothing is normalised or refused: an unusable warp maps every point to itself.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

#include "base/json/schema.hpp"
#include "geom/point.hpp"
#include "geom/warp/mesh.hpp"
#include "geom/warp/style.hpp"

namespace ostrel::geom::warp {

struct Warp {
  WarpStyle style = WarpStyle::None;
  double bend = 0;                 // percent, nominally -100..100
  double h_distort = 0;            // percent
  double v_distort = 0;            // percent
  bool vertical = false;           // a preset built along the box's height instead of its width
  std::array<double, 4> bounds{};  // x0, y0, x1, y1 in document pixels
  std::optional<BezierMesh> mesh;  // the control mesh of a custom or cylinder warp
  std::vector<double> values;      // the seven numbers a cylinder was built from

  static Warp none(const std::array<double, 4>& bounds);
  static Warp custom(BezierMesh mesh, const std::array<double, 4>& bounds);
  // Any style is stored as given; the preset list is not enforced here.
  static Warp preset(WarpStyle style, double bend, const std::array<double, 4>& bounds);
  // Absent when the values make no cylinder (see `cylinder_mesh`); `bounds` are only stored.
  static std::optional<Warp> cylinder(std::span<const double> values,
                                      const std::array<double, 4>& bounds);

  bool is_identity() const;
  Point map(double x, double y) const;
  // A mesh of the warp: a mesh kind's own mesh as stored, otherwise cols x rows patches
  // (each clamped to 1..64) describing the same surface.
  BezierMesh to_mesh(std::size_t cols, std::size_t rows) const;

  friend bool operator==(const Warp&, const Warp&) = default;
};

constexpr auto json_schema(std::type_identity<Warp>) {
  using namespace base::json;
  return record<Warp>("Warp", field("style", &Warp::style), field("bend", &Warp::bend).or_default(),
                      field("hDistort", &Warp::h_distort).or_default(),
                      field("vDistort", &Warp::v_distort).or_default(),
                      field("vertical", &Warp::vertical).or_default(),
                      field("bounds", &Warp::bounds), field("mesh", &Warp::mesh),
                      field("values", &Warp::values).or_default().skip_if_empty());
}

}  // namespace ostrel::geom::warp
