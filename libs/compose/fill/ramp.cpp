// Midpoints, opacity stops and dithering of gradient ramps.
#include "compose/fill/ramp.hpp"

#include <cmath>

#include "color/sample.hpp"

namespace ostrel::compose::gradient_fill {

float midpoint_remap(float u, float m) {
  m = std::clamp(m, 0.05f, 0.95f);
  if (std::fabs(m - 0.5f) < 1e-6f) {
    return u;
  }
  if (u <= m) {
    return u * 0.5f / m;
  }
  return (u - m) * 0.5f / (1.0f - m) + 0.5f;
}

float sample_opacity(std::span<const OpacityStop> stops, float t) {
  if (stops.empty()) {
    return 1.0f;
  }
  if (t <= stops.front().first) {
    return stops.front().second;
  }
  for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
    const auto& a = stops[i];
    const auto& b = stops[i + 1];
    if (b.first >= t) {
      float f = b.first > a.first ? (t - a.first) / (b.first - a.first) : 0.0f;
      return a.second + f * (b.second - a.second);
    }
  }
  return stops.back().second;
}

void dither_channels_to(std::span<float> values, std::size_t n, std::uint32_t x, std::uint32_t y,
                        std::optional<float> levels) {
  float noise =
      ostrel::color::dither_noise(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
  float d = (noise - 0.5f) / 255.0f;
  for (std::size_t k = 0; k < n && k < values.size(); ++k) {
    float v = std::min(std::max(values[k] + d, 0.0f), 1.0f);
    if (levels) {
      v = std::floor(v * *levels + 0.5f) / *levels;
    }
    values[k] = v;
  }
}

}  // namespace ostrel::compose::gradient_fill
