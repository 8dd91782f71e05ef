// The gradient coordinate of the five styles and the effect gradient sampler.
#include "compose/effects/gradient.hpp"

#include <algorithm>
#include <cmath>

namespace ostrel::compose::effects::paint {
namespace {

constexpr float DEG = 0.017453292f;
constexpr float TURN = 6.2831855f;

// The stop values at t: held at the ends, linear inside the segment closed by the first stop
// whose position is not below t.
Rgb sample_stops(const std::vector<std::pair<float, Rgb>>& stops, float t) {
  if (stops.size() == 1 || t <= stops.front().first) {
    return stops.front().second;
  }
  for (std::size_t k = 1; k < stops.size(); ++k) {
    float p1 = stops[k].first;
    if (t <= p1) {
      float p0 = stops[k - 1].first;
      float f = p1 > p0 ? (t - p0) / (p1 - p0) : 0.0f;
      const Rgb& a = stops[k - 1].second;
      const Rgb& b = stops[k].second;
      return {a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f, a[2] + (b[2] - a[2]) * f};
    }
  }
  return stops.back().second;
}

}  // namespace

GradientUnits gradient_units(float angle_degrees, float width, float height) {
  float theta = angle_degrees * DEG;
  float c = std::cos(theta);
  float s = std::sin(theta);
  float span = std::max(
      std::min(width / std::max(std::fabs(c), 1e-6f), height / std::max(std::fabs(s), 1e-6f)),
      1.0f);
  float wc = width * c;
  float hs = height * s;
  float length = std::max(std::sqrt(wc * wc + hs * hs), 1.0f);
  return {span, length};
}

float gradient_t(doc::effects::GradientStyle style, bool reverse, const geom::Rect& frame,
                 float angle, float scale, float offset_x, float offset_y, float x, float y) {
  using doc::effects::GradientStyle;
  float w = std::max(static_cast<float>(frame.width()), 1.0f);
  float h = std::max(static_cast<float>(frame.height()), 1.0f);
  float cx = static_cast<float>(frame.x0) + w / 2.0f + w * offset_x;
  float cy = static_cast<float>(frame.y0) + h / 2.0f + h * offset_y;
  float theta = angle * DEG;
  float c = std::cos(theta);
  float s = std::sin(theta);
  float dx = x - cx;
  float dy = y - cy;
  float z = c * dx - s * dy;
  float yz = (c - s) * 0.5f;
  float k = std::max(scale, 0.001f);
  GradientUnits units = gradient_units(angle, w, h);
  float span = k * units.span;
  float length = k * units.length;
  float t = 0.0f;
  switch (style) {
    case GradientStyle::Linear:
      t = (z - yz) / span + 0.5f;
      break;
    case GradientStyle::Radial:
      t = std::sqrt(dx * dx + dy * dy) / (length * 0.5f);
      break;
    case GradientStyle::Angle: {
      float turns = (theta - std::atan2(-dy, dx)) / TURN;
      t = turns - std::floor(turns);
      break;
    }
    case GradientStyle::Reflected:
      t = std::fabs((z - yz) / (span * 0.5f));
      break;
    case GradientStyle::Diamond:
      t = (std::fabs(z) + std::fabs(s * dx + c * dy)) / (length * 0.5f);
      break;
  }
  t = std::clamp(t, 0.0f, 1.0f);
  return reverse ? 1.0f - t : t;
}

PreparedGradient PreparedGradient::from(const doc::effects::Gradient& gradient) {
  PreparedGradient out;
  out.colors.reserve(gradient.stops.size());
  for (const auto& [position, colour] : gradient.stops) {
    out.colors.emplace_back(position, rgb(colour));
  }
  out.opacities.reserve(gradient.opacity_stops.size());
  for (const auto& [position, opacity] : gradient.opacity_stops) {
    out.opacities.emplace_back(position, Rgb{opacity, opacity, opacity});
  }
  return out;
}

std::pair<Rgb, float> PreparedGradient::sample(float t) const {
  Rgb colour = colors.empty() ? Rgb{t, t, t} : sample_stops(colors, t);
  float opacity = opacities.empty() ? 1.0f : sample_stops(opacities, t)[0];
  return {colour, opacity};
}

std::pair<Rgb, float> sample_gradient(const doc::effects::Gradient& gradient, float t) {
  return PreparedGradient::from(gradient).sample(t);
}

}  // namespace ostrel::compose::effects::paint
