// Shared tile cells: reference counting, copy-on-write, filling and the per-tile scans.
#include "raster/tile.hpp"

#include <algorithm>
#include <cstring>

namespace ostrel::raster {

namespace {

constexpr std::uint64_t STRONG_MASK = 0xffffffffu;

// Fills `data` (65536 pixels) with `pixel`: one row built pixel by pixel, then copied.
void fill_pixels(std::uint8_t* data, std::span<const std::uint8_t> pixel) {
  std::size_t bpp = pixel.size();
  std::size_t row = bpp * TILE_SIDE;
  for (std::size_t x = 0; x < TILE_SIDE; ++x) {
    std::memcpy(data + x * bpp, pixel.data(), bpp);
  }
  for (std::size_t y = 1; y < TILE_SIDE; ++y) {
    std::memcpy(data + y * row, data, row);
  }
}

bool all_zero(std::span<const std::uint8_t> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

}  // namespace

bool operator==(const Tile& a, const Tile& b) {
  return a.size_ == b.size_ && (a.data_ == b.data_ || a.size_ == 0 ||
                                std::memcmp(a.data_.get(), b.data_.get(), a.size_) == 0);
}

bool Tile::is_uniform(std::size_t pixel_bytes) const {
  if (pixel_bytes == 0 || size_ < pixel_bytes) {
    return false;
  }
  // Equal to itself shifted by one pixel: every pixel equals the one before it.
  return std::memcmp(data_.get() + pixel_bytes, data_.get(), size_ - pixel_bytes) == 0;
}

bool Tile::is_filled_with(std::span<const std::uint8_t> pixel) const {
  return !pixel.empty() && size_ >= pixel.size() &&
         std::memcmp(data_.get(), pixel.data(), pixel.size()) == 0 && is_uniform(pixel.size());
}

std::optional<std::array<std::uint16_t, 4>> Tile::content_bounds(
    std::span<const std::uint8_t> default_pixel) const {
  const std::size_t bpp = default_pixel.size();
  if (bpp == 0 || size_ != bpp * TILE_PIXELS) {
    return std::nullopt;
  }
  const std::size_t row_bytes = bpp * TILE_SIDE;
  // One prepared row of default pixels; 256 pixels of at most 32 bytes.
  std::array<std::uint8_t, 32 * TILE_SIDE> default_row;
  for (std::size_t x = 0; x < TILE_SIDE; ++x) {
    std::memcpy(default_row.data() + x * bpp, default_pixel.data(), bpp);
  }
  constexpr std::size_t BLOCK = 64;  // row_bytes is always a multiple of 64
  std::size_t x0 = TILE_SIDE;
  std::size_t y0 = TILE_SIDE;
  std::size_t x1 = 0;
  std::size_t y1 = 0;
  const std::uint8_t* base = data_.get();
  for (std::size_t ly = 0; ly < TILE_SIDE; ++ly) {
    const std::uint8_t* row = base + ly * row_bytes;
    if (std::memcmp(row, default_row.data(), row_bytes) == 0) {
      continue;
    }
    std::size_t first = 0;
    while (std::memcmp(row + first, default_row.data() + first, BLOCK) == 0) {
      first += BLOCK;
    }
    while (row[first] == default_row[first]) {
      ++first;
    }
    std::size_t last = row_bytes - BLOCK;
    while (std::memcmp(row + last, default_row.data() + last, BLOCK) == 0) {
      last -= BLOCK;
    }
    last += BLOCK - 1;
    while (row[last] == default_row[last]) {
      --last;
    }
    x0 = std::min(x0, first / bpp);
    x1 = std::max(x1, last / bpp + 1);
    y0 = std::min(y0, ly);
    y1 = ly + 1;
  }
  if (y1 == 0) {
    return std::nullopt;
  }
  return std::array<std::uint16_t, 4>{
      static_cast<std::uint16_t>(x0), static_cast<std::uint16_t>(y0),
      static_cast<std::uint16_t>(x1), static_cast<std::uint16_t>(y1)};
}

TileRef TileRef::adopt(ByteBuffer bytes, std::size_t size) {
  return TileRef(new Cell{STRONG_ONE | WEAK_ONE, Tile(std::move(bytes), size)});
}

TileRef TileRef::filled(const PixelFormat& format, std::span<const std::uint8_t> pixel) {
  std::size_t n = format.bytes_per_pixel() * TILE_PIXELS;
  if (all_zero(pixel)) {
    return adopt(allocate_bytes(n, Fill::Zero), n);
  }
  ByteBuffer data = allocate_bytes(n, Fill::Uninitialised);
  fill_pixels(data.get(), pixel);
  return adopt(std::move(data), n);
}

Result<TileRef> TileRef::try_filled(const PixelFormat& format,
                                    std::span<const std::uint8_t> pixel) {
  std::size_t n = 0;
  if (__builtin_mul_overflow(format.bytes_per_pixel(), TILE_PIXELS, &n)) {
    return std::unexpected(Error::too_large());
  }
  bool zero = all_zero(pixel);
  auto data = try_allocate_bytes(n, zero ? Fill::Zero : Fill::Uninitialised);
  if (!data) {
    return std::unexpected(data.error());
  }
  if (!zero) {
    fill_pixels(data->get(), pixel);
  }
  return adopt(std::move(*data), n);
}

bool TileRef::is_unique() const {
  return cell_ && cell_->counts.load(std::memory_order_acquire) == (STRONG_ONE | WEAK_ONE);
}

TileRef TileRef::clone() const {
  std::size_t n = cell_->tile.size_;
  ByteBuffer data = allocate_bytes(n, Fill::Uninitialised);
  std::memcpy(data.get(), cell_->tile.data_.get(), n);
  return adopt(std::move(data), n);
}

Result<TileRef> TileRef::try_clone() const {
  std::size_t n = cell_->tile.size_;
  auto data = try_allocate_bytes(n, Fill::Uninitialised);
  if (!data) {
    return std::unexpected(data.error());
  }
  std::memcpy(data->get(), cell_->tile.data_.get(), n);
  return adopt(std::move(*data), n);
}

bool TileRef::steal_from_weak() {
  std::uint64_t counts = cell_->counts.load(std::memory_order_relaxed);
  do {
    if ((counts & STRONG_MASK) != 1) {
      return false;
    }
  } while (!cell_->counts.compare_exchange_weak(
      counts, counts - STRONG_ONE, std::memory_order_acq_rel, std::memory_order_relaxed));
  // The tile has expired for every weak reference; its bytes are ours alone.
  Cell* old = std::exchange(cell_, nullptr);
  std::size_t size = old->tile.size_;
  cell_ = new Cell{STRONG_ONE | WEAK_ONE, Tile(std::move(old->tile.data_), size)};
  release_weak(old);
  return true;
}

std::span<std::uint8_t> TileRef::make_mut() {
  if (!is_unique() && !steal_from_weak()) {
    *this = clone();
  }
  return unique_bytes();
}

Result<std::span<std::uint8_t>> TileRef::try_make_mut() {
  if (!is_unique() && !steal_from_weak()) {
    auto copy = try_clone();
    if (!copy) {
      return std::unexpected(copy.error());
    }
    *this = std::move(*copy);
  }
  return unique_bytes();
}

void TileRef::release() noexcept {
  if (!cell_) {
    return;
  }
  std::uint64_t before = cell_->counts.fetch_sub(STRONG_ONE, std::memory_order_acq_rel);
  if ((before & STRONG_MASK) == 1) {
    cell_->tile.data_.reset();
    release_weak(cell_);
  }
  cell_ = nullptr;
}

void TileRef::release_weak(Cell* cell) noexcept {
  if (cell->counts.fetch_sub(WEAK_ONE, std::memory_order_acq_rel) == WEAK_ONE) {
    delete cell;
  }
}

WeakTileRef TileRef::downgrade() const {
  if (!cell_) {
    return {};
  }
  cell_->counts.fetch_add(WEAK_ONE, std::memory_order_relaxed);
  return WeakTileRef(cell_);
}

WeakTileRef::WeakTileRef(const WeakTileRef& o) noexcept : cell_(o.cell_) {
  if (cell_) {
    cell_->counts.fetch_add(TileRef::WEAK_ONE, std::memory_order_relaxed);
  }
}

WeakTileRef::~WeakTileRef() {
  if (cell_) {
    TileRef::release_weak(cell_);
  }
}

TileRef WeakTileRef::lock() const {
  if (!cell_) {
    return {};
  }
  std::uint64_t counts = cell_->counts.load(std::memory_order_relaxed);
  while ((counts & STRONG_MASK) != 0) {
    if (cell_->counts.compare_exchange_weak(counts, counts + TileRef::STRONG_ONE,
                                            std::memory_order_acq_rel, std::memory_order_relaxed)) {
      return TileRef(cell_);
    }
  }
  return {};
}

bool WeakTileRef::expired() const {
  return !cell_ || (cell_->counts.load(std::memory_order_acquire) & STRONG_MASK) == 0;
}

bool tiles_equal(const TileRef& a, const TileRef& b) {
  if (same_tile(a, b)) {
    return true;
  }
  if (!a || !b) {
    return false;
  }
  return *a == *b;
}

}  // namespace ostrel::raster
