// Moving a surface's pixels by an integer offset: whole-tile offsets move tiles without touching
// a pixel; other offsets rebuild the destination tiles on the worker pool, reusing solid source
// tiles and tiles whose source neighbourhood was already assembled in the same call.
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <mutex>
#include <unordered_map>

#include "base/parallel.hpp"
#include "raster/kernels.hpp"
#include "raster/surface.hpp"
#include "raster/table.hpp"

namespace ostrel::raster {

namespace {

constexpr std::int32_t I32_MIN = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t I32_MAX = std::numeric_limits<std::int32_t>::max();

std::int32_t saturating_add(std::int32_t a, std::int32_t b) {
  return geom::detail::saturate(std::int64_t{a} + b);
}

std::int32_t saturating_negate(std::int32_t v) { return v == I32_MIN ? I32_MAX : -v; }

// The source tiles of one destination tile, by identity, in `Rect::tiles` order.
struct SourceKey {
  std::array<std::uintptr_t, 4> ids{};
  std::uint8_t count = 0;
  friend bool operator==(const SourceKey&, const SourceKey&) = default;
};

struct SourceKeyHash {
  std::size_t operator()(const SourceKey& k) const noexcept {
    std::uint64_t h = k.count;
    for (std::uintptr_t id : k.ids) {
      h = (h ^ id) * 0x9E3779B97F4A7C15ULL;
      h ^= h >> 29;
    }
    return static_cast<std::size_t>(h);
  }
};

// Tiles assembled once per call, shared by every destination whose source neighbourhood is the
// same tile objects in the same places. The mutex is held for one lookup or one insert, never
// while a tile is assembled.
class AssembledCache {
 public:
  std::optional<std::optional<TileRef>> find(const SourceKey& key) {
    std::lock_guard lock(mutex_);
    auto it = map_.find(key);
    if (it == map_.end()) {
      return std::nullopt;
    }
    return it->second;
  }
  // Stores `value` unless another work item stored one first; returns what is stored.
  std::optional<TileRef> insert(const SourceKey& key, std::optional<TileRef> value) {
    std::lock_guard lock(mutex_);
    auto [it, inserted] = map_.try_emplace(key, std::move(value));
    return it->second;
  }

 private:
  std::mutex mutex_;
  std::unordered_map<SourceKey, std::optional<TileRef>, SourceKeyHash> map_;
};

}  // namespace

Surface Surface::translated(std::int32_t dx, std::int32_t dy, const Rect& clip) const {
  Surface out(format_, default_);
  auto entries = tiles();
  if (entries.empty() || clip.is_empty()) {
    return out;
  }

  if ((dx & 255) == 0 && (dy & 255) == 0) {
    const std::int32_t tdx = dx >> 8;
    const std::int32_t tdy = dy >> 8;
    std::vector<TileEntry> moved;
    moved.reserve(entries.size());
    bool ordered = true;
    for (const auto& e : entries) {
      if (e.coord.rect().intersect(clip).is_empty()) {
        continue;
      }
      TileCoord c{saturating_add(e.coord.x, tdx), saturating_add(e.coord.y, tdy)};
      ordered = ordered && (moved.empty() || moved.back().coord < c);
      moved.push_back({c, e.tile});
    }
    if (ordered) {
      out.set_entries(std::move(moved));
    } else {
      // Saturation folded several tiles onto one coordinate: the later one wins.
      std::vector<TileEntry> merged;
      detail::merge_entries(merged, std::move(moved));
      out.set_entries(std::move(merged));
    }
    return out;
  }

  const std::size_t bpp = format_.bytes_per_pixel();
  const std::size_t stride = bpp * TILE_SIDE;
  const Rect moved_clip = clip.translate(dx, dy);

  // Destination coordinates, ordered.
  std::vector<TileCoord> targets;
  for (const auto& e : entries) {
    if (e.coord.rect().intersect(clip).is_empty()) {
      continue;
    }
    Rect dest = e.coord.rect().translate(dx, dy).intersect(moved_clip);
    for (TileCoord c : dest.tiles()) {
      targets.push_back(c);
    }
  }
  std::sort(targets.begin(), targets.end());
  targets.erase(std::unique(targets.begin(), targets.end()), targets.end());

  const UniformTiles uniform(*this, clip);
  // One row and one tile-row pattern of the default pixel (zeros for a zero default).
  std::vector<std::uint8_t> default_row(stride);
  for (std::size_t x = 0; x < TILE_SIDE; ++x) {
    std::memcpy(default_row.data() + x * bpp, default_.view().data(), bpp);
  }
  AssembledCache cache;
  const std::int32_t ndx = saturating_negate(dx);
  const std::int32_t ndy = saturating_negate(dy);

  auto compute = [&](TileCoord target) -> std::optional<TileRef> {
    const Rect t = target.rect();
    const Rect s = t.translate(ndx, ndy);
    std::optional<SourceKey> key;
    const bool interior = s.width() == TILE_SIDE && s.height() == TILE_SIDE &&
                          s.translate(dx, dy) == t && clip.contains_rect(s);
    if (interior) {
      SourceKey k;
      bool all_stored = true;
      for (TileCoord c : s.tiles()) {
        const TileRef* src = tile(c);
        if (!src) {
          all_stored = false;
          break;
        }
        k.ids[k.count++] = src->identity();
      }
      if (all_stored) {
        if (const TileRef* rep = uniform.window(*this, s)) {
          auto first = (*rep)->bytes().first(bpp);
          if (std::memcmp(first.data(), default_.view().data(), bpp) == 0) {
            return std::nullopt;
          }
          return *rep;
        }
        if (auto cached = cache.find(k)) {
          return *cached;
        }
        key = k;
      }
    }

    // Assemble: every byte of the new tile is written below, once.
    ByteBuffer buffer = allocate_bytes(bpp * TILE_PIXELS, Fill::Uninitialised);
    std::uint8_t* data = buffer.get();
    const std::int64_t x0 = std::int64_t{t.x0};
    const std::int64_t y0 = std::int64_t{t.y0};
    const std::int64_t xs = std::max<std::int64_t>(x0, std::int64_t{clip.x0} + dx);
    const std::int64_t xe = std::min<std::int64_t>(x0 + 256, std::int64_t{clip.x1} + dx);
    const std::int64_t ys = std::max<std::int64_t>(y0, std::int64_t{clip.y0} + dy);
    const std::int64_t ye = std::min<std::int64_t>(y0 + 256, std::int64_t{clip.y1} + dy);
    const std::int32_t src_row0 = static_cast<std::int32_t>((y0 - dy) >> 8);
    // One row plan per source tile row: the row's segments, each a start pointer for the tile's
    // first row and a step per row (a row's width for a stored tile, zero for the default row).
    // The lead and tail outside the clip are default segments too.
    struct Segment {
      const std::uint8_t* base;
      std::size_t step;
      std::size_t bytes;
    };
    std::array<std::array<Segment, 4>, 2> plans{};
    std::size_t segments = 0;
    if (xs < xe) {
      const std::int64_t sx_first = xs - dx;
      const std::int32_t src_col0 = static_cast<std::int32_t>(sx_first >> 8);
      // Source columns: the first from sx_first to its tile's end, the second the rest.
      const std::int64_t split = std::min<std::int64_t>(xe, (sx_first | 255) + 1 + dx);
      const std::array<std::int64_t, 4> bounds{x0, xs, split, xe};
      for (int a = 0; a < 2; ++a) {
        std::size_t n = 0;
        auto add = [&](const std::uint8_t* base, std::size_t step, std::int64_t from,
                       std::int64_t to) {
          if (from < to) {
            plans[a][n++] = {base, step, static_cast<std::size_t>(to - from) * bpp};
          }
        };
        add(default_row.data(), 0, x0, xs);
        for (int b = 0; b < 2; ++b) {
          const std::int64_t from = bounds[static_cast<std::size_t>(b) + 1];
          const std::int64_t to = b == 0 ? split : xe;
          if (from >= to) {
            continue;
          }
          const std::int64_t col = std::int64_t{src_col0} + b;
          const std::int64_t row = std::int64_t{src_row0} + a;
          const TileRef* src = nullptr;
          if (col <= I32_MAX && row <= I32_MAX) {
            src = tile({static_cast<std::int32_t>(col), static_cast<std::int32_t>(row)});
          }
          if (src) {
            add((*src)->bytes().data() + static_cast<std::size_t>((from - dx) & 255) * bpp, stride,
                from, to);
          } else {
            add(default_row.data() + static_cast<std::size_t>(from - x0) * bpp, 0, from, to);
          }
        }
        add(default_row.data() + static_cast<std::size_t>(xe - x0) * bpp, 0, xe, x0 + 256);
        segments = n;
      }
    }
    // Rows go to the tile with streaming stores, in order. While the tile may still come out all
    // default, a row is assembled in a small buffer that stays in the first-level cache and
    // compared with the default row; after the first row that differs, rows stream straight from
    // their sources.
    alignas(64) std::uint8_t assembled[PixelBytes::CAPACITY * TILE_SIDE];
    bool all_default = true;
    for (std::int64_t r = 0; r < 256; ++r) {
      std::uint8_t* out_row = data + r * static_cast<std::int64_t>(stride);
      const std::int64_t y = y0 + r;
      if (y < ys || y >= ye || segments == 0) {
        detail::stream_copy(out_row, default_row.data(), stride);
        continue;
      }
      const std::int64_t sy = y - dy;
      const auto& plan = plans[static_cast<std::size_t>((sy >> 8) - src_row0)];
      const auto in_tile = static_cast<std::size_t>(sy & 255);
      if (all_default) {
        std::size_t at = 0;
        for (std::size_t k = 0; k < segments; ++k) {
          detail::copy_bytes(assembled + at, plan[k].base + in_tile * plan[k].step, plan[k].bytes);
          at += plan[k].bytes;
        }
        all_default = std::memcmp(assembled, default_row.data(), stride) == 0;
        detail::stream_copy(out_row, assembled, stride);
        continue;
      }
      detail::OrderedRowStream row(out_row);
      for (std::size_t k = 0; k < segments; ++k) {
        row.put(plan[k].base + in_tile * plan[k].step, plan[k].bytes);
      }
    }
    detail::stream_fence();
    std::optional<TileRef> result;
    if (!all_default) {
      result = TileRef::adopt(std::move(buffer), bpp * TILE_PIXELS);
    }
    if (key) {
      return cache.insert(*key, std::move(result));
    }
    return result;
  };

  std::vector<std::optional<TileRef>> results(targets.size());
  // Tiles are assembled along tile rows: a source tile's column that straddles two destination
  // tiles is then still cached when the second one reads it.
  std::vector<std::size_t> order(targets.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    order[i] = i;
  }
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const TileCoord& p = targets[a];
    const TileCoord& q = targets[b];
    return p.y != q.y ? p.y < q.y : p.x < q.x;
  });
  base::parallel_for(order.size(), [&](std::size_t i) {
    const std::size_t k = order[i];
    results[k] = compute(targets[k]);
  });
  std::vector<TileEntry> built;
  built.reserve(targets.size());
  for (std::size_t i = 0; i < targets.size(); ++i) {
    if (results[i]) {
      built.push_back({targets[i], std::move(*results[i])});
    }
  }
  out.set_entries(std::move(built));
  return out;
}

}  // namespace ostrel::raster
