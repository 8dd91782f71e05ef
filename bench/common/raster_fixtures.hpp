// Surfaces and buffers shared by the raster benchmarks: fully tiled surfaces of distinct,
// non-uniform tiles, and memcpy baselines over pre-touched buffers.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "raster/surface.hpp"

namespace ostrel::bench {

// A side x side surface of `format` whose every tile holds different bytes.
inline raster::Surface noisy_surface(const color::PixelFormat& format, std::int32_t side) {
  raster::Surface s(format);
  const std::size_t bpp = format.bytes_per_pixel();
  std::vector<std::uint8_t> band(bpp * static_cast<std::size_t>(side) * 256);
  std::uint64_t state = 0x9E3779B97F4A7C15ULL;
  for (std::int32_t y = 0; y < side; y += 256) {
    for (auto& b : band) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      b = static_cast<std::uint8_t>(state);
    }
    auto written = s.write_interleaved({0, y, side, y + 256}, band);
    (void)written;
  }
  return s;
}

// Two pre-touched buffers of `bytes` each, for memcpy baselines.
struct CopyBuffers {
  explicit CopyBuffers(std::size_t bytes) : from(bytes, 7), to(bytes, 0) {}
  void copy() { std::memcpy(to.data(), from.data(), from.size()); }
  std::vector<std::uint8_t> from;
  std::vector<std::uint8_t> to;
};

}  // namespace ostrel::bench
