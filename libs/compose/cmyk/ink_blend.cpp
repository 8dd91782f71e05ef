// Ink blending through light values.
#include "compose/cmyk/ink_blend.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "compose/psblend.hpp"
#include "compose/spans.hpp"

namespace ostrel::compose::cmyk {

namespace {

float clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// The light value's gamma-space form: clipped at 0, decoded from sRGB, raised to 1 / gamma.
float decode(float ink, float gamma) {
  float l = 1.0f - ink;
  l = l > 0.0f ? l : 0.0f;
  float linear = l <= 0.04045f ? l / 12.92f : std::pow((l + 0.055f) / 1.055f, 2.4f);
  return std::pow(linear, 1.0f / gamma);
}

// The mixed gamma-space value back to an ink.
float encode(float m, float gamma) {
  m = m > 0.0f ? m : 0.0f;
  m = std::pow(m, gamma);
  float l = m <= 0.0031308f ? 12.92f * m : 1.055f * std::pow(m, 1.0f / 2.4f) - 0.055f;
  return 1.0f - l;
}

// The light values of the three colour inks and of black as a grey, blended.
Inks blended_light(BlendMode mode, const Ink& d, const Ink& s, float fill, bool with_fill) {
  psblend::Rgb dc{1.0f - d[0], 1.0f - d[1], 1.0f - d[2]};
  psblend::Rgb sc{1.0f - s[0], 1.0f - s[1], 1.0f - s[2]};
  float dk = 1.0f - d[3];
  float sk = 1.0f - s[3];
  psblend::Rgb c =
      with_fill ? psblend::blend_rgb_fill(mode, dc, sc, fill) : psblend::blend_rgb(mode, dc, sc);
  psblend::Rgb k = with_fill ? psblend::blend_rgb_fill(mode, {dk, dk, dk}, {sk, sk, sk}, fill)
                             : psblend::blend_rgb(mode, {dk, dk, dk}, {sk, sk, sk});
  return {c[0], c[1], c[2], k[0]};
}

}  // namespace

Inks blend_ink(BlendMode mode, const Ink& d, const Ink& s) {
  Inks light = blended_light(mode, d, s, 1.0f, false);
  Inks out;
  for (int i = 0; i < 4; ++i) {
    float b = light[i];
    if (b == 1.0f - s[i]) {
      out[i] = s[i];
    } else if (b == 1.0f - d[i]) {
      out[i] = d[i];
    } else {
      out[i] = 1.0f - b;
    }
  }
  return out;
}

Ink composite_ink(BlendMode mode, const Ink& d, const Ink& s, float opacity, float gamma) {
  const float a = opacity * s[4];
  if (!(a > 0.0f)) {
    return d;
  }
  const float f = d[4] * (1.0f - a);
  const float alpha = a + f;
  if (!(alpha > 0.0f)) {
    return {};
  }
  Ink out{};
  out[4] = alpha;
  if (mode == BlendMode::Normal) {
    if (gamma == 1.0f) {
      for (int i = 0; i < 4; ++i) {
        out[i] = !(f > 0.0f) || d[i] == s[i] ? s[i] : (s[i] * a + d[i] * f) / alpha;
      }
      return out;
    }
    const float wd = f / alpha;
    const float ws = a / alpha;
    for (int i = 0; i < 4; ++i) {
      out[i] = !(wd > 0.0f) || d[i] == s[i]
                   ? s[i]
                   : encode(decode(d[i], gamma) * wd + decode(s[i], gamma) * ws, gamma);
    }
    return out;
  }
  const Inks blended = blend_ink(mode, d, s);
  const float wd = d[4] * (1.0f - a) / alpha;
  const float ws = (1.0f - d[4]) * a / alpha;
  const float wb = d[4] * a / alpha;
  for (int i = 0; i < 4; ++i) {
    out[i] = gamma == 1.0f ? d[i] * wd + s[i] * ws + blended[i] * wb
                           : encode(decode(d[i], gamma) * wd + decode(s[i], gamma) * ws +
                                        decode(blended[i], gamma) * wb,
                                    gamma);
  }
  return out;
}

Ink composite_ink_fill(BlendMode mode, const Ink& d, const Ink& s, float opacity, float fill,
                       float gamma) {
  const float f = clamp01(fill);
  if (f < 1.0f && psblend::fill_is_special(mode)) {
    const float a = opacity * s[4];
    if (!(a > 0.0f)) {
      return d;
    }
    const float w = (1.0f - d[4]) * f * a;
    const float alpha = d[4] + w;
    if (!(alpha > 0.0f)) {
      return {};
    }
    const Inks light = blended_light(mode, d, s, f, true);
    const float kd = d[4] * (1.0f - a) / alpha;
    const float kb = d[4] * a / alpha;
    const float ks = w / alpha;
    Ink out{};
    out[4] = alpha;
    for (int i = 0; i < 4; ++i) {
      if (gamma == 1.0f) {
        out[i] = 1.0f - ((1.0f - d[i]) * kd + light[i] * kb + (1.0f - s[i]) * ks);
      } else {
        out[i] = encode(decode(d[i], gamma) * kd + decode(1.0f - light[i], gamma) * kb +
                            decode(s[i], gamma) * ks,
                        gamma);
      }
    }
    return out;
  }
  return composite_ink(mode, d, s, opacity * f, gamma);
}

bool dissolves(const CmykBuffer& buffer, std::size_t i, float t) {
  const std::size_t w = std::max<std::size_t>(buffer.width(), 1);
  auto sat = [](std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
  };
  std::int32_t x = sat(std::int64_t{buffer.rect.x0} + static_cast<std::int64_t>(i % w));
  std::int32_t y = sat(std::int64_t{buffer.rect.y0} + static_cast<std::int64_t>(i / w));
  return composite::dissolve_noise(x, y) < t;
}

void blend_into_fill(CmykBuffer& buffer, std::span<const Ink> source, BlendMode mode, float opacity,
                     float fill, float gamma) {
  const std::size_t n = std::min(buffer.pixels.size(), source.size());
  if (fill < 1.0f && psblend::fill_is_special(mode)) {
    for (std::size_t i = 0; i < n; ++i) {
      if (source[i][4] > 0.0f) {
        buffer.pixels[i] =
            composite_ink_fill(mode, buffer.pixels[i], source[i], opacity, fill, gamma);
      }
    }
    return;
  }
  if (mode != BlendMode::Dissolve) {
    for (std::size_t i = 0; i < n; ++i) {
      if (source[i][4] > 0.0f) {
        buffer.pixels[i] = composite_ink(mode, buffer.pixels[i], source[i], fill * opacity, gamma);
      }
    }
    return;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const Ink& s = source[i];
    if (s[4] > 0.0f && dissolves(buffer, i, fill * opacity * s[4])) {
      buffer.pixels[i] = {s[0], s[1], s[2], s[3], 1.0f};
    }
  }
}

}  // namespace ostrel::compose::cmyk
