// Per-colour mathematics of the colour adjustments: colour-balance curves, HSL, vibrance and
// saturation, hue/saturation with its range tables, black and white, the photo-filter matrix,
// selective colour, gradient-map colours with ordered dither, and 3-D lookup-table sampling.
// Pure functions of one RGB triple (or small tables built once per application).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "color/convert.hpp"
#include "color/format.hpp"
#include "compose/adjust/hsl.hpp"
#include "compose/adjust/region.hpp"
#include "compose/adjust/transfer.hpp"
#include "doc/adjust/adjustment.hpp"

namespace ostrel::compose::adjust::color {

using Depth = std::optional<ostrel::color::SampleType>;
using Mat3 = ostrel::color::convert::Mat3;
// Shadows, midtones, highlights; each cyan-red, magenta-green, yellow-blue in -100..100.
using Balance = std::array<std::array<float, 3>, 3>;

struct BalanceCurve {
  std::uint32_t toe = 0;
  float knee = 1;
  float start_slope = 0;
  float knee_value = 0;
  float knee_slope = 0;
  float black = 0;
  float white = 1;
  float power = 1;

  static BalanceCurve make(const Balance& balance, bool preserve_luminosity, int channel);
  static std::array<BalanceCurve, 3> rgb(const Balance& balance, bool preserve_luminosity);
  float eval(float x) const;
};

Rgb vibrance_px(Rgb rgb, Transfer transfer, float vibrance, float saturation, float limit);
Rgb vibrance_lin(Rgb rgb, float vibrance);

// Hue shift (degrees), saturation and lightness changes over the hue circle (4096 entries).
using HueTables = std::array<std::vector<float>, 3>;
HueTables hue_range_tables(const std::array<doc::adjust::HueRange, 6>& ranges);

// Reds, yellows, greens, cyans, blues, magentas in per cent.
float black_white_gray(Rgb rgb, const std::array<float, 6>& weights);
Mat3 photo_filter_matrix(Rgb color, bool preserve_luminosity, float density);
Rgb selective_color(Rgb rgb, bool relative, const std::array<std::array<float, 4>, 9>& adjustments);
Rgb gradient(std::span<const doc::adjust::GradientMapStop> stops, float t);
float bayer4(std::int32_t x, std::int32_t y);
// A lookup table of `size` points per axis (red fastest), sampled at the clamped colour; the
// input comes back unchanged when the data does not hold size^3 x 3 values.
Rgb lut3d_sample(std::span<const float> samples, std::uint32_t size, Rgb rgb, bool tetrahedral);

}  // namespace ostrel::compose::adjust::color
