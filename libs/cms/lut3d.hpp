// Display lookup cubes: a three-input transform sampled on a regular grid into RGBA entries for
// the canvas, and their 8-bit packing.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "cms/error.hpp"
#include "cms/transform.hpp"

namespace ostrel::cms::lut3d {

struct Lut3d {
  // size^3 entries (red, green, blue, alpha), red fastest: data[r + size * (g + size * b)].
  std::vector<std::array<float, 4>> data;
  std::size_t size = 0;

  // Samples the transform's exact path; the transform must have 3 inputs and 3 or 1 outputs and
  // the size must be at least 2.
  static CmsResult<Lut3d> from_transform(const transform::Transform& t, std::size_t size);
  std::vector<std::uint8_t> to_rgba8() const;
};

}  // namespace ostrel::cms::lut3d
