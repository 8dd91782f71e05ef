// Writing a window of float samples into one tile: the inner step of every region write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "color/format.hpp"
#include "geom/rect.hpp"
#include "raster/error.hpp"

namespace ostrel::raster {

// Stores the part of `window` that lies in tile (tx, ty) into the tile's bytes. `data` holds the
// window's samples, `row_pixels` per row, `channels` per pixel; each float becomes one sample of
// `type` (integer types clamp and round, floats are stored unchanged). Bytes outside the window
// keep their values. A tile shorter than 65536 pixels, or data that misses a row the tile needs,
// is a LengthMismatch and nothing is written.
Result<> write_tile(std::span<std::uint8_t> tile, std::int32_t tx, std::int32_t ty,
                    const geom::Rect& window, std::span<const float> data, std::size_t row_pixels,
                    std::size_t channels, color::SampleType type);

namespace detail {
// The same without the checks, for callers that sized everything themselves.
void write_tile_unchecked(std::uint8_t* tile, geom::TileCoord c, const geom::Rect& window,
                          const float* data, std::size_t row_pixels, std::size_t channels,
                          color::SampleType type);
}  // namespace detail

}  // namespace ostrel::raster
