// Tone curves and lookup tables: curves, levels, brightness/contrast and posterize turned into
// 4096-entry tables (entry i for the input i / 4095) and applied; the same samples serve effect
// contours, the curve and levels editors and the compositor, so what a user draws is what is
// applied.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "color/format.hpp"
#include "compose/adjust/region.hpp"
#include "doc/adjust/adjustment.hpp"

namespace ostrel::compose::adjust::tone {

using doc::adjust::CurvePoint;
using doc::adjust::LevelsChannel;
using doc::adjust::ToneSpace;

inline constexpr std::size_t TABLE_SIZE = 4096;
using Table = std::vector<float>;
// Red, green, blue (cyan, magenta, yellow, black; L, a, b) and a fourth table.
using ToneTables = std::array<Table, 4>;
using Flags = std::array<bool, 3>;

// The code-value grid of a depth: 255 for U8, 32768 for U16, none for F32 and for no depth.
std::optional<float> quantum_of(std::optional<ostrel::color::SampleType> depth);

Table identity_table(std::size_t n = TABLE_SIZE);

// N samples of the natural cubic spline through the points (sorted, near-duplicates dropped),
// flat beyond the first and last point, clamped to 0..1; fewer than two points: the identity.
Table curve_samples(std::span<const CurvePoint> points, std::size_t n);
inline Table curve_lut(std::span<const CurvePoint> points) {
  return curve_samples(points, TABLE_SIZE);
}
// The piecewise-linear table through the finite points.
Table curve_map_lut(std::span<const CurvePoint> points);
// A contour: smooth between corners, straight into and out of them.
Table contour_curve_lut(std::span<const CurvePoint> points, const std::vector<bool>& corners);

float levels(const LevelsChannel& channel, float v);
float levels_q(const LevelsChannel& channel, std::optional<float> quantum, float v);
float levels_float(const LevelsChannel& channel, float v);

ToneTables tone_luts_q(const doc::adjust::Adjustment& adjustment, std::optional<float> quantum);
ToneTables tone_luts_depth(const doc::adjust::Adjustment& adjustment,
                           std::optional<ostrel::color::SampleType> depth);
Flags float_tone_identity(const doc::adjust::Adjustment& adjustment,
                          std::optional<ostrel::color::SampleType> depth);
bool float_tone_extrapolates(const doc::adjust::Adjustment& adjustment,
                             std::optional<ostrel::color::SampleType> depth,
                             ostrel::color::ColorMode mode);

// The table at v (clamped to 0..1), linear between neighbouring entries. A NaN stays NaN.
inline float lut(std::span<const float> table, float v) {
  std::size_t n = table.size();
  if (n == 0) {
    return v;
  }
  float c = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;  // a NaN indexes entry 0 ...
  float x = c * static_cast<float>(n - 1);
  auto i = static_cast<std::size_t>(static_cast<std::int64_t>(x));
  std::size_t j = i + 1 < n ? i + 1 : n - 1;
  float f = x - static_cast<float>(i);
  float r = (1.0f - f) * table[i] + f * table[j];
  return v == v ? r : v;  // ... and comes back as itself
}
// As `lut` within 0..1; beyond it the table continues with the slope of its last (first) 16
// steps.
float lut_extended(std::span<const float> table, float v);

// Applies the tables in place to every pixel with alpha above 0, alpha unchanged.
void apply_tone(PixelRegion region, ToneSpace space, const ToneTables& tables, Flags flags,
                bool extrapolate);
Rgb tone_in_space(ToneSpace space, const ToneTables& tables, Rgb rgb);

// The prepared modern brightness curve of a strength |B|.
struct Brightness {
  float s = 1;  // gain below the knee
  float m = 1;  // end slope
  float h = 1;  // knee
  float l = 0;  // length above the knee
  float k = 1;  // exponent of the power form
  bool hermite = true;

  static Brightness of(float brightness);
  float raised(float v) const;
};

Table modern_lut(float brightness, float contrast);
float modern_brightness(float v, float brightness);
float modern_contrast(float v, float contrast);

float posterize(std::uint32_t levels, float v);
float posterize_in(std::uint32_t levels, std::optional<ostrel::color::SampleType> depth, float v);

}  // namespace ostrel::compose::adjust::tone
