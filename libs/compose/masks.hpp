// Combined layer masks: a layer's raster mask and vector mask turned into one coverage surface
// (0 hides, 1 shows) when either needs work that cannot be done per band, a feathered layer mask
// or any enabled vector mask. The mask is computed once for a whole region (the compositor asks
// for the document bounds), stored as 16-bit grey, and kept in a process-wide cache (at most 64
// masks and 768 MiB, least recently used evicted first) keyed by the layer's id, the region, the
// vector mask's content and the identities of the layer mask's tiles.
#pragma once

#include <cstdint>
#include <optional>

#include "doc/layer.hpp"
#include "geom/rect.hpp"
#include "raster/surface.hpp"

namespace ostrel::compose::masks {

inline constexpr std::size_t MAX_ENTRIES = 64;
inline constexpr std::uint64_t BUDGET = 0x30000000;

// The layer mask or the vector mask is enabled and feathered.
bool has_feather(const doc::Layer& layer);

struct CombinedMask {
  raster::Surface surface;
  // The region could not be rasterized for lack of memory: the surface holds only its far value.
  bool dropped = false;
};

// None unless the vector mask is enabled, or the layer mask is enabled and feathered; otherwise
// the cached or freshly built mask of the region (built once under concurrent demand).
std::optional<CombinedMask> combined_mask(const doc::Layer& layer, const geom::Rect& rect);

// The computation itself.
CombinedMask build_mask(const doc::Layer& layer, const geom::Rect& rect);

// The bytes of the mask and of the kept source surface: default pixels and stored tiles.
std::uint64_t entry_bytes(const raster::Surface& mask, const raster::Surface* source);

// Empties the cache; returns the bytes it held.
std::uint64_t purge_cache();
std::uint64_t cache_bytes();

}  // namespace ostrel::compose::masks
