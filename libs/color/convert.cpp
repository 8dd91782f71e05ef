// HSB and Lab formulas. The Lab constants are the f32 values used as written (6/29 as 0.20689656,
// 4/29 as 0.13793103, 3 (6/29)^2 as 0.12841856); they are part of the saved colours' meaning.
#include "color/convert.hpp"

#include <cmath>

namespace ostrel::color::convert {

namespace {

constexpr float WHITE_X = 0.96422f;
constexpr float WHITE_Z = 0.82521f;

constexpr Mat3 SRGB_TO_XYZ = {{{0.436074f, 0.385064f, 0.14308f},
                               {0.222504f, 0.716878f, 0.060618f},
                               {0.013932f, 0.097104f, 0.714173f}}};

constexpr Mat3 XYZ_TO_SRGB = {{{3.133856f, -1.616867f, -0.490615f},
                               {-0.978768f, 1.916142f, 0.033454f},
                               {0.071945f, -0.228991f, 1.405243f}}};

float lab_f(float t) { return t > 0.008856453f ? std::cbrt(t) : t / 0.12841856f + 0.13793103f; }

float lab_f_inverse(float f) {
  return f > 0.20689656f ? f * f * f : 0.12841856f * (f - 0.13793103f);
}

float encode_srgb(float v) {
  float c = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
  return c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 0.41666666f) - 0.055f;
}

// Whole part of a non-negative hue sector; NaN and negative values give 0.
std::uint32_t sector_of(float h) {
  if (!(h > 0.0f)) {
    return 0;
  }
  return h < 6.0f ? static_cast<std::uint32_t>(h) : 6u;
}

}  // namespace

Rgb hsb_to_rgb(Vec3 hsb) {
  float s = hsb[1];
  float v = hsb[2];
  float chroma = s * v;
  float wrapped = std::fmod(hsb[0], 360.0f);
  if (wrapped < 0.0f) {
    wrapped += 360.0f;
  }
  float h = wrapped / 60.0f;
  std::uint32_t sector = sector_of(h);
  float h2 = std::fmod(h, 2.0f);
  if (h2 < 0.0f) {
    h2 += 2.0f;
  }
  float x = chroma * (1.0f - std::fabs(h2 - 1.0f));
  float m = v - chroma;
  Rgb rgb;
  switch (sector) {
    case 0:
      rgb = {chroma, x, 0.0f};
      break;
    case 1:
      rgb = {x, chroma, 0.0f};
      break;
    case 2:
      rgb = {0.0f, chroma, x};
      break;
    case 3:
      rgb = {0.0f, x, chroma};
      break;
    case 4:
      rgb = {x, 0.0f, chroma};
      break;
    default:
      rgb = {chroma, 0.0f, x};
      break;
  }
  return {m + rgb[0], m + rgb[1], m + rgb[2]};
}

Vec3 rgb_to_hsb(Rgb rgb) {
  auto [r, g, b] = rgb;
  float max = std::fmax(std::fmax(r, g), b);
  float min = std::fmin(std::fmin(r, g), b);
  float d = max - min;
  float h = 0.0f;
  if (d > 0.0f) {
    if (max == r) {
      h = std::fmod((g - b) / d, 6.0f);
      if (h < 0.0f) {
        h += 6.0f;
      }
    } else if (max == g) {
      h = (b - r) / d + 2.0f;
    } else {
      h = (r - g) / d + 4.0f;
    }
  }
  float saturation = max > 0.0f ? d / max : 0.0f;
  return {60.0f * h, saturation, max};
}

Vec3 srgb_to_lab(Rgb rgb) {
  Vec3 linear = {srgb_to_linear(rgb[0]), srgb_to_linear(rgb[1]), srgb_to_linear(rgb[2])};
  Vec3 xyz = mat3_mul(SRGB_TO_XYZ, linear);
  float fx = lab_f(xyz[0] / WHITE_X);
  float fy = lab_f(xyz[1]);
  float fz = lab_f(xyz[2] / WHITE_Z);
  return {116.0f * fy - 16.0f, 500.0f * (fx - fy), 200.0f * (fy - fz)};
}

Rgb lab_to_srgb(Vec3 lab) {
  float fy = (lab[0] + 16.0f) / 116.0f;
  float fx = fy + lab[1] / 500.0f;
  float fz = fy - lab[2] / 200.0f;
  Vec3 xyz = {lab_f_inverse(fx) * WHITE_X, lab_f_inverse(fy), lab_f_inverse(fz) * WHITE_Z};
  Vec3 linear = mat3_mul(XYZ_TO_SRGB, xyz);
  return {encode_srgb(linear[0]), encode_srgb(linear[1]), encode_srgb(linear[2])};
}

}  // namespace ostrel::color::convert
