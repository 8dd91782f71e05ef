// HSL and the per-pixel hue/saturation operation, inline: they run once or twice per pixel in the
// hue/saturation and vibrance kernels.
//
// Maxima and minima ignore a NaN channel; wrapping into 0..1 takes the quick path for the values
// these functions produce and falls back to the general remainder otherwise, with the same result.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "color/format.hpp"
#include "compose/adjust/region.hpp"

namespace ostrel::compose::adjust::color {

struct Hsl {
  float h = 0;  // 0..1
  float s = 0;
  float l = 0;
};

namespace detail {

// fmax and fmin: a NaN argument gives the other one.
inline float max2(float a, float b) { return (b > a || a != a) ? b : a; }
inline float min2(float a, float b) { return (b < a || a != a) ? b : a; }
inline float max3(Rgb c) { return max2(max2(c[0], c[1]), c[2]); }
inline float min3(Rgb c) { return min2(min2(c[0], c[1]), c[2]); }

// t minus its truncation, plus 1 when negative.
inline float wrap_trunc(float t) {
  if (t > -1.0f && t < 2.0f) {
    float shifted = t >= 1.0f ? t - 1.0f : t;
    return t < 0.0f ? t + 1.0f : shifted;
  }
  t = t - std::trunc(t);
  return t < 0.0f ? t + 1.0f : t;
}

// t minus its floor.
inline float wrap_floor(float t) {
  if (t >= -1.0f && t < 2.0f) {
    float shifted = t >= 1.0f ? t - 1.0f : t;
    return t < 0.0f ? t + 1.0f : shifted;
  }
  return t - std::floor(t);
}

}  // namespace detail

// Hue 0..1, saturation and lightness; grey (max - min below 1e-7) has hue and saturation 0.
inline Hsl rgb_to_hsl(Rgb rgb) {
  float mx = detail::max3(rgb);
  float mn = detail::min3(rgb);
  float l = (mx + mn) / 2.0f;
  if (std::fabs(mx - mn) < 1e-7f) {
    return {0.0f, 0.0f, l};
  }
  float d = mx - mn;
  float s = d / (l > 0.5f ? 2.0f - mx - mn : mx + mn);
  // Which channel is largest picks the numerator and the offset in sixths; the selections are
  // arithmetic rather than branches, as the largest channel changes from pixel to pixel.
  bool red = mx == rgb[0];
  bool green = !red && mx == rgb[1];
  float num = red ? rgb[1] - rgb[2] : (green ? rgb[2] - rgb[0] : rgb[0] - rgb[1]);
  float x = num / d;
  // |x| <= 1 here, so for red the remainder of the division by 6 is the quotient itself.
  float rem = x;
  if (!(std::fabs(x) < 6.0f)) {
    rem = std::fmod(x, 6.0f);
  }
  float red_sixths = rem < 0.0f ? rem + 6.0f : rem;
  float other_sixths = x + (green ? 2.0f : 4.0f);
  float sixths = red ? red_sixths : other_sixths;
  return {sixths / 6.0f, s, l};
}

// The RGB of the HSL construction from its intermediate values p and q.
inline Rgb hue_rgb(float h, float p, float q) {
  float span = q - p;
  auto one = [&](float t) {
    t = detail::wrap_trunc(t);
    float rise = p + span * 6.0f * t;
    float fall = p + span * (2.0f / 3.0f - t) * 6.0f;
    float v = t < 2.0f / 3.0f ? fall : p;
    v = t < 0.5f ? q : v;
    return t < 1.0f / 6.0f ? rise : v;
  };
  return {one(h + 1.0f / 3.0f), one(h), one(h - 1.0f / 3.0f)};
}

// Towards white (lightness > 0) or black by |lightness|, clamped to -1..1.
inline Rgb range_lightness(Rgb rgb, float lightness) {
  float l = std::clamp(lightness, -1.0f, 1.0f);
  float target = l > 0.0f ? detail::max3(rgb) : detail::min3(rgb);
  float a = std::fabs(l);
  return {rgb[0] + (target - rgb[0]) * a, rgb[1] + (target - rgb[1]) * a,
          rgb[2] + (target - rgb[2]) * a};
}

// Colorizing in a float document: the saturation faded by the lightness.
inline float colorize_saturation(bool colorize, std::optional<ostrel::color::SampleType> depth,
                                 float saturation, float lightness) {
  if (colorize && depth == ostrel::color::SampleType::F32) {
    return std::clamp(saturation, -1.0f, 1.0f) * (1.0f - std::min(std::fabs(lightness), 1.0f));
  }
  return saturation;
}

// The part of `hue_saturation_in` without colorizing that follows the lightness step: `lit` is
// the lightened colour and `hsl` its HSL.
inline Rgb hue_saturation_lit(const Rgb& lit, const Hsl& hsl,
                              std::optional<ostrel::color::SampleType> depth, float hue,
                              float saturation) {
  float d = detail::max3(lit) - detail::min3(lit);
  float h = detail::wrap_floor(hue / 360.0f + hsl.h);
  if (depth == ostrel::color::SampleType::F32) {
    float s = std::clamp(saturation, -1.0f, 1.0f);
    float f = 0;
    if (s > 0.0f) {
      auto step = static_cast<std::int32_t>(std::floor(254.0f * s + 0.0001f));
      std::int32_t denom = std::max(255 - step, 1);
      f = static_cast<float>(std::min(65280 / denom, 32767)) / 256.0f;
    } else {
      f = 1.0f - std::floor(-256.0f * s + 0.0001f) / 256.0f;
    }
    float half = d * f / 2.0f;
    return hue_rgb(h, hsl.l - half, hsl.l + half);
  }
  // Both arms are computed and selected: which one applies changes from pixel to pixel.
  float raised = hsl.s / std::max(1.0f - saturation, 1.0f / 512.0f);
  float lowered = (1.0f + saturation) * hsl.s;
  float sat = saturation > 0.0f ? raised : lowered;
  sat = std::min(std::max(sat, 0.0f), 1.0f);
  float l = hsl.l;
  float q_dark = l * (1.0f + sat);
  float q_light = l + sat - l * sat;
  float q = l < 0.5f ? q_dark : q_light;
  float p = 2.0f * l - q;
  Rgb c = hue_rgb(h, p, q);
  bool grey = !(sat > 0.0f);
  return {grey ? l : c[0], grey ? l : c[1], grey ? l : c[2]};
}

// Rotates the hue by `hue` degrees (sets it when colorizing) and applies saturation and
// lightness (fractions); float documents scale the chroma without clamping.
inline Rgb hue_saturation_in(Rgb rgb, bool colorize, std::optional<ostrel::color::SampleType> depth,
                             float hue, float saturation, float lightness) {
  auto from_hsl = [](float h, float sat, float l) {
    float q = l < 0.5f ? l * (1.0f + sat) : l + sat - l * sat;
    float p = 2.0f * l - q;
    return hue_rgb(h, p, q);
  };
  if (colorize) {
    float l0 = (detail::max3(rgb) + detail::min3(rgb)) / 2.0f;
    float h = std::fmod(hue, 360.0f);
    if (h < 0.0f) {
      h += 360.0f;
    }
    float sat = std::min(std::fabs(saturation), 1.0f);
    float light = lightness > 0.0f ? l0 + lightness * (1.0f - l0) : (lightness + 1.0f) * l0;
    if (!(sat > 0.0f)) {
      return {light, light, light};
    }
    return from_hsl(h / 360.0f, sat, light);
  }
  Rgb lit{};
  for (int k = 0; k < 3; ++k) {
    lit[k] = lightness > 0.0f ? rgb[k] + (1.0f - rgb[k]) * lightness : rgb[k] * (1.0f + lightness);
  }
  return hue_saturation_lit(lit, rgb_to_hsl(lit), depth, hue, saturation);
}

}  // namespace ostrel::compose::adjust::color
