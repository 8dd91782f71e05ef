// Tone maps of curves: sampling a point list and turning 256 samples back into points.
#include "doc/adjust/tone.hpp"

#include <algorithm>
#include <cmath>

namespace ostrel::doc::adjust {
namespace {

// 0..1; NaN (only reachable through overflowing differences) counts as 0.
float unit_clamp(float v) {
  if (!(v >= 0.0f)) {
    return 0.0f;
  }
  return v > 1.0f ? 1.0f : v;
}

// Ascending inputs; -0.0 before +0.0 as in the total order of floats.
bool input_before(const CurvePoint& a, const CurvePoint& b) {
  if (a.input != b.input) {
    return a.input < b.input;
  }
  return std::signbit(a.input) && !std::signbit(b.input);
}

}  // namespace

std::vector<float> curve_map_outputs(std::span<const CurvePoint> points) {
  std::vector<CurvePoint> kept;
  kept.reserve(points.size());
  for (const auto& p : points) {
    if (std::isfinite(p.input) && std::isfinite(p.output)) {
      kept.push_back(p);
    }
  }
  std::stable_sort(kept.begin(), kept.end(), input_before);

  std::vector<float> out(256);
  for (int i = 0; i < 256; ++i) {
    float x = static_cast<float>(i) / 255.0f;
    float y;
    if (kept.size() < 2) {
      y = x;
    } else if (x <= kept.front().input) {
      y = kept.front().output;
    } else if (x >= kept.back().input) {
      y = kept.back().output;
    } else {
      auto after = std::partition_point(kept.begin(), kept.end(),
                                        [x](const CurvePoint& p) { return p.input < x; });
      const CurvePoint& p1 = *after;
      const CurvePoint& p0 = *(after - 1);
      if (p1.input > p0.input) {
        y = p0.output + (x - p0.input) * (p1.output - p0.output) / (p1.input - p0.input);
      } else {
        y = p1.output;
      }
    }
    out[static_cast<std::size_t>(i)] = unit_clamp(y);
  }
  return out;
}

std::vector<CurvePoint> curve_map(std::span<const float> outputs) {
  std::vector<CurvePoint> out(256);
  float value = 0.0f;
  for (std::size_t i = 0; i < 256; ++i) {
    if (i < outputs.size() && std::isfinite(outputs[i])) {
      value = std::clamp(outputs[i], 0.0f, 1.0f);
    }
    out[i] = {static_cast<float>(i) / 255.0f, value};
  }
  return out;
}

bool is_identity_curve(std::span<const CurvePoint> points) {
  if (points.size() < 2) {
    return true;
  }
  return points.size() == 2 && points[0] == CurvePoint{0.0f, 0.0f} &&
         points[1] == CurvePoint{1.0f, 1.0f};
}

}  // namespace ostrel::doc::adjust
