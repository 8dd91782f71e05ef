// Map construction, bilinear shifting and the cropping and sizing of effect map sets.
#include "compose/effects/map.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "base/parallel.hpp"
#include "compose/effects/alloc.hpp"

namespace ostrel::compose::effects {
namespace {

// The rows of frame ∩ common copied from a plane of `width` columns into `out` (rect's width x
// height values, zero where rect leaves the frame), block by block along each row:
// copy_block(b, block_row, src, dst, n) writes the n values of block column b of that row.
template <class CopyBlock>
void crop_by_blocks(const geom::Rect& frame, std::size_t width, const float* plane,
                    const geom::Rect& rect, const geom::Rect& common, std::span<float> out,
                    CopyBlock copy_block) {
  if (common != rect || out.size() != std::size_t{rect.width()} * rect.height()) {
    std::fill(out.begin(), out.end(), 0.0f);
  }
  constexpr std::size_t BC = Map::BLOCK_COLUMNS;
  std::size_t rw = rect.width();
  std::size_t cw = common.width();
  auto mx0 = static_cast<std::size_t>(common.x0 - frame.x0);
  for (std::int32_t y = common.y0; y < common.y1; ++y) {
    auto my = static_cast<std::size_t>(y - frame.y0);
    std::size_t dst =
        static_cast<std::size_t>(y - rect.y0) * rw + static_cast<std::size_t>(common.x0 - rect.x0);
    if (dst + cw > out.size()) {
      continue;
    }
    const float* src = plane + my * width;
    float* o = out.data() + dst;
    for (std::size_t x = mx0; x < mx0 + cw;) {
      std::size_t b = x / BC;
      std::size_t end = std::min(mx0 + cw, (b + 1) * BC);
      copy_block(b, my / Map::BLOCK_ROWS, src + x, o + (x - mx0), end - x);
      x = end;
    }
  }
}

}  // namespace

raster::Result<Map> Map::try_new(std::size_t width, std::size_t height, float fill) {
  std::size_t n = 0;
  if (!checked_area(width, height, n)) {
    return std::unexpected(raster::Error::too_large());
  }
  auto values = try_plane(n, fill);
  if (!values) {
    return std::unexpected(values.error());
  }
  return Map{std::move(*values), width, height, {}};
}

raster::Result<Map> Map::try_unset(std::size_t width, std::size_t height) {
  std::size_t n = 0;
  if (!checked_area(width, height, n)) {
    return std::unexpected(raster::Error::too_large());
  }
  auto values = try_plane_unset(n);
  if (!values) {
    return std::unexpected(values.error());
  }
  return Map{std::move(*values), width, height, {}};
}

Map Map::from_values(FloatPlane values, std::size_t width, std::size_t height) {
  assert(values.size() == width * height);
  return Map{std::move(values), width, height, {}};
}

raster::Result<Map> Map::shifted(float dx, float dy, float fill, bool invert) const {
  // Every value is written below.
  auto out = Map::try_unset(width, height);
  if (!out || is_empty()) {
    return out;
  }
  float fx_floor = std::floor(dx);
  float fy_floor = std::floor(dy);
  float fx = dx - fx_floor;
  float fy = dy - fy_floor;
  // A shift beyond the plane reads only the fill; clamping keeps the integer offsets in range.
  auto limit = static_cast<float>(std::max(width, height)) + 2.0f;
  auto ix = static_cast<std::int64_t>(
      std::clamp(std::isfinite(fx_floor) ? fx_floor : 0.0f, -limit, limit));
  auto iy = static_cast<std::int64_t>(
      std::clamp(std::isfinite(fy_floor) ? fy_floor : 0.0f, -limit, limit));
  auto w = static_cast<std::int64_t>(width);
  auto h = static_cast<std::int64_t>(height);
  const float* in = values.data();
  float* o = out->values.data();
  // A whole-pixel shift moves rows; the general shift mixes four taps.
  bool whole = fx == 0.0f && fy == 0.0f;
  base::parallel_rows(0, h, [&](std::int64_t r0, std::int64_t r1) {
    auto at = [&](std::int64_t x, std::int64_t y) {
      if (x < 0 || y < 0 || x >= w || y >= h) {
        return fill;
      }
      return invert ? 1.0f - in[y * w + x] : in[y * w + x];
    };
    for (std::int64_t y = r0; y < r1; ++y) {
      float* row = o + y * w;
      std::int64_t sy = y - iy;
      if (whole) {
        if (sy < 0 || sy >= h) {
          std::fill_n(row, w, fill);
          continue;
        }
        const float* src = in + sy * w;
        std::int64_t lo = std::clamp<std::int64_t>(ix, 0, w);      // first x reading inside
        std::int64_t hi = std::clamp<std::int64_t>(w + ix, 0, w);  // one past the last
        std::fill_n(row, lo, fill);
        if (hi > lo) {
          if (invert) {
            std::transform(src + (lo - ix), src + (hi - ix), row + lo,
                           [](float v) { return 1.0f - v; });
          } else {
            std::copy_n(src + (lo - ix), hi - lo, row + lo);
          }
        }
        std::fill_n(row + std::max(hi, lo), w - std::max(hi, lo), fill);
        continue;
      }
      for (std::int64_t x = 0; x < w; ++x) {
        std::int64_t sx = x - ix;
        float top = (1.0f - fx) * at(sx, sy) + fx * at(sx - 1, sy);
        float bottom = (1.0f - fx) * at(sx, sy - 1) + fx * at(sx - 1, sy - 1);
        row[x] = (1.0f - fy) * top + fy * bottom;
      }
    }
  });
  return out;
}

raster::Result<FloatPlane> FxMaps::crop_vec(std::span<const float> plane,
                                            const geom::Rect& rect) const {
  std::size_t n = 0;
  if (!checked_area(rect.width(), rect.height(), n)) {
    return std::unexpected(raster::Error::too_large());
  }
  auto out = try_plane_unset(n);
  if (!out) {
    return out;
  }
  geom::Rect common = frame.intersect(rect);
  if (common != rect || common.is_empty() || plane.size() < width * height) {
    // Zeros where the maps do not reach, then the rest copied over.
    fill_values(out->data(), n, 0.0f);
    crop_into(plane, rect, *out);
    return out;
  }
  // The whole crop lies within the maps: every row is copied, in row bands.
  std::size_t rw = rect.width();
  const float* src = plane.data();
  float* dst = out->data();
  base::parallel_rows(rect.y0, rect.y1, [&](std::int64_t y0, std::int64_t y1) {
    for (std::int64_t y = y0; y < y1; ++y) {
      std::size_t from = static_cast<std::size_t>(y - frame.y0) * width +
                         static_cast<std::size_t>(rect.x0 - frame.x0);
      std::copy_n(src + from, rw, dst + static_cast<std::size_t>(y - rect.y0) * rw);
    }
  });
  return out;
}

void FxMaps::crop_into(std::span<const float> plane, const geom::Rect& rect,
                       std::span<float> out) const {
  geom::Rect common = frame.intersect(rect);
  if (common.is_empty() || plane.size() < width * height) {
    std::fill(out.begin(), out.end(), 0.0f);
    return;
  }
  // Zeros only where the maps do not reach; the rest is copied over.
  if (common != rect || out.size() != std::size_t{rect.width()} * rect.height()) {
    std::fill(out.begin(), out.end(), 0.0f);
  }
  std::size_t rw = rect.width();
  std::size_t cw = common.width();
  for (std::int32_t y = common.y0; y < common.y1; ++y) {
    std::size_t src = static_cast<std::size_t>(y - frame.y0) * width +
                      static_cast<std::size_t>(common.x0 - frame.x0);
    std::size_t dst =
        static_cast<std::size_t>(y - rect.y0) * rw + static_cast<std::size_t>(common.x0 - rect.x0);
    if (dst + cw <= out.size()) {
      std::copy_n(plane.data() + src, cw, out.data() + dst);
    }
  }
}

void Map::summarize() {
  nonzero.clear();
  if (is_empty() || values.size() != width * height) {
    return;
  }
  std::size_t bw = (width + BLOCK_COLUMNS - 1) / BLOCK_COLUMNS;
  std::size_t bh = (height + BLOCK_ROWS - 1) / BLOCK_ROWS;
  std::vector<std::uint8_t> flags;
  try {
    flags.assign(bw * bh, 0);
  } catch (const std::bad_alloc&) {
    return;
  }
  const float* v = values.data();
  std::size_t w = width;
  std::size_t h = height;
  base::parallel_rows(0, static_cast<std::int64_t>(bh), [&](std::int64_t b0, std::int64_t b1) {
    for (auto by = static_cast<std::size_t>(b0); by < static_cast<std::size_t>(b1); ++by) {
      std::uint8_t* row_flags = flags.data() + by * bw;
      std::size_t y1 = std::min(h, (by + 1) * BLOCK_ROWS);
      for (std::size_t y = by * BLOCK_ROWS; y < y1; ++y) {
        const float* row = v + y * w;
        for (std::size_t bx = 0; bx < bw; ++bx) {
          // The bits are compared, not the values: -0 and NaN count as set, so that a block
          // marked 0 is exactly a block of +0.
          std::size_t x1 = std::min(w, (bx + 1) * BLOCK_COLUMNS);
          std::uint32_t bits = 0;
          for (std::size_t x = bx * BLOCK_COLUMNS; x < x1; ++x) {
            std::uint32_t b = 0;
            std::memcpy(&b, row + x, sizeof b);
            bits |= b;
          }
          row_flags[bx] |= static_cast<std::uint8_t>(bits != 0);
        }
      }
    }
  });
  nonzero = std::move(flags);
}

void FxMaps::crop_into(const Map& map, const geom::Rect& rect, std::span<float> out) const {
  if (map.nonzero.empty() || map.width != width || map.height != height ||
      map.values.size() != width * height) {
    crop_into(map.values, rect, out);
    return;
  }
  geom::Rect common = frame.intersect(rect);
  if (common.is_empty()) {
    std::fill(out.begin(), out.end(), 0.0f);
    return;
  }
  std::size_t bw = (width + Map::BLOCK_COLUMNS - 1) / Map::BLOCK_COLUMNS;
  // A block of +0 is written without being read.
  crop_by_blocks(
      frame, width, map.values.data(), rect, common, out,
      [&](std::size_t b, std::size_t block_row, const float* src, float* dst, std::size_t n) {
        if (map.nonzero[block_row * bw + b] != 0) {
          std::copy_n(src, n, dst);
        } else {
          std::fill_n(dst, n, 0.0f);
        }
      });
}

void FxMaps::summarize_distances() {
  floors.clear();
  if (width == 0 || height == 0) {
    return;
  }
  std::size_t bw = (width + Map::BLOCK_COLUMNS - 1) / Map::BLOCK_COLUMNS;
  std::size_t bh = (height + Map::BLOCK_ROWS - 1) / Map::BLOCK_ROWS;
  std::vector<PlaneFloors> made;
  for (const auto* p :
       {&inside, &outside, &outside_exact, &outline_outside, &outline_outside_exact}) {
    if (!p->has_value() || (*p)->size() != width * height) {
      continue;
    }
    try {
      made.push_back({(*p)->data(), std::vector<float>(bw * bh)});
    } catch (const std::bad_alloc&) {
      return;
    }
  }
  std::size_t w = width;
  std::size_t h = height;
  for (PlaneFloors& f : made) {
    const float* v = f.of;
    float* least = f.least.data();
    base::parallel_rows(0, static_cast<std::int64_t>(bh), [&](std::int64_t b0, std::int64_t b1) {
      for (auto by = static_cast<std::size_t>(b0); by < static_cast<std::size_t>(b1); ++by) {
        std::size_t y1 = std::min(h, (by + 1) * Map::BLOCK_ROWS);
        for (std::size_t bx = 0; bx < bw; ++bx) {
          std::size_t x0 = bx * Map::BLOCK_COLUMNS;
          std::size_t x1 = std::min(w, x0 + Map::BLOCK_COLUMNS);
          float lo = std::numeric_limits<float>::infinity();
          bool nan = false;
          for (std::size_t y = by * Map::BLOCK_ROWS; y < y1; ++y) {
            const float* row = v + y * w;
            for (std::size_t x = x0; x < x1; ++x) {
              float d = row[x];
              nan = nan || std::isnan(d);
              lo = d < lo ? d : lo;
            }
          }
          // A NaN compares with no reach, so its block is always read.
          least[by * bw + bx] = nan ? std::numeric_limits<float>::quiet_NaN() : lo;
        }
      }
    });
  }
  floors = std::move(made);
}

void FxMaps::crop_within(const FloatPlane& plane, float reach, const geom::Rect& rect,
                         std::span<float> out) const {
  constexpr std::size_t BC = Map::BLOCK_COLUMNS;
  std::size_t bw = (width + BC - 1) / BC;
  std::size_t bh = (height + Map::BLOCK_ROWS - 1) / Map::BLOCK_ROWS;
  const PlaneFloors* f = nullptr;
  for (const PlaneFloors& c : floors) {
    if (c.of == plane.data() && c.least.size() == bw * bh) {
      f = &c;
    }
  }
  geom::Rect common = frame.intersect(rect);
  if (f == nullptr || !std::isfinite(reach) || plane.size() != width * height ||
      common.is_empty()) {
    crop_into(plane, rect, out);
    return;
  }
  crop_by_blocks(
      frame, width, plane.data(), rect, common, out,
      [&](std::size_t b, std::size_t block_row, const float* src, float* dst, std::size_t n) {
        float least = f->least[block_row * bw + b];
        if (least >= reach) {
          std::fill_n(dst, n, least);
        } else {
          std::copy_n(src, n, dst);
        }
      });
}

raster::Result<Map> FxMaps::crop(std::span<const float> plane, const geom::Rect& rect) const {
  auto values = crop_vec(plane, rect);
  if (!values) {
    return std::unexpected(values.error());
  }
  return Map{std::move(*values), rect.width(), rect.height(), {}};
}

std::size_t FxMaps::bytes() const {
  std::size_t planes = 1;
  for (const auto& list : maps) {
    planes += list.size();
  }
  for (const auto* p :
       {&inside, &outside, &outside_exact, &outline_outside, &outline_outside_exact}) {
    planes += p->has_value() ? 1 : 0;
  }
  constexpr std::size_t MAX = std::numeric_limits<std::size_t>::max();
  std::size_t area = 0;
  if (!checked_area(width, height, area) || area > MAX / 4) {
    return MAX;
  }
  if (area != 0 && planes > MAX / (4 * area)) {
    return MAX;
  }
  return 4 * area * planes;
}

std::optional<geom::Rect> FxMaps::stroke_frame(float outer_width) const {
  for (const auto& entry : stroke_frames) {
    if (entry.width == outer_width) {
      return entry.frame;
    }
  }
  return std::nullopt;
}

bool FxMaps::is_skipped(std::size_t effect_index) const {
  return std::find(skipped.begin(), skipped.end(), effect_index) != skipped.end();
}

}  // namespace ostrel::compose::effects
