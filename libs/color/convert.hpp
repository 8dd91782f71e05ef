// Colour formulas: HSB to and from RGB, sRGB to and from CIE Lab (D50 white), RGB to grey.
//
// Components are f32 passed and returned by value in fixed-size groups; RGB means sRGB-encoded
// values nominally 0..1. Nothing clamps unless its comment says so, and every step is one f32
// operation in the order written (the build never fuses multiply-adds), so results are the same on
// every machine. The CMYK conversions live in color/cmyk.hpp.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

namespace ostrel::color::convert {

using Rgb = std::array<float, 3>;
using Cmyk = std::array<float, 4>;
using Vec3 = std::array<float, 3>;
using Mat3 = std::array<Vec3, 3>;

// Grey of an encoded RGB triple: (0.299 R + 0.587 G) + 0.114 B, unclamped.
constexpr float rgb_to_gray(Rgb rgb) {
  return (0.299f * rgb[0] + 0.587f * rgb[1]) + 0.114f * rgb[2];
}

// Row i of m times v, summed left to right.
constexpr Vec3 mat3_mul(const Mat3& m, Vec3 v) {
  Vec3 out{};
  for (int i = 0; i < 3; ++i) {
    out[i] = (m[i][0] * v[0] + m[i][1] * v[1]) + m[i][2] * v[2];
  }
  return out;
}

// One sRGB-encoded component to linear light; not clamped.
inline float srgb_to_linear(float v) {
  return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

// Hue in degrees (any value; wrapped into 0..360), saturation and brightness 0..1 to RGB.
Rgb hsb_to_rgb(Vec3 hsb);

// RGB to hue (0 to below 360 degrees), saturation and brightness; a NaN component is ignored by
// the maximum and minimum.
Vec3 rgb_to_hsb(Rgb rgb);

// sRGB to CIE L*a*b* relative to the D50 white: L 0..100, a and b about -128..127.
Vec3 srgb_to_lab(Rgb rgb);

// CIE L*a*b* (D50) to sRGB, clamped to 0..1 before encoding.
Rgb lab_to_srgb(Vec3 lab);

}  // namespace ostrel::color::convert
