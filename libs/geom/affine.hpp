// Two-dimensional affine transforms of document points.
//
// The six coefficients m0..m5 form the matrix [m0 m2 m4; m1 m3 m5]: m0, m1 are the image of the
// unit x vector, m2, m3 that of the unit y vector, m4, m5 the translation. Products are rounded
// before they are added (no fused multiply-add) and sums are grouped as written, so results are
// reproducible bit for bit.
#pragma once

#include <array>
#include <iosfwd>
#include <optional>
#include <string>
#include <type_traits>

#include "base/json/schema.hpp"
#include "geom/point.hpp"

namespace ostrel::geom {

struct Affine {
  std::array<double, 6> m{1, 0, 0, 1, 0, 0};

  static constexpr Affine translate(double tx, double ty) { return {{1, 0, 0, 1, tx, ty}}; }
  static constexpr Affine scale(double s) { return {{s, 0, 0, s, 0, 0}}; }
  // With y pointing down, a positive angle (radians) turns clockwise on screen.
  static Affine rotate(double radians);

  constexpr Point apply(const Point& p) const {
    return {(m[0] * p.x + m[2] * p.y) + m[4], (m[1] * p.x + m[3] * p.y) + m[5]};
  }
  // This times b: applying the result applies b first, then this.
  constexpr Affine mul(const Affine& b) const {
    const auto& a = m;
    return {{a[0] * b.m[0] + a[2] * b.m[1], a[1] * b.m[0] + a[3] * b.m[1],
             a[0] * b.m[2] + a[2] * b.m[3], a[1] * b.m[2] + a[3] * b.m[3],
             a[4] + (a[0] * b.m[4] + a[2] * b.m[5]), a[5] + (a[1] * b.m[4] + a[3] * b.m[5])}};
  }
  // Applying the result applies this first, then b.
  constexpr Affine then(const Affine& b) const { return b.mul(*this); }
  constexpr double determinant() const { return m[0] * m[3] - m[1] * m[2]; }
  // Nothing when the determinant is not finite or below 1e-12 in magnitude, or when a coefficient
  // of the inverse is not finite.
  std::optional<Affine> inverse() const;

  friend constexpr bool operator==(const Affine&, const Affine&) = default;
};

constexpr auto json_schema(std::type_identity<Affine>) {
  using namespace base::json;
  return record<Affine>("Affine", field("m", &Affine::m));
}

std::string to_string(const Affine& a);
std::ostream& operator<<(std::ostream& out, const Affine& a);

}  // namespace ostrel::geom
