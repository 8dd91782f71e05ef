// Ink density curves, duotone rendering and the display gradient.
#include "doc/mode/duotone.hpp"

#include <algorithm>
#include <cmath>

namespace ostrel::doc::mode {
namespace {

// Clamps to 0..1; NaN becomes 0 so that no later step sees it.
float unit(float v) {
  if (!(v > 0.0f)) {
    return 0.0f;
  }
  return v < 1.0f ? v : 1.0f;
}

// The piecewise-linear curve at v (already in 0..1), points in stored order.
float lookup(const std::vector<adjust::CurvePoint>& curve, float v) {
  if (curve.empty()) {
    return unit(v);
  }
  if (curve.size() == 1) {
    return unit(curve[0].output);
  }
  if (v <= curve.front().input) {
    return unit(curve.front().output);
  }
  for (std::size_t k = 1; k < curve.size(); ++k) {
    if (v <= curve[k].input) {
      const float a = curve[k - 1].input;
      const float p = curve[k - 1].output;
      const float b = curve[k].input;
      const float q = curve[k].output;
      return unit(p + (v - a) * (q - p) / std::max(b - a, 1e-6f));
    }
  }
  return unit(curve.back().output);
}

}  // namespace

float DuotoneInk::density(float coverage) const { return lookup(curve, unit(coverage)); }

std::array<float, 3> Duotone::render(float grey) const {
  std::array<float, 3> out{1.0f, 1.0f, 1.0f};
  const float coverage = unit(1.0f - unit(grey));
  for (const auto& ink : inks) {
    const float d = lookup(ink.curve, coverage);
    for (std::size_t c = 0; c < 3; ++c) {
      out[c] = out[c] * (1.0f - d * (1.0f - ink.color[c]));
    }
  }
  return out;
}

adjust::Adjustment Duotone::display_adjustment() const {
  adjust::GradientMap map;
  map.stops.reserve(33);
  for (int i = 0; i <= 32; ++i) {
    const float position = static_cast<float>(i) / 32.0f;
    map.stops.emplace_back(position, render(position));
  }
  return adjust::Adjustment{map};
}

}  // namespace ostrel::doc::mode
