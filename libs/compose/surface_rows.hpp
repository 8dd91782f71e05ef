// Reading a surface as straight RGBA row by row without per-row set-up: the default pixel's RGBA
// is computed once (with the CMYK space active when the reader is made), stored tiles decode
// through the raster library's row decoder, absent tiles give the default.
#pragma once

#include <span>
#include <vector>

#include "compose/buffer.hpp"
#include "raster/surface.hpp"

namespace ostrel::compose {

class SurfaceRows {
 public:
  explicit SurfaceRows(const raster::Surface& surface);

  // Pixels [x0, x0 + out.size()) of row y.
  void read_row(std::int32_t x0, std::int32_t y, std::span<Rgba> out);
  // The rectangle into `out`, width x height pixels row-major.
  void read_rect(const Rect& rect, std::span<Rgba> out);

  const Rgba& default_rgba() const { return default_rgba_; }

 private:
  const raster::Surface& surface_;
  Rgba default_rgba_{};
  std::vector<float> scratch_;
};

// A new buffer of `rect` read from the surface.
Buffer surface_to_buffer(const raster::Surface& surface, const Rect& rect);

}  // namespace ostrel::compose
