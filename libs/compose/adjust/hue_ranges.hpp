// Hue/saturation with edited hue ranges: the range tables and master values prepared once per
// application, the per-pixel operation and the row loop, which takes a vector form on processors
// that have one and the per-pixel operation otherwise.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "compose/adjust/color.hpp"
#include "compose/adjust/region.hpp"
#include "doc/adjust/adjustment.hpp"

namespace ostrel::compose::adjust::color {

struct HueRangePass {
  // Hue shift, saturation and lightness changes of the ranges, interleaved so that one pixel's
  // lookups touch neighbouring memory (4096 entries over the hue circle).
  std::vector<std::array<float, 3>> tables;
  float hue = 0;           // master shift in degrees
  float master_sat = 0;    // master saturation, fraction
  float master_light = 0;  // master lightness, fraction, unclamped
  float light = 0;         // master lightness clamped to -1..1
  bool colorize = false;
  Depth depth;

  static HueRangePass make(const doc::adjust::HueSaturation& hs, Depth depth);
  Rgb at(Rgb rgb) const;
};

// Every pixel of the rows that adjusts, alpha unchanged.
void hue_ranges_rows(const HueRangePass& pass, std::span<Rgba> px);

}  // namespace ostrel::compose::adjust::color
