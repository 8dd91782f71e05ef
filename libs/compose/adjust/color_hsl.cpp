// Colour balance curves, HSL, vibrance and hue/saturation.
#include <algorithm>
#include <cmath>

#include "compose/adjust/color.hpp"

namespace ostrel::compose::adjust::color {
namespace {

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

float amount(float v) { return std::isfinite(v) ? std::clamp(v, -100.0f, 100.0f) : 0.0f; }

}  // namespace

BalanceCurve BalanceCurve::make(const Balance& balance, bool preserve_luminosity, int channel) {
  std::array<float, 3> s{};
  std::array<float, 3> m{};
  std::array<float, 3> h{};
  for (int i = 0; i < 3; ++i) {
    s[i] = amount(balance[0][i]);
    m[i] = amount(balance[1][i]);
    h[i] = amount(balance[2][i]);
  }
  auto c = static_cast<std::size_t>(channel);
  float b = 0;
  float w = 0;
  float mid = 0;
  if (preserve_luminosity) {
    b = *std::max_element(s.begin(), s.end()) - s[c];
    w = h[c] - *std::min_element(h.begin(), h.end());
    mid = m[c] -
          (*std::max_element(m.begin(), m.end()) + *std::min_element(m.begin(), m.end())) / 2.0f;
  } else {
    b = std::max(-s[c], 0.0f);
    w = std::max(h[c], 0.0f);
    mid = m[c] + (s[c] + h[c]) / 2.0f;
  }
  BalanceCurve curve;
  float g = std::pow(2.0f, mid / 100.0f);
  curve.power = 1.0f / std::max(g, 0.01f);
  if (g > 1.0f) {
    float e = std::pow(2.0f, g);
    float k = std::min(2.0f * std::pow(e, 1.0f / (curve.power - 1.0f)), 1.0f);
    if (k > 0.0f) {
      curve.toe = 1;
      curve.knee = k;
      curve.start_slope = e;
      curve.knee_value = std::pow(k, curve.power);
      curve.knee_slope = curve.power * std::pow(k, curve.power - 1.0f);
    }
  }
  curve.black = b / 255.0f;
  curve.white = 1.0f - w / 255.0f;
  return curve;
}

std::array<BalanceCurve, 3> BalanceCurve::rgb(const Balance& balance, bool preserve_luminosity) {
  return {make(balance, preserve_luminosity, 0), make(balance, preserve_luminosity, 1),
          make(balance, preserve_luminosity, 2)};
}

float BalanceCurve::eval(float x) const {
  x = std::isfinite(x) ? clamp01(x) : 0.0f;
  if (x >= white) {
    return 1.0f;
  }
  if (x <= black) {
    return 0.0f;
  }
  float t = (x - black) / (white - black);
  if (toe != 0 && t < knee) {
    float u = t / knee;
    float u2 = u * u;
    float u3 = u2 * u;
    float v = knee * (u - 2.0f * u2 + u3) * start_slope + (3.0f * u2 - 2.0f * u3) * knee_value +
              knee * (u3 - u2) * knee_slope;
    return clamp01(v);
  }
  return std::pow(t, power);
}

Rgb vibrance_lin(Rgb rgb, float v) {
  float mx = detail::max3(rgb);
  float mn = detail::min3(rgb);
  float d = mx - mn;
  if (!(mx > 0.0f && d > 1e-9f)) {
    return rgb;
  }
  float s = 1.0f - mn / mx;
  float room = std::max(1.0f - mx, 0.0f);
  float w = room * mx * s * (1.0f - s) * (2.0f - s + s * s);
  float s2 = 0;
  float mx2 = 0;
  if (v < 0.0f) {
    s2 = (1.0f + v / 4.0f) * s * ((1.0f + v) - 0.5f * v * s * (1.0f + s));
    mx2 = mx + w * v;
  } else {
    float hue = rgb_to_hsl(rgb).h * 360.0f;
    float p = 0;
    if (hue <= 30.0f) {
      p = 1.0f;
    } else if (hue < 45.0f) {
      p = (45.0f - hue) / 15.0f;
    } else if (hue < 300.0f) {
      p = 0.0f;
    } else {
      p = (hue - 300.0f) / 60.0f;
    }
    float a = v * (1.0f - p) + 0.64f * p * std::pow(v, 1.6f);
    float boost = (0.5001f * a + 0.0887f * a * a) * std::pow(s, 0.4374f) *
                  std::pow(1.0f - s, 0.7573f) *
                  std::exp(room * (0.5154f * a - 0.8113f + 2.8026f * (1.0f - s)));
    s2 = std::min(s * (1.0f + boost), 1.0f);
    mx2 = mx + w * v / 4.0f;
  }
  float mn2 = mx2 * (1.0f - s2);
  float k = (mx2 - mn2) / d;
  return {mn2 + (rgb[0] - mn) * k, mn2 + (rgb[1] - mn) * k, mn2 + (rgb[2] - mn) * k};
}

Rgb vibrance_px(Rgb rgb, Transfer transfer, float vibrance, float saturation, float limit) {
  Rgb lin{transfer.decode(rgb[0]), transfer.decode(rgb[1]), transfer.decode(rgb[2])};
  if (vibrance != 0.0f) {
    lin = vibrance_lin(lin, vibrance);
  }
  if (saturation != 0.0f) {
    float luma = 0.288f * lin[0] + 0.712f * lin[1];
    for (float& c : lin) {
      c = std::clamp(luma + (c - luma) * (saturation + 1.0f), 0.0f, limit);
    }
  }
  Rgb out{};
  for (int k = 0; k < 3; ++k) {
    out[k] = transfer.encode(std::clamp(lin[k], 0.0f, limit));
  }
  return out;
}

HueTables hue_range_tables(const std::array<doc::adjust::HueRange, 6>& ranges) {
  HueTables t{std::vector<float>(4096, 0.0f), std::vector<float>(4096, 0.0f),
              std::vector<float>(4096, 0.0f)};
  for (std::size_t i = 0; i < 4096; ++i) {
    float angle = (static_cast<float>(i) / 4095.0f) * 360.0f;
    for (const auto& r : ranges) {
      if (r.is_neutral()) {
        continue;
      }
      float w = r.weight(angle);
      t[0][i] += w * r.hue;
      t[1][i] += w * r.saturation / 100.0f;
      t[2][i] += w * r.lightness / 100.0f;
    }
  }
  return t;
}

}  // namespace ostrel::compose::adjust::color
