// Rotation, inversion and diagnostic text of affine transforms.
#include "geom/affine.hpp"

#include <cmath>
#include <ostream>

#include <fmt/format.h>

namespace ostrel::geom {

Affine Affine::rotate(double radians) {
  double c = std::cos(radians);
  double s = std::sin(radians);
  return {{c, s, -s, c, 0, 0}};
}

std::optional<Affine> Affine::inverse() const {
  double det = determinant();
  if (!std::isfinite(det) || std::abs(det) < 1e-12) {
    return std::nullopt;
  }
  double r = 1.0 / det;
  Affine inv{{m[3] * r, -(m[1] * r), (-m[2]) * r, m[0] * r, (m[2] * m[5] - m[3] * m[4]) * r,
              (m[1] * m[4] - m[0] * m[5]) * r}};
  for (double v : inv.m) {
    if (!std::isfinite(v)) {
      return std::nullopt;
    }
  }
  return inv;
}

std::string to_string(const Affine& a) {
  return fmt::format("Affine {{ m: [{}, {}, {}, {}, {}, {}] }}", float_text(a.m[0]),
                     float_text(a.m[1]), float_text(a.m[2]), float_text(a.m[3]), float_text(a.m[4]),
                     float_text(a.m[5]));
}

std::ostream& operator<<(std::ostream& out, const Affine& a) { return out << to_string(a); }

}  // namespace ostrel::geom
