// Bulk tile operations: taking the tiles of a rectangle out for parallel editing and putting
// them back, sharing solid tiles through a caller's pool, and the solid-tile index of a
// translation.
#include <algorithm>
#include <cstring>

#include "base/parallel.hpp"
#include "raster/surface.hpp"
#include "raster/table.hpp"

namespace ostrel::raster {

namespace {

// Moves the tiles of `coords` (in that order) out of the sorted entries; absent coordinates get
// `fill`. Removed entries leave in one compaction pass.
TilePairs take_from(std::vector<TileEntry>& entries, const Rect& r, const TileRef& fill) {
  TilePairs pairs;
  or_out_of_memory(r.tile_count() * sizeof(TileEntry), [&] { pairs.reserve(r.tile_count()); });
  bool removed = false;
  for (TileCoord c : r.tiles()) {
    auto it = std::lower_bound(entries.begin(), entries.end(), c, detail::entry_before);
    if (it != entries.end() && it->coord == c) {
      pairs.push_back({c, std::move(it->tile)});
      removed = true;
    } else {
      pairs.push_back({c, fill});
    }
  }
  if (removed) {
    std::erase_if(entries, [](const TileEntry& e) { return !e.tile; });
  }
  return pairs;
}

bool any_absent(const Surface& s, const Rect& r) {
  for (TileCoord c : r.tiles()) {
    if (!s.tile(c)) {
      return true;
    }
  }
  return false;
}

}  // namespace

TilePairs Surface::take_tiles(const Rect& r) {
  if (r.is_empty()) {
    return {};
  }
  TileRef fill;
  if (any_absent(*this, r)) {
    fill = TileRef::filled(format_, default_.view());
  }
  return take_from(own_entries(), r, fill);
}

Result<TilePairs> Surface::try_take_tiles(const Rect& r) {
  std::uint64_t n = r.tile_count();
  std::size_t list_bytes = 0;
  if (__builtin_mul_overflow(n, sizeof(TileEntry), &list_bytes)) {
    return std::unexpected(Error::too_large());
  }
  if (auto admitted = admit_reservation(list_bytes); !admitted) {
    return std::unexpected(admitted.error());
  }
  TilePairs reserved;
  try {
    reserved.reserve(n);
  } catch (const std::bad_alloc&) {
    return std::unexpected(Error::out_of_memory(list_bytes));
  }
  TileRef fill;
  if (any_absent(*this, r)) {
    auto made = TileRef::try_filled(format_, default_.view());
    if (!made) {
      return std::unexpected(made.error());
    }
    fill = std::move(*made);
  }
  if (r.is_empty()) {
    return reserved;
  }
  return take_from(own_entries(), r, fill);
}

void Surface::put_tiles(TilePairs pairs) {
  if (!pairs.empty()) {
    detail::merge_entries(own_entries(), std::move(pairs));
  }
}

void Surface::put_tiles(TileEntry pair) {
  TilePairs one;
  one.push_back(std::move(pair));
  put_tiles(std::move(one));
}

void Surface::put_tiles(std::vector<std::optional<TileEntry>> pairs) {
  TilePairs present;
  present.reserve(pairs.size());
  for (auto& p : pairs) {
    if (p) {
      present.push_back(std::move(*p));
    }
  }
  put_tiles(std::move(present));
}

void Surface::put_tiles(std::vector<TilePairs> lists) {
  TilePairs all;
  for (auto& list : lists) {
    std::move(list.begin(), list.end(), std::back_inserter(all));
  }
  put_tiles(std::move(all));
}

std::size_t Surface::share_uniform_tiles(UniformTilePool& pool) {
  auto entries = tiles();
  if (entries.empty()) {
    return 0;
  }
  const std::size_t bpp = format_.bytes_per_pixel();
  std::vector<std::uint8_t> uniform(entries.size());
  base::parallel_for(entries.size(),
                     [&](std::size_t i) { uniform[i] = entries[i].tile->is_uniform(bpp) ? 1 : 0; });
  std::size_t count = 0;
  std::vector<std::pair<std::size_t, TileRef>> replacements;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!uniform[i]) {
      continue;
    }
    const TileRef& t = entries[i].tile;
    auto& inner = pool[t->size()];
    auto bytes = t->bytes();
    std::vector<std::uint8_t> key(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bpp));
    auto [it, inserted] = inner.try_emplace(std::move(key), t);
    if (!same_tile(it->second, t)) {
      replacements.emplace_back(i, it->second);
      count += t->size();
    }
  }
  if (!replacements.empty()) {
    auto& owned = own_entries();
    for (auto& [index, shared] : replacements) {
      owned[index].tile = std::move(shared);
    }
  }
  return count;
}

UniformTiles::UniformTiles(const Surface& surface, const Rect& clip) {
  const std::size_t bpp = surface.format().bytes_per_pixel();
  for (const auto& e : surface.tiles()) {
    if (e.coord.rect().intersect(clip).is_empty()) {
      continue;
    }
    auto [it, inserted] = by_tile_.try_emplace(e.tile.identity(), std::nullopt);
    if (!inserted || !e.tile->is_uniform(bpp)) {
      continue;
    }
    auto first = e.tile->bytes().first(bpp);
    std::size_t index = representatives_.size();
    for (std::size_t k = 0; k < representatives_.size(); ++k) {
      auto rb = representatives_[k]->bytes();
      if (rb.size() >= bpp && std::memcmp(rb.data(), first.data(), bpp) == 0) {
        index = k;
        break;
      }
    }
    if (index == representatives_.size()) {
      representatives_.push_back(e.tile);
    }
    it->second = index;
  }
}

const TileRef* UniformTiles::window(const Surface& surface, const Rect& r) const {
  if (by_tile_.empty()) {
    return nullptr;
  }
  std::optional<std::size_t> index;
  for (TileCoord c : r.tiles()) {
    const TileRef* t = surface.tile(c);
    if (!t) {
      return nullptr;
    }
    auto it = by_tile_.find(t->identity());
    if (it == by_tile_.end() || !it->second || (index && *index != *it->second)) {
      return nullptr;
    }
    index = it->second;
  }
  return index ? &representatives_[*index] : nullptr;
}

}  // namespace ostrel::raster
