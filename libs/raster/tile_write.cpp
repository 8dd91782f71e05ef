// Encoding float windows into tiles.
#include "raster/tile_write.hpp"

#include "raster/kernels.hpp"
#include "raster/tile.hpp"

namespace ostrel::raster {

namespace detail {

void write_tile_unchecked(std::uint8_t* tile, geom::TileCoord c, const geom::Rect& window,
                          const float* data, std::size_t row_pixels, std::size_t channels,
                          color::SampleType type) {
  Rect part = c.rect().intersect(window);
  if (part.is_empty()) {
    return;
  }
  const std::size_t sample_bytes = color::bytes(type);
  const std::size_t count = channels * part.width();
  for (std::int32_t y = part.y0; y < part.y1; ++y) {
    std::size_t src =
        channels * (row_pixels * static_cast<std::size_t>(std::int64_t{y} - window.y0) +
                    static_cast<std::size_t>(std::int64_t{part.x0} - window.x0));
    std::size_t dst = tile_sample(part.x0, y, channels) * sample_bytes;
    encode_run(type, data + src, tile + dst, count);
  }
}

}  // namespace detail

Result<> write_tile(std::span<std::uint8_t> tile, std::int32_t tx, std::int32_t ty,
                    const geom::Rect& window, std::span<const float> data, std::size_t row_pixels,
                    std::size_t channels, color::SampleType type) {
  geom::TileCoord c{tx, ty};
  Rect part = c.rect().intersect(window);
  if (part.is_empty()) {
    return {};
  }
  std::size_t tile_bytes = 0;
  if (__builtin_mul_overflow(TILE_PIXELS * color::bytes(type), channels, &tile_bytes) ||
      tile.size() < tile_bytes) {
    return std::unexpected(Error::length_mismatch("tile too short", tile.size(), tile_bytes));
  }
  // The last sample the window rows of this tile read, plus one.
  const auto last_row = static_cast<std::uint64_t>(std::int64_t{part.y1} - 1 - window.y0);
  const auto row_end = static_cast<std::uint64_t>(std::int64_t{part.x1} - window.x0);
  std::size_t end = 0;
  bool overflow = __builtin_mul_overflow(row_pixels, last_row, &end) ||
                  __builtin_add_overflow(end, row_end, &end) ||
                  __builtin_mul_overflow(end, channels, &end);
  if (overflow || row_end > row_pixels || end > data.size()) {
    return std::unexpected(
        Error::length_mismatch("window data too short", data.size(), overflow ? SIZE_MAX : end));
  }
  detail::write_tile_unchecked(tile.data(), c, window, data.data(), row_pixels, channels, type);
  return {};
}

}  // namespace ostrel::raster
