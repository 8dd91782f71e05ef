// Tiles: 256 x 256 pixels of one surface's format, interleaved row-major, held in shared cells
// with atomic strong and weak counts.
//
// A tile that anyone else can reach is never written in place: `TileRef::make_mut` writes in place
// only when its reference is the one strong reference and no weak reference exists (tested in one
// atomic load, so no weak reference can be upgraded meanwhile); otherwise the bytes go to a new
// tile object. To every other holder a changed tile is therefore a new object, and caches compare
// tiles by identity.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "color/format.hpp"
#include "geom/rect.hpp"
#include "raster/error.hpp"
#include "raster/memory.hpp"

namespace ostrel::raster {

using color::PixelFormat;
using geom::Rect;
using geom::TileCoord;

inline constexpr std::size_t TILE_SIDE = 256;
inline constexpr std::size_t TILE_PIXELS = TILE_SIDE * TILE_SIDE;

// The pixel bytes of one tile; the format lives with the surface that holds it.
class Tile {
 public:
  std::span<const std::uint8_t> bytes() const { return {data_.get(), size_}; }
  std::size_t size() const { return size_; }

  // The local box (x0, y0, x1, y1; maximum exclusive) of the pixels whose bytes differ from
  // `default_pixel`, or nothing when every pixel equals it.
  std::optional<std::array<std::uint16_t, 4>> content_bounds(
      std::span<const std::uint8_t> default_pixel) const;
  // At least one whole pixel of `pixel_bytes` bytes, every one equal to the first.
  bool is_uniform(std::size_t pixel_bytes) const;
  // Every pixel equals `pixel` byte for byte.
  bool is_filled_with(std::span<const std::uint8_t> pixel) const;

  friend bool operator==(const Tile& a, const Tile& b);

 private:
  friend class TileRef;
  Tile(ByteBuffer data, std::size_t size) : data_(std::move(data)), size_(size) {}
  std::uint8_t* mutable_data() { return data_.get(); }

  ByteBuffer data_;
  std::size_t size_ = 0;
};

class WeakTileRef;

// A strong reference to a shared tile (or to nothing).
class TileRef {
 public:
  TileRef() = default;
  TileRef(const TileRef& o) noexcept : cell_(o.cell_) { retain(); }
  TileRef(TileRef&& o) noexcept : cell_(std::exchange(o.cell_, nullptr)) {}
  TileRef& operator=(const TileRef& o) noexcept {
    TileRef(o).swap(*this);
    return *this;
  }
  TileRef& operator=(TileRef&& o) noexcept {
    TileRef(std::move(o)).swap(*this);
    return *this;
  }
  ~TileRef() { release(); }
  void swap(TileRef& o) noexcept { std::swap(cell_, o.cell_); }

  // A new tile owning `bytes` (of `size` bytes).
  static TileRef adopt(ByteBuffer bytes, std::size_t size);
  // A tile of `format` whose every pixel is `pixel` (bytes_per_pixel bytes): an all-zero pixel
  // takes zero-filled memory and writes nothing, any other is one prepared row copied 256 times.
  static TileRef filled(const PixelFormat& format, std::span<const std::uint8_t> pixel);
  // The same, or TooLarge / OutOfMemory.
  static Result<TileRef> try_filled(const PixelFormat& format, std::span<const std::uint8_t> pixel);

  explicit operator bool() const { return cell_ != nullptr; }
  const Tile& operator*() const { return cell_->tile; }
  const Tile* operator->() const { return &cell_->tile; }
  const Tile* get() const { return cell_ ? &cell_->tile : nullptr; }
  // The address of the tile object: equal identities mean the same object.
  std::uintptr_t identity() const { return reinterpret_cast<std::uintptr_t>(cell_); }
  friend bool same_tile(const TileRef& a, const TileRef& b) { return a.cell_ == b.cell_; }

  // One strong reference (this one) and no weak reference.
  bool is_unique() const;
  // A snapshot of the number of strong references (for planning; may change at once).
  std::uint32_t strong_count() const {
    return cell_ ? static_cast<std::uint32_t>(cell_->counts.load(std::memory_order_acquire)) : 0;
  }
  // A copy of the bytes in a new tile object.
  TileRef clone() const;
  Result<TileRef> try_clone() const;

  // Makes this reference private and returns its bytes for writing: in place when unique; when
  // only weak references share it, the bytes move (uncopied) into a new tile object and the weak
  // references no longer reach a live tile; otherwise the bytes are copied into a new tile object
  // and the other holders keep the old one.
  std::span<std::uint8_t> make_mut();
  // The same; a failed copy returns OutOfMemory with the tile's byte length and leaves this
  // reference as it was.
  Result<std::span<std::uint8_t>> try_make_mut();
  // Writable bytes of a reference already made unique (by `make_mut` or by creating it).
  std::span<std::uint8_t> unique_bytes() { return {cell_->tile.mutable_data(), cell_->tile.size_}; }

  WeakTileRef downgrade() const;

 private:
  friend class WeakTileRef;
  struct Cell {
    // Low half: strong references; high half: weak references plus one held jointly by all
    // strong references, so uniqueness is a single comparison with STRONG_ONE | WEAK_ONE.
    std::atomic<std::uint64_t> counts;
    Tile tile;
  };
  static constexpr std::uint64_t STRONG_ONE = 1;
  static constexpr std::uint64_t WEAK_ONE = std::uint64_t{1} << 32;

  explicit TileRef(Cell* cell) : cell_(cell) {}
  void retain() const {
    if (cell_) {
      cell_->counts.fetch_add(STRONG_ONE, std::memory_order_relaxed);
    }
  }
  void release() noexcept;
  static void release_weak(Cell* cell) noexcept;
  // Moves the bytes of a tile referenced only by this strong reference and weak ones into a new
  // cell, provided no weak reference was upgraded meanwhile.
  bool steal_from_weak();

  Cell* cell_ = nullptr;
};

// A weak reference: keeps the cell, not the pixels; `lock` gives a strong reference while any
// strong reference lives.
class WeakTileRef {
 public:
  WeakTileRef() = default;
  WeakTileRef(const WeakTileRef& o) noexcept;
  WeakTileRef(WeakTileRef&& o) noexcept : cell_(std::exchange(o.cell_, nullptr)) {}
  WeakTileRef& operator=(WeakTileRef o) noexcept {
    std::swap(cell_, o.cell_);
    return *this;
  }
  ~WeakTileRef();

  TileRef lock() const;
  bool expired() const;
  std::uintptr_t identity() const { return reinterpret_cast<std::uintptr_t>(cell_); }

 private:
  friend class TileRef;
  explicit WeakTileRef(TileRef::Cell* cell) : cell_(cell) {}
  TileRef::Cell* cell_ = nullptr;
};

// Two tiles are equal when they are the same object or hold equal bytes.
bool tiles_equal(const TileRef& a, const TileRef& b);

}  // namespace ostrel::raster
