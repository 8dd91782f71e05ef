// Surfaces: construction, the shared tile table, tile access with copy-on-write, single pixels,
// tile and content bounds, pruning and equality.
#include "raster/surface.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

#include "base/parallel.hpp"
#include "color/sample.hpp"
#include "raster/table.hpp"

namespace ostrel::raster {

namespace detail {

void merge_entries(std::vector<TileEntry>& entries, std::vector<TileEntry> added) {
  if (added.empty()) {
    return;
  }
  // Keep the last of equal coordinates: stable sort, then take each run's final entry.
  std::stable_sort(added.begin(), added.end(),
                   [](const TileEntry& a, const TileEntry& b) { return a.coord < b.coord; });
  std::vector<TileEntry> unique;
  unique.reserve(added.size());
  for (std::size_t i = 0; i < added.size(); ++i) {
    if (i + 1 < added.size() && added[i + 1].coord == added[i].coord) {
      continue;
    }
    unique.push_back(std::move(added[i]));
  }
  if (entries.empty()) {
    entries = std::move(unique);
    return;
  }
  std::vector<TileEntry> merged;
  merged.reserve(entries.size() + unique.size());
  auto a = entries.begin();
  auto b = unique.begin();
  while (a != entries.end() || b != unique.end()) {
    if (b == unique.end() || (a != entries.end() && a->coord < b->coord)) {
      merged.push_back(std::move(*a++));
    } else {
      if (a != entries.end() && a->coord == b->coord) {
        ++a;  // replaced
      }
      merged.push_back(std::move(*b++));
    }
  }
  entries = std::move(merged);
}

namespace {
void release_table(TileTable* table) {
  if (table && table->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    delete table;
  }
}
}  // namespace

}  // namespace detail

using detail::TileTable;

bool PixelBytes::all_zero() const {
  return std::all_of(bytes_.begin(), bytes_.begin() + size_, [](std::uint8_t b) { return b == 0; });
}

bool operator==(const PixelBytes& a, const PixelBytes& b) {
  return a.size_ == b.size_ && std::memcmp(a.bytes_.data(), b.bytes_.data(), a.size_) == 0;
}

PixelBytes encode_values(const PixelFormat& format, std::span<const float> values) {
  PixelBytes pixel(format.bytes_per_pixel());
  std::size_t n = std::min(format.channels(), values.size());
  for (std::size_t i = 0; i < n; ++i) {
    color::write_sample(pixel.view(), format.sample, i, values[i]);
  }
  return pixel;
}

std::size_t PixelKeyHash::operator()(const std::vector<std::uint8_t>& bytes) const noexcept {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (std::uint8_t b : bytes) {
    h = (h ^ b) * 0x100000001b3ULL;
  }
  return static_cast<std::size_t>(h);
}

Surface::Surface(const PixelFormat& format) : format_(format), default_(format.bytes_per_pixel()) {}

Surface::Surface(const PixelFormat& format, const PixelBytes& default_pixel)
    : format_(format), default_(default_pixel) {}

Surface Surface::with_default(const PixelFormat& format, std::span<const float> values) {
  return Surface(format, encode_values(format, values));
}

Surface::Surface(const Surface& other) noexcept
    : format_(other.format_), default_(other.default_), table_(other.table_) {
  if (table_) {
    table_->refs.fetch_add(1, std::memory_order_relaxed);
  }
}

Surface::Surface(Surface&& other) noexcept
    : format_(other.format_),
      default_(other.default_),
      table_(std::exchange(other.table_, nullptr)) {}

Surface& Surface::operator=(const Surface& other) noexcept {
  if (this != &other) {
    Surface copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Surface& Surface::operator=(Surface&& other) noexcept {
  if (this != &other) {
    detail::release_table(table_);
    format_ = other.format_;
    default_ = other.default_;
    table_ = std::exchange(other.table_, nullptr);
  }
  return *this;
}

Surface::~Surface() { detail::release_table(table_); }

std::vector<TileEntry>& Surface::own_entries() {
  if (!table_) {
    table_ = new TileTable;
  } else if (table_->refs.load(std::memory_order_acquire) != 1) {
    auto* copy = new TileTable;
    copy->entries = table_->entries;
    detail::release_table(std::exchange(table_, copy));
  }
  return table_->entries;
}

void Surface::set_entries(std::vector<TileEntry> entries) {
  if (table_ && table_->refs.load(std::memory_order_acquire) == 1) {
    table_->entries = std::move(entries);
    return;
  }
  auto* fresh = new TileTable;
  fresh->entries = std::move(entries);
  detail::release_table(std::exchange(table_, fresh));
}

std::vector<float> Surface::default_pixel() const {
  std::vector<float> out(channels());
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = color::read_sample(default_.view(), format_.sample, i);
  }
  return out;
}

Result<TileRef> Surface::try_default_tile() const {
  return TileRef::try_filled(format_, default_.view());
}

TileRef Surface::solid_tile(std::span<const float> values) const {
  return TileRef::filled(format_, encode_values(format_, values).view());
}

std::span<const TileEntry> Surface::tiles() const {
  if (!table_) {
    return {};
  }
  return table_->entries;
}

std::size_t Surface::tile_count() const { return tiles().size(); }

const TileRef* Surface::tile(TileCoord c) const {
  const TileEntry* e = detail::find_entry(tiles(), c);
  return e ? &e->tile : nullptr;
}

std::span<std::uint8_t> Surface::tile_mut(TileCoord c) {
  auto& entries = own_entries();
  auto it = std::lower_bound(entries.begin(), entries.end(), c, detail::entry_before);
  if (it == entries.end() || it->coord != c) {
    it = entries.insert(it, TileEntry{c, TileRef::filled(format_, default_.view())});
    return it->tile.unique_bytes();
  }
  return it->tile.make_mut();
}

Result<std::span<std::uint8_t>> Surface::try_tile_mut(TileCoord c) {
  const TileEntry* present = detail::find_entry(tiles(), c);
  if (!present) {
    auto fresh = TileRef::try_filled(format_, default_.view());
    if (!fresh) {
      return std::unexpected(fresh.error());
    }
    auto& entries = own_entries();
    auto it = std::lower_bound(entries.begin(), entries.end(), c, detail::entry_before);
    it = entries.insert(it, TileEntry{c, std::move(*fresh)});
    return it->tile.unique_bytes();
  }
  auto& entries = own_entries();
  auto it = std::lower_bound(entries.begin(), entries.end(), c, detail::entry_before);
  return it->tile.try_make_mut();
}

Rect Surface::tile_bounds() const {
  Rect box{};
  for (const auto& e : tiles()) {
    box = box.union_with(e.coord.rect());
  }
  return box;
}

bool Surface::has_tiles_in(const Rect& r) const {
  auto entries = tiles();
  if (entries.empty()) {
    return false;
  }
  geom::TileRange range = r.tiles();
  if (range.empty()) {
    return false;
  }
  // Column by column: each column of the range is one contiguous run of the sorted table.
  for (std::int32_t col = range.first_column(); col <= range.last_column(); ++col) {
    auto it = std::lower_bound(entries.begin(), entries.end(), TileCoord{col, range.first_row()},
                               detail::entry_before);
    if (it != entries.end() && it->coord.x == col && it->coord.y <= range.last_row()) {
      return true;
    }
  }
  return false;
}

Rect Surface::content_bounds() const {
  auto entries = tiles();
  if (entries.empty()) {
    return {};
  }
  std::int64_t min_col = std::numeric_limits<std::int64_t>::max();
  std::int64_t max_col = std::numeric_limits<std::int64_t>::min();
  std::int64_t min_row = min_col;
  std::int64_t max_row = max_col;
  for (const auto& e : entries) {
    min_col = std::min<std::int64_t>(min_col, e.coord.x);
    max_col = std::max<std::int64_t>(max_col, e.coord.x);
    min_row = std::min<std::int64_t>(min_row, e.coord.y);
    max_row = std::max<std::int64_t>(max_row, e.coord.y);
  }
  // Border tiles of the occupied block first, then one tile further in, and so on: interior tiles
  // whose rectangles already lie inside the box need no scan.
  struct Ordered {
    std::int64_t distance;
    std::size_t index;
  };
  std::vector<Ordered> order(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& c = entries[i].coord;
    order[i] = {std::min({c.x - min_col, max_col - c.x, c.y - min_row, max_row - c.y}), i};
  }
  std::stable_sort(order.begin(), order.end(),
                   [](const Ordered& a, const Ordered& b) { return a.distance < b.distance; });
  Rect box{};
  std::vector<Rect> found;
  std::vector<std::size_t> ring;
  for (std::size_t start = 0; start < order.size();) {
    std::size_t end = start;
    ring.clear();
    while (end < order.size() && order[end].distance == order[start].distance) {
      const auto& e = entries[order[end].index];
      if (box.is_empty() || !box.contains_rect(e.coord.rect())) {
        ring.push_back(order[end].index);
      }
      ++end;
    }
    // One ring at a time on the pool: tiles of a ring are scanned against the box of the rings
    // before it, so the result is the same exact box as a one-by-one walk.
    found.assign(ring.size(), Rect{});
    base::parallel_for(ring.size(), [&](std::size_t k) {
      const auto& e = entries[ring[k]];
      if (auto local = e.tile->content_bounds(default_.view())) {
        Rect r = e.coord.rect();
        found[k] = Rect{(*local)[0], (*local)[1], (*local)[2], (*local)[3]}.translate(r.x0, r.y0);
      }
    });
    for (const Rect& r : found) {
      box = box.union_with(r);
    }
    start = end;
  }
  return box;
}

void Surface::prune() {
  auto entries = tiles();
  if (entries.empty()) {
    return;
  }
  std::vector<std::uint8_t> drop(entries.size(), 0);
  base::parallel_for(entries.size(), [&](std::size_t i) {
    drop[i] = entries[i].tile->is_filled_with(default_.view()) ? 1 : 0;
  });
  if (std::find(drop.begin(), drop.end(), 1) == drop.end()) {
    return;
  }
  std::vector<TileEntry> kept;
  kept.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!drop[i]) {
      kept.push_back(entries[i]);
    }
  }
  set_entries(std::move(kept));
}

void Surface::read_pixel(std::int32_t x, std::int32_t y, std::span<float> out) const {
  std::size_t n = std::min(channels(), out.size());
  const TileRef* t = tile(TileCoord::containing(x, y));
  if (t) {
    std::size_t first =
        channels() * ((static_cast<std::size_t>(y & 255) << 8) + static_cast<std::size_t>(x & 255));
    for (std::size_t i = 0; i < n; ++i) {
      out[i] = color::read_sample((*t)->bytes(), format_.sample, first + i);
    }
  } else {
    for (std::size_t i = 0; i < n; ++i) {
      out[i] = color::read_sample(default_.view(), format_.sample, i);
    }
  }
}

std::vector<float> Surface::pixel(std::int32_t x, std::int32_t y) const {
  std::vector<float> out(channels(), 0.0f);
  read_pixel(x, y, out);
  return out;
}

void Surface::write_pixel(std::int32_t x, std::int32_t y, std::span<const float> values) {
  auto bytes = tile_mut(TileCoord::containing(x, y));
  std::size_t n = std::min(channels(), values.size());
  std::size_t first =
      channels() * ((static_cast<std::size_t>(y & 255) << 8) + static_cast<std::size_t>(x & 255));
  for (std::size_t i = 0; i < n; ++i) {
    color::write_sample(bytes, format_.sample, first + i, values[i]);
  }
}

bool operator==(const Surface& a, const Surface& b) {
  if (!(a.format_ == b.format_) || !(a.default_ == b.default_)) {
    return false;
  }
  if (a.table_ == b.table_) {
    return true;
  }
  auto ea = a.tiles();
  auto eb = b.tiles();
  if (ea.size() != eb.size()) {
    return false;
  }
  for (std::size_t i = 0; i < ea.size(); ++i) {
    if (ea[i].coord != eb[i].coord || !tiles_equal(ea[i].tile, eb[i].tile)) {
      return false;
    }
  }
  return true;
}

}  // namespace ostrel::raster
