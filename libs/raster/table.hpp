// The shared tile table of surfaces (internal): a sorted vector of (coordinate, tile) entries
// behind an atomic reference count, so that copying a surface shares the table instead of
// touching every tile's count.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <vector>

#include "raster/surface.hpp"

namespace ostrel::raster::detail {

struct TileTable {
  std::atomic<std::size_t> refs{1};
  std::vector<TileEntry> entries;
};

inline bool entry_before(const TileEntry& e, const TileCoord& c) { return e.coord < c; }

// The entry at `c`, or null.
inline const TileEntry* find_entry(std::span<const TileEntry> entries, TileCoord c) {
  auto it = std::lower_bound(entries.begin(), entries.end(), c, entry_before);
  return it != entries.end() && it->coord == c ? &*it : nullptr;
}

// Merges `added` (any order; later entries win over earlier ones with the same coordinate) into
// the sorted `entries`, replacing entries already present.
void merge_entries(std::vector<TileEntry>& entries, std::vector<TileEntry> added);

}  // namespace ostrel::raster::detail
