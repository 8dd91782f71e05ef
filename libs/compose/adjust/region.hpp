// The pixels an adjustment works on: straight RGBA f32 pixels, row-major over a rectangle, as the
// compositor's working buffer holds them. Any buffer type with `pixels` (contiguous RGBA
// quadruples) and `rect` can be passed where the entry points take a buffer.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>

#include "geom/rect.hpp"

namespace ostrel::compose::adjust {

using Rgba = std::array<float, 4>;
using Rgb = std::array<float, 3>;

struct PixelRegion {
  std::span<Rgba> pixels;
  geom::Rect rect;

  // The row width used for pixel positions: the rectangle's width, at least 1.
  std::size_t row_width() const { return rect.width() > 0 ? rect.width() : 1; }
  // The document position of pixel i.
  std::int32_t x_of(std::size_t i) const {
    return static_cast<std::int32_t>(rect.x0 + static_cast<std::int64_t>(i % row_width()));
  }
  std::int32_t y_of(std::size_t i) const {
    return static_cast<std::int32_t>(rect.y0 + static_cast<std::int64_t>(i / row_width()));
  }
};

template <class B>
concept RgbaBuffer = requires(B& b) {
  {std::span<Rgba>(b.pixels)};
  { b.rect } -> std::convertible_to<geom::Rect>;
};

template <RgbaBuffer B>
PixelRegion region_of(B& buffer) {
  return {std::span<Rgba>(buffer.pixels), buffer.rect};
}

// A pixel the adjustments change: alpha above 0, or a NaN alpha.
inline bool adjusts(const Rgba& p) { return !(p[3] <= 0.0f); }

}  // namespace ostrel::compose::adjust
