// The sparse tiled image plane: one pixel format, a default pixel that every absent tile holds,
// and an ordered table of shared copy-on-write tiles keyed by tile coordinate (column first, then
// row). Layers, masks, channels, selections, render targets and previews are all surfaces.
//
// A surface has no lock: reads may run on many threads at once, writes need exclusive access.
// Copying a surface shares its tile table (one atomic increment, no pixel copied); the first write
// to either copy gives that copy its own table, and a tile that anyone else can reach is copied
// before it is written, so other holders never see a change in place.
//
// Parallel work follows one pattern: `take_tiles` hands the tiles of a rectangle out as a list of
// (coordinate, tile) pairs, each pair is edited by its own job on the worker pool (calling
// `TileRef::make_mut` before writing), and `put_tiles` stores the list back.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "color/format.hpp"
#include "geom/rect.hpp"
#include "raster/error.hpp"
#include "raster/tile.hpp"

namespace ostrel::raster {

struct TileEntry {
  TileCoord coord;
  TileRef tile;
};

using TilePairs = std::vector<TileEntry>;

// The bytes of one pixel (at most five samples of four bytes).
class PixelBytes {
 public:
  static constexpr std::size_t CAPACITY = 20;
  PixelBytes() = default;
  explicit PixelBytes(std::size_t size) : size_(static_cast<std::uint8_t>(size)) {}
  std::span<const std::uint8_t> view() const { return {bytes_.data(), size_}; }
  std::span<std::uint8_t> view() { return {bytes_.data(), size_}; }
  std::size_t size() const { return size_; }
  bool all_zero() const;
  friend bool operator==(const PixelBytes& a, const PixelBytes& b);

 private:
  std::array<std::uint8_t, CAPACITY> bytes_{};
  std::uint8_t size_ = 0;
};

// Encodes the first min(channels, values) samples of a pixel of `format`; the others stay zero.
PixelBytes encode_values(const PixelFormat& format, std::span<const float> values);

// A caller-kept pool of solid tiles keyed by byte length and pixel bytes, so that surfaces passed
// to `share_uniform_tiles` with one pool keep a single copy of each solid tile.
struct PixelKeyHash {
  std::size_t operator()(const std::vector<std::uint8_t>& bytes) const noexcept;
};
using UniformTilePool =
    std::unordered_map<std::size_t,
                       std::unordered_map<std::vector<std::uint8_t>, TileRef, PixelKeyHash>>;

class UniformTiles;

namespace detail {
struct TileTable;
}

class Surface {
 public:
  // No tiles; a default pixel of zero bytes.
  explicit Surface(const PixelFormat& format);
  // No tiles; the default pixel built from the values (missing channels zero, extra ignored).
  static Surface with_default(const PixelFormat& format, std::span<const float> values);

  Surface(const Surface& other) noexcept;
  Surface(Surface&& other) noexcept;
  Surface& operator=(const Surface& other) noexcept;
  Surface& operator=(Surface&& other) noexcept;
  ~Surface();

  const PixelFormat& format() const { return format_; }
  std::size_t channels() const { return format_.channels(); }
  std::span<const std::uint8_t> default_bytes() const { return default_.view(); }
  // The default pixel's samples as normalised floats.
  std::vector<float> default_pixel() const;
  Result<TileRef> try_default_tile() const;
  // A new tile, stored nowhere, whose every pixel is built from the values.
  TileRef solid_tile(std::span<const float> values) const;

  // ---- tiles ----
  // The stored tile at `c`, or null.
  const TileRef* tile(TileCoord c) const;
  // The tile at `c` for writing, created from the default pixel or made private first. The bytes
  // stay valid until the surface is next changed.
  std::span<std::uint8_t> tile_mut(TileCoord c);
  // The same; on failure the surface holds exactly the tiles it held before.
  Result<std::span<std::uint8_t>> try_tile_mut(TileCoord c);
  // All stored tiles in table order (column first, then row).
  std::span<const TileEntry> tiles() const;
  std::size_t tile_count() const;
  // The union of the rectangles of all stored tiles; (0, 0, 0, 0) without tiles.
  Rect tile_bounds() const;
  // Whether a tile is stored at any coordinate the rectangle touches.
  bool has_tiles_in(const Rect& r) const;
  // The exact bounding box of the pixels whose bytes differ from the default pixel.
  Rect content_bounds() const;
  // Drops every stored tile whose every pixel equals the default pixel.
  void prune();

  // ---- single pixels ----
  std::vector<float> pixel(std::int32_t x, std::int32_t y) const;
  // Writes the first min(channels, out.size()) samples; further entries are left alone.
  void read_pixel(std::int32_t x, std::int32_t y, std::span<float> out) const;
  // Makes the pixel's tile present and private (even for no values), then writes the first
  // min(channels, values.size()) samples.
  void write_pixel(std::int32_t x, std::int32_t y, std::span<const float> values);

  // ---- regions (normalised float samples, interleaved, row-major) ----
  std::vector<float> read_region(const Rect& r) const;
  Result<std::vector<float>> try_read_region(const Rect& r) const;
  // Resizes `out` to the region's sample count and fills all of it.
  void read_region_into(const Rect& r, std::vector<float>& out) const;
  // Fills `out` row span by row span; a span that does not fit in `out` is skipped.
  void read_samples_into(const Rect& r, std::span<float> out) const;
  // Encodes the data into the region's tiles (created or made private first). A data length
  // other than channels x width x height is a LengthMismatch and changes nothing.
  Result<> write_region(const Rect& r, std::span<const float> data);
  // The same, reserving memory fallibly; every tile is prepared before the first byte is written,
  // so a failure leaves the surface exactly as it was.
  Result<> try_write_region(const Rect& r, std::span<const float> data);
  // The same result, through take_tiles, one worker-pool job per tile, put_tiles.
  Result<> write_region_par(const Rect& r, std::span<const float> data);

  // ---- interleaved bytes (the surface's own pixel bytes, row-major) ----
  std::vector<std::uint8_t> to_interleaved(const Rect& r) const;
  // A data length other than bytes_per_pixel x width x height is a LengthMismatch.
  Result<> write_interleaved(const Rect& r, std::span<const std::uint8_t> data);
  static Result<Surface> from_interleaved(const PixelFormat& format, const Rect& r,
                                          std::span<const std::uint8_t> data);
  // Channel `channel` of pixels (x0 + k step, y) into out[k]; a step below 1 counts as 1;
  // positions past 2^31 - 1 read the default. A channel past the last is OutOfRange.
  Result<> sample_row_strided(std::int32_t y, std::int32_t x0, std::int32_t step,
                              std::size_t channel, std::span<float> out) const;
  // Fills the region with one pixel (the first `channels` values; fewer is a LengthMismatch).
  // Fully covered tiles all share one solid tile.
  Result<> fill_rect(const Rect& r, std::span<const float> values);

  // ---- bulk tile operations ----
  // A new surface holding this one's pixels moved by (dx, dy), limited to `clip` (which must hold
  // every pixel that differs from the default). Whole-tile offsets move tiles; others rebuild the
  // destination tiles on the worker pool, sharing solid and identical tiles.
  Surface translated(std::int32_t dx, std::int32_t dy, const Rect& clip) const;
  // Removes and returns the tiles of `r` in the order of `Rect::tiles`; absent coordinates share
  // one tile of the default pixel.
  TilePairs take_tiles(const Rect& r);
  // The same; every failure happens before the first removal.
  Result<TilePairs> try_take_tiles(const Rect& r);
  // Stores each pair in order (a later pair for the same coordinate wins).
  void put_tiles(TilePairs pairs);
  void put_tiles(TileEntry pair);
  void put_tiles(std::vector<std::optional<TileEntry>> pairs);
  void put_tiles(std::vector<TilePairs> lists);
  // Replaces every uniform tile by the pool's tile for its pixel; returns the bytes replaced.
  std::size_t share_uniform_tiles(UniformTilePool& pool);

  // ---- format conversion and RGBA readers ----
  Surface convert(const PixelFormat& target) const;
  Result<Surface> try_convert(const PixelFormat& target) const;
  // Straight RGBA of the region, row-major; `out` must hold width x height elements.
  Result<> read_rgba_into(const Rect& r, std::span<std::array<float, 4>> out) const;
  Result<> read_rgba8_into(const Rect& r, std::span<std::array<std::uint8_t, 4>> out) const;
  std::array<float, 4> rgba(std::int32_t x, std::int32_t y) const;

  friend bool operator==(const Surface& a, const Surface& b);

 private:
  friend class UniformTiles;
  Surface(const PixelFormat& format, const PixelBytes& default_pixel);
  // The table's entries for writing: a table shared with a copy is cloned first.
  std::vector<TileEntry>& own_entries();
  // Replaces the tile table by `entries` (sorted, unique coordinates).
  void set_entries(std::vector<TileEntry> entries);
  // The writable bytes of every tile of `r`, in `Rect::tiles` order, each present and private.
  // With `fallible`, all memory is reserved before anything changes.
  Result<std::vector<std::uint8_t*>> prepare_region(const Rect& r, bool fallible);

  PixelFormat format_;
  PixelBytes default_;
  detail::TileTable* table_ = nullptr;
};

// The index of solid source tiles of one translation: for every tile object examined, whether it
// is uniform and, if so, which representative holds its pixel.
class UniformTiles {
 public:
  // Examines the stored tiles of `surface` whose rectangles meet `clip`, once per tile object.
  UniformTiles(const Surface& surface, const Rect& clip);
  // The representative standing for every tile of `r` when all of them are stored, uniform and of
  // one pixel; null otherwise.
  const TileRef* window(const Surface& surface, const Rect& r) const;

 private:
  std::unordered_map<std::uintptr_t, std::optional<std::size_t>> by_tile_;
  std::vector<TileRef> representatives_;
};

}  // namespace ostrel::raster
