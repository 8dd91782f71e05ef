// Point-sampled shrinking of rasters.
#include "compose/proxy.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "base/parallel.hpp"

namespace ostrel::compose::proxy {

namespace {

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

std::int64_t ceil_div(std::int64_t a, std::int64_t b) { return -floor_div(-a, b); }

std::int32_t sat(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

raster::Surface downsample(const raster::Surface& surface, std::uint32_t n) {
  if (n <= 1) {
    return surface;
  }
  raster::Surface out = raster::Surface::with_default(surface.format(), surface.default_pixel());
  const geom::Rect c = surface.content_bounds();
  if (c.is_empty()) {
    return out;
  }
  const std::int64_t f = std::min(n, MAX_FACTOR);
  const std::int32_t dx0 = sat(floor_div(c.x0, f));
  const std::int32_t dx1 = sat(ceil_div(c.x1, f));
  const std::int32_t dy0 = sat(floor_div(c.y0, f));
  const std::int32_t dy1 = sat(ceil_div(c.y1, f));
  const std::size_t bpp = surface.format().bytes_per_pixel();
  const auto width = static_cast<std::size_t>(std::int64_t{dx1} - dx0);
  const geom::Rect source_cols{sat(std::int64_t{dx0} * f), 0, sat(std::int64_t{dx1} * f), 1};
  // Destination rows in bands of up to 256, each band written at once.
  for (std::int64_t band = dy0; band < dy1; band += 256) {
    const std::int64_t band_end = std::min<std::int64_t>(dy1, band + 256);
    const auto rows = static_cast<std::size_t>(band_end - band);
    std::vector<std::uint8_t> bytes(rows * width * bpp);
    base::parallel_for(rows, [&](std::size_t r) {
      const std::int32_t y = sat((band + static_cast<std::int64_t>(r)) * f);
      geom::Rect row{source_cols.x0, y, source_cols.x1, sat(std::int64_t{y} + 1)};
      std::vector<std::uint8_t> src = surface.to_interleaved(row);
      const std::size_t src_pixels = src.size() / bpp;
      if (src_pixels == 0) {
        return;
      }
      for (std::size_t x = 0; x < width; ++x) {
        std::size_t at = std::min(x * static_cast<std::size_t>(f), src_pixels - 1);
        std::memcpy(bytes.data() + (r * width + x) * bpp, src.data() + at * bpp, bpp);
      }
    });
    geom::Rect dst{dx0, static_cast<std::int32_t>(band), dx1, static_cast<std::int32_t>(band_end)};
    (void)out.write_interleaved(dst, bytes);
  }
  return out;
}

}  // namespace ostrel::compose::proxy
