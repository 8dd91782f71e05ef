// Small surfaces built by the raster tests themselves.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/surface.hpp"

namespace raster_test {

using ostrel::color::ColorMode;
using ostrel::color::PixelFormat;
using ostrel::color::SampleType;

inline const PixelFormat RGBA8{ColorMode::Rgb, SampleType::U8, true};
inline const PixelFormat RGB8{ColorMode::Rgb, SampleType::U8, false};
inline const PixelFormat GRAY8{ColorMode::Grayscale, SampleType::U8, false};
inline const PixelFormat GRAYA8{ColorMode::Grayscale, SampleType::U8, true};
inline const PixelFormat RGBA16{ColorMode::Rgb, SampleType::U16, true};
inline const PixelFormat RGBAF{ColorMode::Rgb, SampleType::F32, true};

// A deterministic byte for pixel (x, y), channel c, never equal to 0 for c == 0.
inline std::uint8_t pattern(std::int32_t x, std::int32_t y, std::size_t c) {
  auto h = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u ^
           static_cast<std::uint32_t>(c) * 83492791u;
  h ^= h >> 13;
  return static_cast<std::uint8_t>(c == 0 ? (h % 255) + 1 : h);
}

// A surface of `format` (8-bit) whose pixels inside `r` follow `pattern`.
inline ostrel::raster::Surface patterned(const PixelFormat& format, const ostrel::geom::Rect& r) {
  std::size_t bpp = format.bytes_per_pixel();
  std::vector<std::uint8_t> bytes(bpp * r.width() * r.height());
  std::size_t i = 0;
  for (std::int32_t y = r.y0; y < r.y1; ++y) {
    for (std::int32_t x = r.x0; x < r.x1; ++x) {
      for (std::size_t c = 0; c < bpp; ++c) {
        bytes[i++] = pattern(x, y, c);
      }
    }
  }
  return ostrel::raster::Surface::from_interleaved(format, r, bytes).value();
}

// The identities of a surface's tiles, in table order.
inline std::vector<std::uintptr_t> identities(const ostrel::raster::Surface& s) {
  std::vector<std::uintptr_t> out;
  for (const auto& e : s.tiles()) {
    out.push_back(e.tile.identity());
  }
  return out;
}

}  // namespace raster_test
