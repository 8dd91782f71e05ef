// The plain 8-bit RGBA image that float renders and surfaces become for showing.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/error.hpp"

namespace ostrel::raster {

struct Rgba8Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // width x height x 4 bytes, RGBA, row-major, no gap

  // An image of that size, every byte zero. A size whose byte count does not fit a machine word,
  // or that cannot be reserved, ends the process with the out-of-memory report.
  static Rgba8Image make(std::uint32_t width, std::uint32_t height);
  // The same, with TooLarge or OutOfMemory as values.
  static Result<Rgba8Image> try_make(std::uint32_t width, std::uint32_t height);

  friend bool operator==(const Rgba8Image&, const Rgba8Image&) = default;
};

}  // namespace ostrel::raster
