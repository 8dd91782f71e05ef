// The sharded tile-bounds memory.
#include "compose/bounds.hpp"

#include <array>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "base/parallel.hpp"

namespace ostrel::compose::bounds {

namespace {

using raster::PixelBytes;
using raster::TileRef;
using raster::WeakTileRef;
using Local = std::optional<std::array<std::uint16_t, 4>>;

struct Entry {
  WeakTileRef tile;
  std::vector<std::uint8_t> default_bytes;
  Local local;
};

constexpr std::size_t SHARDS = 64;
constexpr std::size_t SHARD_THRESHOLD = 65536 / SHARDS;

struct Shard {
  std::mutex mutex;
  std::unordered_map<std::uintptr_t, Entry> entries;
  std::size_t threshold = SHARD_THRESHOLD;
};

std::array<Shard, SHARDS>& shards() {
  static std::array<Shard, SHARDS> all;
  return all;
}

Shard& shard_of(std::uintptr_t key) {
  std::uint64_t h = key;
  h ^= h >> 29;
  h *= 0xbf58476d1ce4e5b9ull;
  h ^= h >> 32;
  return shards()[h % SHARDS];
}

std::optional<Local> lookup(const TileRef& tile, std::span<const std::uint8_t> d) {
  Shard& s = shard_of(tile.identity());
  std::lock_guard lock(s.mutex);
  auto it = s.entries.find(tile.identity());
  if (it == s.entries.end()) {
    return std::nullopt;
  }
  const Entry& e = it->second;
  if (!same_tile(e.tile.lock(), tile) ||
      !std::equal(e.default_bytes.begin(), e.default_bytes.end(), d.begin(), d.end())) {
    return std::nullopt;
  }
  return e.local;
}

void store(const TileRef& tile, std::span<const std::uint8_t> d, const Local& local) {
  Shard& s = shard_of(tile.identity());
  std::lock_guard lock(s.mutex);
  if (s.entries.size() > s.threshold) {
    std::erase_if(s.entries, [](const auto& kv) { return kv.second.tile.expired(); });
    s.threshold = std::max(2 * s.entries.size(), SHARD_THRESHOLD);
  }
  s.entries.insert_or_assign(tile.identity(), Entry{tile.downgrade(), {d.begin(), d.end()}, local});
}

}  // namespace

geom::Rect content_bounds(const raster::Surface& surface) {
  std::span<const raster::TileEntry> tiles = surface.tiles();
  if (tiles.empty()) {
    return {};
  }
  const std::span<const std::uint8_t> d = surface.default_bytes();
  std::vector<Local> locals(tiles.size());
  auto one = [&](std::size_t i) {
    const TileRef& t = tiles[i].tile;
    if (auto hit = lookup(t, d)) {
      locals[i] = *hit;
      return;
    }
    locals[i] = t->content_bounds(d);
    store(t, d, locals[i]);
  };
  if (tiles.size() < 4) {
    for (std::size_t i = 0; i < tiles.size(); ++i) {
      one(i);
    }
  } else {
    base::parallel_for(tiles.size(), one);
  }
  geom::Rect out;
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    if (!locals[i]) {
      continue;
    }
    const auto& l = *locals[i];
    const geom::Rect tile_rect = tiles[i].coord.rect();
    geom::Rect r{tile_rect.x0 + l[0], tile_rect.y0 + l[1], tile_rect.x0 + l[2],
                 tile_rect.y0 + l[3]};
    out = out.union_with(r);
  }
  return out;
}

std::size_t cached_tiles() {
  std::size_t n = 0;
  for (Shard& s : shards()) {
    std::lock_guard lock(s.mutex);
    n += s.entries.size();
  }
  return n;
}

}  // namespace ostrel::compose::bounds
