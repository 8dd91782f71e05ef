// Row reads of surfaces as RGBA.
#include "compose/surface_rows.hpp"

#include <algorithm>

#include "raster/codec.hpp"

namespace ostrel::compose {

SurfaceRows::SurfaceRows(const raster::Surface& surface) : surface_(surface) {
  default_rgba_ = raster::to_rgba(surface.format(), surface.default_pixel());
}

void SurfaceRows::read_row(std::int32_t x0, std::int32_t y, std::span<Rgba> out) {
  const std::size_t channels = surface_.channels();
  std::int64_t x = x0;
  const std::int64_t end = std::int64_t{x0} + static_cast<std::int64_t>(out.size());
  std::size_t at = 0;
  while (x < end) {
    const auto xi = static_cast<std::int32_t>(x);
    const geom::TileCoord c = geom::TileCoord::containing(xi, y);
    const std::int64_t tile_end = (std::int64_t{c.x} + 1) * geom::TILE_SIZE;
    const auto n = static_cast<std::size_t>(std::min(end, tile_end) - x);
    std::span<Rgba> part = out.subspan(at, n);
    if (const raster::TileRef* t = surface_.tile(c)) {
      const std::size_t first = channels * ((static_cast<std::size_t>(y & 255) << 8) +
                                            static_cast<std::size_t>(xi & 255));
      raster::decode_tile_row_rgba(surface_.format(), (*t)->bytes(), first, part, scratch_);
    } else {
      std::fill(part.begin(), part.end(), default_rgba_);
    }
    at += n;
    x += static_cast<std::int64_t>(n);
  }
}

void SurfaceRows::read_rect(const Rect& rect, std::span<Rgba> out) {
  const std::size_t w = rect.width();
  for (std::int64_t y = rect.y0; y < rect.y1; ++y) {
    read_row(rect.x0, static_cast<std::int32_t>(y),
             out.subspan(static_cast<std::size_t>(y - rect.y0) * w, w));
  }
}

Buffer surface_to_buffer(const raster::Surface& surface, const Rect& rect) {
  Buffer b = Buffer::uninitialised(rect);
  SurfaceRows(surface).read_rect(rect, b.pixels);
  return b;
}

}  // namespace ostrel::compose
