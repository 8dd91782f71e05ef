// Effect offsets along the light direction.
#include "doc/effects/light.hpp"

#include <cmath>
#include <limits>
#include <numbers>

namespace ostrel::doc::effects {
namespace {

std::int32_t whole_pixels(double v) {
  if (!std::isfinite(v)) {
    return 0;
  }
  double r = std::round(v);
  constexpr double lo = std::numeric_limits<std::int32_t>::min();
  constexpr double hi = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r < lo ? lo : (r > hi ? hi : r));
}

}  // namespace

PixelOffset light_offset(float angle_degrees, float distance) {
  const double radians = static_cast<double>(angle_degrees) * std::numbers::pi / 180.0;
  const double d = distance;
  return {whole_pixels(-d * std::cos(radians)), whole_pixels(d * std::sin(radians))};
}

}  // namespace ostrel::doc::effects
