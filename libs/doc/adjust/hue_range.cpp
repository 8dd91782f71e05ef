// Hue-circle arithmetic of hue ranges, in single precision throughout.
#include "doc/adjust/hue_range.hpp"

#include <algorithm>
#include <cmath>

namespace ostrel::doc::adjust {
namespace {

// The angle brought into 0..360 (the remainder takes the sign of v, then a turn is added when it
// is negative).
float wrap(float v) {
  float r = std::fmod(v, 360.0f);
  return r < 0.0f ? r + 360.0f : r;
}

// Distance up the circle from `from` to `v`; a non-finite `v` counts as no distance.
float distance_from(float from, float v) { return std::isfinite(v) ? wrap(v - from) : 0.0f; }

}  // namespace

HueRange HueRange::neutral(std::uint32_t k) {
  float base = static_cast<float>(k) * 60.0f;
  return HueRange{0, 0, 0, {-45.0f + base, -15.0f + base, 15.0f + base, 45.0f + base}};
}

bool HueRange::is_neutral() const { return hue == 0.0f && saturation == 0.0f && lightness == 0.0f; }

std::array<float, 4> HueRange::canonical_bounds() const {
  for (float b : bounds) {
    if (!std::isfinite(b)) {
      return {-45.0f, -15.0f, 15.0f, 45.0f};
    }
  }
  float a = bounds[0];
  float limit = a + 359.0f;
  float c1 = std::min(a + wrap(bounds[1] - a), limit);
  float c2 = std::min(c1 + wrap(bounds[2] - c1), limit);
  float c3 = std::min(c2 + wrap(bounds[3] - c2), limit);
  float middle = (c1 + c2) / 2.0f;
  float shift = wrap(middle + 30.0f) - 30.0f - middle;
  return {a + shift, c1 + shift, c2 + shift, c3 + shift};
}

float HueRange::weight(float hue_degrees) const {
  float b0 = bounds[0];
  if (!std::isfinite(b0)) {
    return 0.0f;
  }
  float d1 = distance_from(b0, bounds[1]);
  float d2 = distance_from(b0, bounds[2]);
  float d3 = distance_from(b0, bounds[3]);
  float x = distance_from(b0, hue_degrees);
  if (x <= d1) {
    return d1 > 0.0f ? x / d1 : 1.0f;
  }
  float e2 = std::max(d1, d2);
  if (x <= e2) {
    return 1.0f;
  }
  float e3 = std::max(e2, d3);
  if (x > e3) {
    return 0.0f;
  }
  return (e3 - x) / (e3 - e2);
}

std::array<HueRange, 6> default_hue_ranges() {
  std::array<HueRange, 6> out;
  for (std::uint32_t k = 0; k < 6; ++k) {
    out[k] = HueRange::neutral(k);
  }
  return out;
}

}  // namespace ostrel::doc::adjust
