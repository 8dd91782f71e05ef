// `CmykBuffer`: the working image of ink compositing, five f32 per pixel (cyan, magenta, yellow,
// black from 0, no ink, to 1, full ink, then a straight alpha), row-major; the transparent pixel
// is all zeros. With it: rounding inks to an integer depth, and rendering a rectangle as a grid of
// tiles on the worker pool.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "compose/buffer.hpp"

namespace ostrel::compose::cmyk {

using Ink = std::array<float, 5>;
using InkPixels = std::vector<Ink, UninitAllocator<Ink>>;

struct CmykBuffer {
  InkPixels pixels;
  Rect rect;

  static CmykBuffer transparent(const Rect& rect);

  std::size_t width() const { return rect.width(); }
  std::size_t height() const { return rect.height(); }

  friend bool operator==(const CmykBuffer& a, const CmykBuffer& b) {
    return a.rect == b.rect && a.pixels == b.pixels;
  }
};

// Copies a tile into a larger buffer at the tile's position; rows that would land outside the
// destination are skipped.
void place(CmykBuffer& dst, const CmykBuffer& tile);

// The rectangle cut into tile_side squares from its own origin (1 when tile_side is below 2),
// listed row by row; `tile` renders each on the worker pool and the results are placed in order.
CmykBuffer render_with(const Rect& rect, std::int32_t tile_side,
                       const std::function<CmykBuffer(const Rect&)>& tile);

// Every pixel, whatever its alpha: each ink's light value 1 - ink rounded half up to a multiple
// of 1/q, and the alpha rounded likewise.
void quantize_inks(std::span<Ink> pixels, float q);

}  // namespace ostrel::compose::cmyk
