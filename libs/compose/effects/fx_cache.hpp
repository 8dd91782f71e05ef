// The process-wide cache of layers' effect maps. Building maps (distance transforms, blurs,
// contours) is the most expensive step of drawing effects, and every band of a render, every later
// render of an unchanged layer and every canvas redraw needs the same maps: they are kept here,
// shared and never copied, under a key that fingerprints everything they depend on, first in first
// out under a byte budget.
//
// A slot is inserted empty and filled once by the first requester to finish building; requesters
// of one key that miss at the same time each build, and the later ones use the slot's maps. The
// cache lock is never held while maps are built. `OSTREL_FX_NOCACHE` in the environment at the
// first request turns caching off for the life of the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "compose/effects/map.hpp"
#include "doc/effects/light.hpp"
#include "geom/rect.hpp"
#include "raster/error.hpp"
#include "raster/surface.hpp"

namespace ostrel::compose::fx_cache {

using SharedMaps = std::shared_ptr<const effects::FxMaps>;
// The tiles whose identities entered a key: holding them keeps their addresses from being reused
// by other tiles while the entry lives.
using Deps = std::vector<raster::WeakTileRef>;

inline constexpr std::size_t DEFAULT_BUDGET = 805306368;
inline constexpr std::size_t MIN_BUDGET = 1048576;

struct FxEntry {
  Deps deps;
  SharedMaps maps;
  std::size_t bytes = 0;  // the maps' bytes plus 32 per dependency, saturating
};

// Maps a requester built, with the tiles its key was made from.
struct Built {
  effects::FxMaps maps;
  Deps deps;
};
using Build = std::function<raster::Result<Built>()>;

// The budget; values up to 1 MiB become 1 MiB.
void set_effect_cache_budget(std::size_t bytes);
std::size_t effect_cache_budget();
// The bytes the cache accounts for.
std::size_t effect_cache_bytes();
// Empties the cache and returns the bytes it held; maps still held by renders live on. The
// effect renderer's recycled plane memory goes back to the system as well.
std::size_t purge_effect_cache();
// Whether caching is off: `OSTREL_FX_NOCACHE` was present at the first call.
bool no_cache();

// The maps of `key`: the cached ones, else the ones `build` makes, stored, accounted and followed
// by eviction of the oldest keys while the cache is over its budget (never the key just stored).
// A failed build stores nothing and returns its error; maps that had to skip an effect for want
// of memory are returned but not stored. With caching off every call builds.
raster::Result<SharedMaps> maps_for(std::uint64_t key, const Build& build);

// A SipHash-1-3 fingerprint with both keys 0 of the values written in order.
class KeyHasher {
 public:
  void bytes(std::span<const std::uint8_t> b) { data_.insert(data_.end(), b.begin(), b.end()); }
  void u8(std::uint8_t v) { data_.push_back(v); }
  void u64(std::uint64_t v);
  void i32(std::int32_t v);
  void f32(float v);
  // A text form followed by the byte 0xff, so that neighbouring texts cannot run together.
  void text(std::string_view s);
  std::uint64_t finish() const;

 private:
  std::vector<std::uint8_t> data_;
};

// The fingerprint of a surface: its format and default pixel, and the identities and positions
// of its tiles (independent of their order). Every tile is recorded in `deps`; copy-on-write
// tiles change identity when edited, so an edit changes the fingerprint.
std::uint64_t surface_fp(const raster::Surface& surface, Deps* deps);

// The key of a layer's maps over a region under a light.
std::uint64_t map_key(std::uint64_t layer_identity, const geom::Rect& region,
                      const doc::effects::GlobalLight& light);

// How far a layer's effects reach: its effect source bounds grown by its margin, within the
// document grown by the margin.
geom::Rect map_reach(const geom::Rect& source_bounds, const geom::Rect& document,
                     std::int32_t margin);
// `want` itself, or the empty rectangle when the maps over it (`map_count` planes and the shape)
// would pass 4 GiB.
geom::Rect within_map_limit(const geom::Rect& want, std::size_t map_count);
// The region the maps of a layer are built for without a clip: `map_reach` within the limit.
geom::Rect map_region(const geom::Rect& source_bounds, const geom::Rect& document,
                      std::int32_t margin, std::size_t map_count);

}  // namespace ostrel::compose::fx_cache
