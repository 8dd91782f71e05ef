// Ink buffers, tiling and rounding.
#include "compose/cmyk/ink_buffer.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/parallel.hpp"

namespace ostrel::compose::cmyk {

namespace {

std::int32_t add_sat(std::int32_t a, std::int32_t b) {
  std::int64_t s = std::int64_t{a} + b;
  return s > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                      : static_cast<std::int32_t>(s);
}

}  // namespace

CmykBuffer CmykBuffer::transparent(const Rect& rect) {
  CmykBuffer b;
  b.rect = rect;
  b.pixels.resize(pixel_count(rect), Ink{});
  return b;
}

void place(CmykBuffer& dst, const CmykBuffer& tile) {
  const std::int64_t w = static_cast<std::int64_t>(dst.width());
  const std::size_t t = std::max<std::size_t>(tile.width(), 1);
  const std::size_t rows = tile.pixels.size() / t;
  const auto total = static_cast<std::int64_t>(dst.pixels.size());
  for (std::size_t r = 0; r < rows; ++r) {
    std::int64_t start =
        w * (std::int64_t{tile.rect.y0} + static_cast<std::int64_t>(r) - dst.rect.y0) +
        (std::int64_t{tile.rect.x0} - dst.rect.x0);
    if (start < 0 || start + static_cast<std::int64_t>(t) > total) {
      continue;
    }
    std::copy_n(tile.pixels.begin() + static_cast<std::ptrdiff_t>(r * t), t,
                dst.pixels.begin() + static_cast<std::ptrdiff_t>(start));
  }
}

CmykBuffer render_with(const Rect& rect, std::int32_t tile_side,
                       const std::function<CmykBuffer(const Rect&)>& tile) {
  CmykBuffer out = CmykBuffer::transparent(rect);
  if (rect.is_empty()) {
    return out;
  }
  const std::int32_t s = tile_side < 2 ? 1 : tile_side;
  std::vector<Rect> tiles;
  for (std::int32_t y = rect.y0; y < rect.y1;) {
    std::int32_t y1 = std::min(add_sat(y, s), rect.y1);
    for (std::int32_t x = rect.x0; x < rect.x1;) {
      std::int32_t x1 = std::min(add_sat(x, s), rect.x1);
      tiles.push_back({x, y, x1, y1});
      x = x1;
    }
    y = y1;
  }
  std::vector<CmykBuffer> results(tiles.size());
  base::parallel_for(tiles.size(), [&](std::size_t i) { results[i] = tile(tiles[i]); });
  for (const CmykBuffer& r : results) {
    place(out, r);
  }
  return out;
}

void quantize_inks(std::span<Ink> pixels, float q) {
  for (Ink& p : pixels) {
    for (int k = 0; k < 4; ++k) {
      p[k] = (q - std::floor((1.0f - p[k]) * q + 0.5f)) / q;
    }
    p[4] = std::floor(p[4] * q + 0.5f) / q;
  }
}

}  // namespace ostrel::compose::cmyk
