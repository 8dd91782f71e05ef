// The effect-map cache: slots filled once, first in first out eviction under the byte budget,
// the no-cache switch, and the key fingerprints.
#include "compose/effects/fx_cache.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <deque>
#include <limits>
#include <mutex>
#include <unordered_map>

#include "cms/siphash.hpp"
#include "compose/effects/plane_pool.hpp"

namespace ostrel::compose::fx_cache {
namespace {

constexpr std::size_t MAX_MAP_BYTES = std::size_t{1} << 32;

// One key's entry, filled once. `filled` tells readers outside the once that `entry` is set.
struct Slot {
  std::once_flag once;
  std::atomic<bool> filled{false};
  FxEntry entry;
};

struct FxCache {
  std::mutex lock;
  std::deque<std::uint64_t> order;
  std::unordered_map<std::uint64_t, std::shared_ptr<Slot>> map;
  std::size_t bytes = 0;
};

FxCache& cache() {
  static FxCache c;
  return c;
}

std::atomic<std::size_t>& budget() {
  static std::atomic<std::size_t> b{DEFAULT_BUDGET};
  return b;
}

std::size_t saturating_add(std::size_t a, std::size_t b) {
  return a > std::numeric_limits<std::size_t>::max() - b ? std::numeric_limits<std::size_t>::max()
                                                         : a + b;
}

std::size_t entry_bytes(const effects::FxMaps& maps, std::size_t deps) {
  std::size_t dep_bytes = deps > std::numeric_limits<std::size_t>::max() / 32
                              ? std::numeric_limits<std::size_t>::max()
                              : deps * 32;
  return saturating_add(maps.bytes(), dep_bytes);
}

raster::Result<SharedMaps> share(raster::Result<Built> built) {
  if (!built) {
    return std::unexpected(built.error());
  }
  try {
    return std::make_shared<const effects::FxMaps>(std::move(built->maps));
  } catch (const std::bad_alloc&) {
    return std::unexpected(raster::Error::out_of_memory(sizeof(effects::FxMaps)));
  }
}

// Forgets a slot nobody filled, so that the next request for its key builds afresh.
void forget(FxCache& c, std::uint64_t key, const std::shared_ptr<Slot>& slot) {
  std::lock_guard hold(c.lock);
  auto it = c.map.find(key);
  if (it == c.map.end() || it->second != slot || slot->filled.load(std::memory_order_acquire)) {
    return;
  }
  c.map.erase(it);
  if (auto pos = std::find(c.order.begin(), c.order.end(), key); pos != c.order.end()) {
    c.order.erase(pos);
  }
}

// Drops the oldest keys while over budget; the key just stored goes to the back instead.
void evict(FxCache& c, std::uint64_t keep) {
  std::size_t limit = budget().load(std::memory_order_relaxed);
  while (c.bytes > limit && c.order.size() > 1) {
    std::uint64_t oldest = c.order.front();
    c.order.pop_front();
    if (oldest == keep) {
      c.order.push_back(oldest);
      // Only the kept key may be left: nothing more can go.
      if (c.order.size() == 1 || c.order.front() == keep) {
        break;
      }
      continue;
    }
    auto it = c.map.find(oldest);
    if (it == c.map.end()) {
      continue;
    }
    const Slot& gone = *it->second;
    std::size_t freed = gone.filled.load(std::memory_order_acquire) ? gone.entry.bytes : 0;
    c.map.erase(it);
    c.bytes = freed > c.bytes ? 0 : c.bytes - freed;
  }
}

}  // namespace

void set_effect_cache_budget(std::size_t bytes) {
  budget().store(std::max(bytes, MIN_BUDGET), std::memory_order_relaxed);
}

std::size_t effect_cache_budget() { return budget().load(std::memory_order_relaxed); }

std::size_t effect_cache_bytes() {
  FxCache& c = cache();
  std::lock_guard hold(c.lock);
  return c.bytes;
}

std::size_t purge_effect_cache() {
  FxCache& c = cache();
  std::unordered_map<std::uint64_t, std::shared_ptr<Slot>> gone;
  std::size_t held = 0;
  {
    std::lock_guard hold(c.lock);
    held = c.bytes;
    gone.swap(c.map);
    c.order.clear();
    c.bytes = 0;
  }
  // The maps are released outside the lock; their planes, and every other recycled plane, go
  // back to the system.
  gone.clear();
  effects::plane_pool::release();
  return held;
}

bool no_cache() {
  static const bool off = std::getenv("OSTREL_FX_NOCACHE") != nullptr;
  return off;
}

raster::Result<SharedMaps> maps_for(std::uint64_t key, const Build& build) {
  if (no_cache()) {
    return share(build());
  }
  FxCache& c = cache();
  std::shared_ptr<Slot> slot;
  try {
    std::lock_guard hold(c.lock);
    auto [it, inserted] = c.map.try_emplace(key);
    if (inserted) {
      it->second = std::make_shared<Slot>();
      c.order.push_back(key);
    }
    slot = it->second;
  } catch (const std::bad_alloc&) {
    // No room to remember the key: the maps are built and used uncached.
    return share(build());
  }

  bool stored = false;
  if (!slot->filled.load(std::memory_order_acquire)) {
    // Every requester that finds the slot empty builds; the first to finish fills it.
    raster::Result<Built> built = build();
    if (!built) {
      forget(c, key, slot);
      return std::unexpected(built.error());
    }
    if (!built->maps.skipped.empty()) {
      // Maps missing an effect for want of memory serve this request only: kept, they would hide
      // the effect from every later render of the layer.
      forget(c, key, slot);
      return share(std::move(built));
    }
    Deps deps = std::move(built->deps);
    auto maps = share(std::move(built));
    if (!maps) {
      return maps;
    }
    std::call_once(slot->once, [&] {
      slot->entry.bytes = entry_bytes(**maps, deps.size());
      slot->entry.deps = std::move(deps);
      slot->entry.maps = std::move(*maps);
      slot->filled.store(true, std::memory_order_release);
      stored = true;
    });
  }
  SharedMaps result = slot->entry.maps;
  if (stored) {
    std::lock_guard hold(c.lock);
    auto it = c.map.find(key);
    if (it != c.map.end() && it->second == slot) {
      c.bytes = saturating_add(c.bytes, slot->entry.bytes);
      evict(c, key);
    }
  }
  return result;
}

void KeyHasher::u64(std::uint64_t v) {
  for (int i = 0; i < 8; ++i) {
    data_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
}

void KeyHasher::i32(std::int32_t v) {
  auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) {
    data_.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
  }
}

void KeyHasher::f32(float v) { i32(std::bit_cast<std::int32_t>(v)); }

void KeyHasher::text(std::string_view s) {
  data_.insert(data_.end(), s.begin(), s.end());
  data_.push_back(0xff);
}

std::uint64_t KeyHasher::finish() const { return cms::siphash13(data_); }

std::uint64_t surface_fp(const raster::Surface& surface, Deps* deps) {
  KeyHasher h;
  const auto& format = surface.format();
  h.u8(static_cast<std::uint8_t>(format.mode));
  h.u8(static_cast<std::uint8_t>(format.sample));
  h.u8(format.alpha ? 1 : 0);
  for (float v : surface.default_pixel()) {
    h.f32(v);
  }
  auto tiles = surface.tiles();
  std::uint64_t sum = tiles.size();
  for (const raster::TileEntry& t : tiles) {
    auto c = static_cast<std::uint64_t>(static_cast<std::int64_t>(t.coord.x));
    auto r = static_cast<std::uint64_t>(static_cast<std::int64_t>(t.coord.y));
    std::uint64_t v = ((c << 40) | (r << 8)) ^ static_cast<std::uint64_t>(t.tile.identity());
    v *= 0x9E3779B97F4A7C15ull;
    sum += v ^ (v >> 29);
    if (deps != nullptr) {
      deps->push_back(t.tile.downgrade());
    }
  }
  h.u64(sum);
  return h.finish();
}

std::uint64_t map_key(std::uint64_t layer_identity, const geom::Rect& region,
                      const doc::effects::GlobalLight& light) {
  KeyHasher h;
  h.u64(layer_identity);
  h.i32(region.x0);
  h.i32(region.y0);
  h.i32(region.x1);
  h.i32(region.y1);
  h.f32(light.angle);
  h.f32(light.altitude);
  return h.finish();
}

geom::Rect map_reach(const geom::Rect& source_bounds, const geom::Rect& document,
                     std::int32_t margin) {
  return source_bounds.inflate(margin).intersect(document.inflate(margin));
}

geom::Rect within_map_limit(const geom::Rect& want, std::size_t map_count) {
  std::size_t w = want.width();
  std::size_t h = want.height();
  std::size_t planes = saturating_add(map_count, 1);
  // (planes x width x height x 4) bytes, refused past 4 GiB or on overflow.
  bool too_big = w != 0 && h != 0 &&
                 (planes > MAX_MAP_BYTES / 4 / w / h || planes * w * h * 4 > MAX_MAP_BYTES);
  return too_big ? geom::Rect{} : want;
}

geom::Rect map_region(const geom::Rect& source_bounds, const geom::Rect& document,
                      std::int32_t margin, std::size_t map_count) {
  return within_map_limit(map_reach(source_bounds, document, margin), map_count);
}

}  // namespace ostrel::compose::fx_cache
