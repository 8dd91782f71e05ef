// The plain 8-bit RGBA image that float renders and surfaces become for showing.
#pragma once

#include <cstdint>
#include <vector>

namespace ostrel::raster {

struct Rgba8Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // width x height x 4 bytes, RGBA, row-major, no gap

  // An image of that size, every byte zero.
  static Rgba8Image make(std::uint32_t width, std::uint32_t height) {
    return {width, height,
            std::vector<std::uint8_t>(std::uint64_t{width} * std::uint64_t{height} * 4)};
  }

  friend bool operator==(const Rgba8Image&, const Rgba8Image&) = default;
};

}  // namespace ostrel::raster
