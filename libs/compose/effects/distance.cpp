// Exact and chamfer distance fields of coverage maps.
//
// The exact fields fuse their finishing step into the transform's second pass (see edt.hpp), so
// that no intermediate distance or nearest list is written for them.
#include "compose/effects/distance.hpp"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <limits>
#include <tuple>
#include <type_traits>

#include <tbb/parallel_for_each.h>

#include "base/parallel.hpp"
#include "compose/effects/alloc.hpp"
#include "compose/effects/edt.hpp"
#include "compose/effects/units.hpp"

namespace ostrel::compose::effects::distance {
namespace {

constexpr float INF = std::numeric_limits<float>::infinity();
const float SQRT2 = std::sqrt(2.0f);
const float SQRT5 = std::sqrt(5.0f);

float square_of(std::size_t q) {
  return static_cast<float>(static_cast<std::uint64_t>(q) * static_cast<std::uint64_t>(q));
}

raster::Result<Nearest> far_fallback(std::size_t count) {
  auto distances = try_plane(count, FAR_DISTANCE);
  if (!distances) {
    return std::unexpected(distances.error());
  }
  auto nearest = try_vector<std::uint32_t>(count, 0);
  if (!nearest) {
    return std::unexpected(nearest.error());
  }
  return Nearest{std::move(*distances), std::move(*nearest)};
}

// One chamfer pass on values alone, in pass order: the forward pass walks rows top to bottom and
// pixels left to right; the backward pass is the same walk on the mirrored image. Only the
// previous pixel of a row depends on the pass's own progress in that row; the six candidates from
// the two rows already done are combined first. A candidate only ever replaces a value it is
// strictly below, so the order in which candidates are combined cannot change the values.
//
// Large maps run as a wavefront of skewed tiles on the worker pool: a tile holds `TILE_ROWS`
// rows of a block, each row `TILE_COLS` columns wide and starting two columns further left than
// the row above it, so that everything a row reads from the row above lies in the same tile, in
// the tile to its left, or (for the block's first rows) in the tile above and to the right. A
// tile is started once those two are done, never before, so no worker waits for another; every
// value is computed from the same final neighbours as in a serial walk, so the result does not
// depend on the threads.
class ChamferPass {
 public:
  ChamferPass(float* values, std::size_t width, std::size_t height, bool forward)
      : values_(values), w_(width), h_(height), forward_(forward) {}

  void run() {
    int threads = par_threads(w_ * h_);
    if (threads <= 1 || h_ < 3) {
      Scratch s(w_);
      for (std::size_t r = 0; r < h_; ++r) {
        walk(r, 0, w_, s, INF);
      }
      return;
    }
    blocks_ = (h_ + TILE_ROWS - 1) / TILE_ROWS;
    tiles_ = (w_ + 2 * (TILE_ROWS - 1) + TILE_COLS - 1) / TILE_COLS;
    pending_ = std::vector<std::atomic<std::uint8_t>>(blocks_ * tiles_);
    for (std::size_t i = 0; i < blocks_; ++i) {
      for (std::size_t j = 0; j < tiles_; ++j) {
        pending_[i * tiles_ + j].store(static_cast<std::uint8_t>((i > 0) + (j > 0)),
                                       std::memory_order_relaxed);
      }
    }
    const std::size_t first = 0;
    base::with_max_threads(threads, [&] {
      tbb::parallel_for_each(&first, &first + 1,
                             [&](std::size_t tile, tbb::feeder<std::size_t>& feeder) {
                               walk_tile(tile);
                               release(tile, feeder);
                             });
    });
  }

 private:
  static constexpr std::size_t TILE_ROWS = 32;
  // At least twice the rows, so that a block's first row finds the row above within two tiles.
  static constexpr std::size_t TILE_COLS = 128;
  static_assert(TILE_COLS >= 2 * TILE_ROWS);

  // Tile (i, j) covers, in row t of block i, columns j C - 2t up to (j + 1) C - 2t.
  void walk_tile(std::size_t tile) const {
    std::size_t i = tile / tiles_;
    std::size_t j = tile % tiles_;
    Scratch s(TILE_COLS);
    std::size_t r1 = std::min((i + 1) * TILE_ROWS, h_);
    for (std::size_t r = i * TILE_ROWS; r < r1; ++r) {
      auto shift = static_cast<std::ptrdiff_t>(2 * (r - i * TILE_ROWS));
      std::ptrdiff_t a = static_cast<std::ptrdiff_t>(j * TILE_COLS) - shift;
      std::ptrdiff_t b = static_cast<std::ptrdiff_t>((j + 1) * TILE_COLS) - shift;
      auto k0 = static_cast<std::size_t>(std::max<std::ptrdiff_t>(a, 0));
      auto k1 =
          static_cast<std::size_t>(std::min<std::ptrdiff_t>(b, static_cast<std::ptrdiff_t>(w_)));
      if (k0 < k1) {
        walk(r, k0, k1, s, k0 > 0 ? *at(r, k0 - 1) : INF);
      }
    }
  }

  // Hands on the tiles whose last missing neighbour `tile` was: the tile to its right, and the
  // tile below and to its left (below, for the last tile of a block).
  void release(std::size_t tile, tbb::feeder<std::size_t>& feeder) {
    std::size_t i = tile / tiles_;
    std::size_t j = tile % tiles_;
    auto ready = [&](std::size_t t) {
      if (pending_[t].fetch_sub(1, std::memory_order_acq_rel) == 1) {
        feeder.add(t);
      }
    };
    if (j + 1 < tiles_) {
      ready(tile + 1);
    }
    if (i + 1 < blocks_) {
      if (j > 0) {
        ready((i + 1) * tiles_ + j - 1);
      }
      if (j + 1 == tiles_) {
        ready((i + 1) * tiles_ + j);
      }
    }
  }

  struct Scratch {
    std::vector<float> near1;  // the row one step back, columns k0 - 2 .. k1 + 2
    std::vector<float> near2;  // two steps back
    std::vector<float> best;
    std::vector<float> from_left;
    explicit Scratch(std::size_t n) : near1(n + 4), near2(n + 4), best(n), from_left(n) {}
  };

  // The value of pass row r, pass column k.
  float* at(std::size_t r, std::size_t k) const {
    std::size_t y = forward_ ? r : h_ - 1 - r;
    std::size_t x = forward_ ? k : w_ - 1 - k;
    return values_ + y * w_ + x;
  }

  void load(std::vector<float>& padded, std::ptrdiff_t r, std::size_t k0, std::size_t k1) const {
    auto first = static_cast<std::ptrdiff_t>(k0) - 2;
    for (std::size_t i = 0; i < k1 - k0 + 4; ++i) {
      std::ptrdiff_t k = first + static_cast<std::ptrdiff_t>(i);
      bool outside = r < 0 || k < 0 || k >= static_cast<std::ptrdiff_t>(w_);
      padded[i] = outside ? INF : *at(static_cast<std::size_t>(r), static_cast<std::size_t>(k));
    }
  }

  // The smallest of the seven candidates from the two rows done before, for the pixel whose
  // neighbours lie around `a` (the row one step back) and `b` (two steps back). The candidates
  // are symmetric, so the result does not depend on the direction the rows are read in.
  static float candidates(const float* a, const float* b, float sqrt2, float sqrt5) {
    float m = INF;
    float c = a[-1] + sqrt2;
    m = c < m ? c : m;
    c = a[0] + 1.0f;
    m = c < m ? c : m;
    c = a[1] + sqrt2;
    m = c < m ? c : m;
    c = b[-1] + sqrt5;
    m = c < m ? c : m;
    c = b[1] + sqrt5;
    m = c < m ? c : m;
    c = a[-2] + sqrt5;
    m = c < m ? c : m;
    c = a[2] + sqrt5;
    m = c < m ? c : m;
    return m;
  }

  // Columns k0..k1 of pass row r; `left` is the value at k0 - 1. Returns the value at k1 - 1.
  float walk(std::size_t r, std::size_t k0, std::size_t k1, Scratch& s, float left) const {
    std::size_t n = k1 - k0;
    const float sqrt2 = SQRT2;
    const float sqrt5 = SQRT5;
    // best[i]: the smaller of the pixel's own value and its candidates from the rows above.
    float* best = s.best.data();
    float* v = at(r, k0);
    std::ptrdiff_t step = forward_ ? 1 : -1;
    if (r >= 2 && k0 >= 2 && k1 + 2 <= w_) {
      // Away from the borders the rows done before are read in place; the backward pass reads
      // them in image order, from its last column on, and turns the result round.
      std::size_t y1 = forward_ ? r - 1 : h_ - r;
      std::size_t y2 = forward_ ? r - 2 : h_ + 1 - r;
      std::size_t x0 = forward_ ? k0 : w_ - k1;
      const float* a = values_ + y1 * w_ + x0;
      const float* b = values_ + y2 * w_ + x0;
      const float* own = values_ + (forward_ ? r : h_ - 1 - r) * w_ + x0;
      // The pixels' own row is read here first; the rows below are a whole image row apart, so
      // the lines of the one two rows on are asked for now.
      if (r + 2 < h_) {
        const float* ahead = forward_ ? own + 2 * w_ : own - 2 * w_;
        for (std::size_t i = 0; i < n; i += 16) {
          __builtin_prefetch(ahead + i, 1);
        }
      }
      for (std::size_t i = 0; i < n; ++i) {
        float m = candidates(a + i, b + i, sqrt2, sqrt5);
        float cur = own[i];
        best[i] = m < cur ? m : cur;
      }
      if (!forward_) {
        std::reverse(best, best + n);
      }
    } else {
      auto rr = static_cast<std::ptrdiff_t>(r);
      load(s.near1, rr - 1, k0, k1);
      load(s.near2, rr - 2, k0, k1);
      for (std::size_t i = 0; i < n; ++i) {
        float m = candidates(s.near1.data() + i + 2, s.near2.data() + i + 2, sqrt2, sqrt5);
        float cur = v[static_cast<std::ptrdiff_t>(i) * step];
        best[i] = m < cur ? m : cur;
      }
    }
    // Each pixel then takes the value on its left plus 1 where that is smaller. Where the pixel
    // on the left kept its own best value, that step reads only best values and is worked out
    // ahead (`from_left`); only runs of pixels that took their left neighbour's value plus 1
    // remain a chain from pixel to pixel. The values are those of the plain walk.
    float* from_left = s.from_left.data();
    for (std::size_t i = 1; i < n; ++i) {
      float c = best[i - 1] + 1.0f;
      from_left[i] = c < best[i] ? c : best[i];
    }
    float c = left + 1.0f;
    float out = c < best[0] ? c : best[0];
    *v = out;
    std::size_t i = 1;
    while (i < n) {
      if (out == best[i - 1]) {
        do {
          out = from_left[i];
          v[static_cast<std::ptrdiff_t>(i) * step] = out;
          ++i;
        } while (i < n && out == best[i - 1]);
      } else {
        do {
          c = out + 1.0f;
          out = c < best[i] ? c : best[i];
          v[static_cast<std::ptrdiff_t>(i) * step] = out;
          ++i;
        } while (i < n && out != best[i - 1]);
      }
    }
    return out;
  }

  float* values_;
  std::size_t w_;
  std::size_t h_;
  bool forward_;
  std::size_t blocks_ = 0;
  std::size_t tiles_ = 0;
  std::vector<std::atomic<std::uint8_t>> pending_;
};

raster::Result<Field> chamfer_values(Field values, std::size_t width, std::size_t height) {
  if (width < 1 || height < 1) {
    return values;
  }
  ChamferPass(values.data(), width, height, true).run();
  ChamferPass(values.data(), width, height, false).run();
  return values;
}

constexpr std::uint32_t NO_SEED = 0xFFFFFFFFu;

// The field of a map without any seed, as the transform in single precision leaves it: every
// distance the root of FAR_DISTANCE, the nearest index the corner its envelopes end on.
void no_seed_field(Field& distances, std::vector<std::uint32_t>& nearest, std::size_t width,
                   std::size_t height) {
  float far = std::sqrt(FAR_DISTANCE);
  auto w32 = static_cast<std::uint32_t>(width);
  for (std::size_t y = 0; y < height; ++y) {
    std::uint32_t row = y == 0 ? 0 : static_cast<std::uint32_t>(height - 1);
    for (std::size_t x = 0; x < width; ++x) {
      std::uint32_t col = x == 0 ? 0 : static_cast<std::uint32_t>(width - 1);
      distances[y * width + x] = far;
      nearest[y * width + x] = row * w32 + col;
    }
  }
}

// An exact field: -0.5 on seeds, finish(distance to the nearest seed, its index) elsewhere.
template <class IsSeed, class Finish>
raster::Result<Field> exact_field(const Map& map, IsSeed is_seed_value, Finish finish) {
  std::size_t width = map.width;
  std::size_t height = map.height;
  std::size_t n = 0;
  if (!checked_area(width, height, n) || n >= (std::size_t{1} << 32)) {
    return try_plane(map.values.size(), std::sqrt(FAR_DISTANCE) - 0.5f);
  }
  // Every value is written below.
  auto out = try_plane_unset(n);
  if (!out || n == 0) {
    return out;
  }
  const float* v = map.values.data();
  float* o = out->data();
  auto done = detail::exact(
      width, height, [&](std::size_t i) { return is_seed_value(v[i]); },
      [&](std::size_t r, const std::int64_t* d, auto nearest_of) {
        float* row = o + r * width;
        for (std::size_t x = 0; x < width; ++x) {
          row[x] = d[x] == 0 ? -0.5f : finish(std::sqrt(static_cast<float>(d[x])), nearest_of(x));
        }
      },
      v);
  if (!done) {
    return std::unexpected(done.error());
  }
  if (!*done) {
    // No seed: the distance of the transform without seeds, with its nearest corner.
    float distance = std::sqrt(FAR_DISTANCE);
    for (std::size_t y = 0; y < height; ++y) {
      std::uint32_t row = y == 0 ? 0 : static_cast<std::uint32_t>(height - 1);
      for (std::size_t x = 0; x < width; ++x) {
        std::uint32_t col = x == 0 ? 0 : static_cast<std::uint32_t>(width - 1);
        o[y * width + x] = finish(distance, row * static_cast<std::uint32_t>(width) + col);
      }
    }
  }
  return out;
}

}  // namespace

void dt1(std::span<const float> f, std::span<float> d, std::span<std::size_t> v, std::span<float> z,
         std::span<std::uint32_t> arg) {
  std::size_t n = f.size();
  if (n == 0) {
    return;
  }
  assert(v.size() >= n && z.size() >= n + 1);
  std::size_t k = 0;
  v[0] = 0;
  z[0] = -INF;
  z[1] = INF;
  for (std::size_t q = 1; q < n; ++q) {
    float fq = f[q] + square_of(q);
    float twice_q = static_cast<float>(q) + static_cast<float>(q);
    float s = 0;
    for (;;) {
      std::size_t p = v[k];
      s = (fq - (f[p] + square_of(p))) /
          (twice_q - (static_cast<float>(p) + static_cast<float>(p)));
      // A NaN boundary counts as greater, so it stops the popping.
      if (k > 0 && s <= z[k]) {
        --k;
        continue;
      }
      break;
    }
    if (k == 0 && s <= z[0]) {
      v[0] = q;
      z[0] = -INF;
      z[1] = INF;
    } else {
      ++k;
      v[k] = q;
      z[k] = s;
      z[k + 1] = INF;
    }
  }
  std::size_t j = 0;
  for (std::size_t x = 0; x < d.size(); ++x) {
    float fx = static_cast<float>(x);
    while (z[j + 1] < fx) {
      ++j;
    }
    std::size_t p = v[j];
    float dx = static_cast<float>(static_cast<std::int64_t>(x) - static_cast<std::int64_t>(p));
    d[x] = dx * dx + f[p];
    arg[x] = static_cast<std::uint32_t>(p);
  }
}

raster::Result<Nearest> edt_nearest(std::span<const std::uint8_t> seeds, std::size_t width,
                                    std::size_t height) {
  std::size_t n = 0;
  if (!checked_area(width, height, n) || n >= (std::size_t{1} << 32) || n != seeds.size()) {
    return far_fallback(seeds.size());
  }
  // Every distance is written below.
  auto distances = try_plane_unset(n);
  if (!distances) {
    return std::unexpected(distances.error());
  }
  auto nearest = try_vector<std::uint32_t>(n, 0);
  if (!nearest) {
    return std::unexpected(nearest.error());
  }
  if (n == 0) {
    return Nearest{};
  }
  float* dist = distances->data();
  std::uint32_t* near = nearest->data();
  auto done = detail::exact(
      width, height, [&](std::size_t i) { return seeds[i] != 0; },
      [&](std::size_t r, const std::int64_t* d, auto nearest_of) {
        for (std::size_t x = 0; x < width; ++x) {
          dist[r * width + x] = std::sqrt(static_cast<float>(d[x]));
          near[r * width + x] = nearest_of(x);
        }
      });
  if (!done) {
    return std::unexpected(done.error());
  }
  if (!*done) {
    no_seed_field(*distances, *nearest, width, height);
  }
  return Nearest{std::move(*distances), std::move(*nearest)};
}

raster::Result<Seeds> covered_empty(const Map& map) {
  return covered(map, [](float v) { return v <= EMPTY_COVERAGE; });
}

raster::Result<Seeds> covered_full(const Map& map) {
  return covered(map, [](float v) { return v > EMPTY_COVERAGE; });
}

raster::Result<Map> local_coverage(const Map& map) {
  if (map.width < 1 || map.height < 1) {
    return map;
  }
  assert(map.values.size() == map.width * map.height);
  auto w = static_cast<std::int64_t>(map.width);
  auto h = static_cast<std::int64_t>(map.height);
  const float* v = map.values.data();
  // Every value is written below.
  auto values = try_plane_unset(map.values.size());
  if (!values) {
    return std::unexpected(values.error());
  }
  // Row by row: the neighbours are read in the same order at the border and inside, only the
  // inside skips the tests for the map's edges.
  par_units(
      values->size(), std::span<float>(*values), map.width, std::span<float>(), 0,
      [] { return NoScratch{}; },
      [&](NoScratch&, std::size_t unit, std::span<float> out, std::span<float>) {
        auto y = static_cast<std::int64_t>(unit);
        const float* row = v + y * w;
        bool inner_row = y > 0 && y + 1 < h;
        for (std::int64_t x = 0; x < w; ++x) {
          float c = row[x];
          if (!(c > EMPTY_COVERAGE)) {
            out[static_cast<std::size_t>(x)] = c;
            continue;
          }
          // m starts covered and is never NaN, so `max` takes what fmax would, NaN neighbours
          // included (a comparison with NaN is false), without a library call per tap.
          float m = c;
          auto max = [](float a, float b) { return b > a ? b : a; };
          if (inner_row && x > 0 && x + 1 < w) {
            for (std::int64_t dy = -1; dy <= 1; ++dy) {
              const float* r = row + dy * w + x;
              m = max(m, r[-1]);
              m = max(m, r[0]);
              m = max(m, r[1]);
            }
          } else {
            for (std::int64_t dy = -1; dy <= 1; ++dy) {
              std::int64_t ny = y + dy;
              if (ny < 0 || ny >= h) {
                continue;
              }
              for (std::int64_t dx = -1; dx <= 1; ++dx) {
                std::int64_t nx = x + dx;
                if (nx < 0 || nx >= w) {
                  continue;
                }
                m = max(m, v[ny * w + nx]);
              }
            }
          }
          out[static_cast<std::size_t>(x)] = std::min(c / m, 1.0f);
        }
      });
  return Map{std::move(*values), map.width, map.height, {}};
}

raster::Result<Chamfer> chamfer_from(Field start, std::size_t width, std::size_t height) {
  auto nearest = try_vector<std::size_t>(start.size(), 0);
  if (!nearest) {
    return std::unexpected(nearest.error());
  }
  for (std::size_t i = 0; i < nearest->size(); ++i) {
    (*nearest)[i] = i;
  }
  if (width < 1 || height < 1) {
    return Chamfer{std::move(start), std::move(*nearest)};
  }
  assert(start.size() == width * height);
  struct Step {
    int dx;
    int dy;
    float cost;
  };
  const Step mask[8] = {{-1, 0, 1.0f},   {-1, -1, SQRT2}, {0, -1, 1.0f},   {1, -1, SQRT2},
                        {-1, -2, SQRT5}, {1, -2, SQRT5},  {-2, -1, SQRT5}, {2, -1, SQRT5}};
  auto w = static_cast<std::int64_t>(width);
  auto h = static_cast<std::int64_t>(height);
  float* v = start.data();
  std::size_t* near = nearest->data();
  auto relax = [&](std::int64_t x, std::int64_t y, int sign) {
    std::size_t i = static_cast<std::size_t>(y * w + x);
    for (const Step& s : mask) {
      std::int64_t nx = x + sign * s.dx;
      std::int64_t ny = y + sign * s.dy;
      if (nx < 0 || ny < 0 || nx >= w || ny >= h) {
        continue;
      }
      std::size_t j = static_cast<std::size_t>(ny * w + nx);
      float candidate = s.cost + v[j];
      if (candidate < v[i]) {
        v[i] = candidate;
        near[i] = near[j];
      }
    }
  };
  for (std::int64_t y = 0; y < h; ++y) {
    for (std::int64_t x = 0; x < w; ++x) {
      relax(x, y, 1);
    }
  }
  for (std::int64_t y = h - 1; y >= 0; --y) {
    for (std::int64_t x = w - 1; x >= 0; --x) {
      relax(x, y, -1);
    }
  }
  return Chamfer{std::move(start), std::move(*nearest)};
}

raster::Result<Field> dist_inside_by(const Map& map, bool chamfer) {
  assert(map.values.size() == map.width * map.height);
  const float* v = map.values.data();
  if (chamfer) {
    auto lc = local_coverage(map);
    if (!lc) {
      return std::unexpected(lc.error());
    }
    // The start values replace the relative coverage in its own plane.
    Field start = std::move(lc->values);
    std::size_t row = std::max<std::size_t>(map.width, 1);
    par_units(
        start.size(), std::span<float>(start), row, std::span<float>(), 0,
        [] { return NoScratch{}; },
        [&](NoScratch&, std::size_t unit, std::span<float> values, std::span<float>) {
          std::size_t base = unit * row;
          for (std::size_t k = 0; k < values.size(); ++k) {
            float r = values[k];
            values[k] = v[base + k] <= EMPTY_COVERAGE ? 0.0f : r < FULL_COVERAGE ? r : FAR_DISTANCE;
          }
        });
    auto dist = chamfer_values(std::move(start), map.width, map.height);
    if (!dist) {
      return dist;
    }
    par_units(
        dist->size(), std::span<float>(*dist), row, std::span<float>(), 0,
        [] { return NoScratch{}; },
        [&](NoScratch&, std::size_t unit, std::span<float> values, std::span<float>) {
          std::size_t base = unit * row;
          for (std::size_t k = 0; k < values.size(); ++k) {
            values[k] = v[base + k] <= EMPTY_COVERAGE ? -0.5f : values[k] - 0.5f;
          }
        });
    return dist;
  }
  return exact_field(
      map, [](float c) { return c <= EMPTY_COVERAGE; },
      [](float distance, std::uint32_t) { return distance - 0.5f; });
}

raster::Result<Field> dist_outside_by(const Map& map, bool chamfer) {
  assert(map.values.size() == map.width * map.height);
  const float* v = map.values.data();
  std::size_t row = std::max<std::size_t>(map.width, 1);
  if (chamfer) {
    auto start = par_fill<float>(map.width, map.height, [&](std::size_t i) {
      return v[i] > EMPTY_COVERAGE ? 1.0f - std::min(v[i], 1.0f) : FAR_DISTANCE;
    });
    if (!start) {
      return start;
    }
    auto dist = chamfer_values(std::move(*start), map.width, map.height);
    if (!dist) {
      return dist;
    }
    par_units(
        dist->size(), std::span<float>(*dist), row, std::span<float>(), 0,
        [] { return NoScratch{}; },
        [&](NoScratch&, std::size_t unit, std::span<float> values, std::span<float>) {
          std::size_t base = unit * row;
          for (std::size_t k = 0; k < values.size(); ++k) {
            values[k] = v[base + k] > EMPTY_COVERAGE ? -0.5f : values[k] - 0.5f;
          }
        });
    return dist;
  }
  return exact_field(
      map, [](float c) { return c > EMPTY_COVERAGE; },
      [v](float distance, std::uint32_t nearest) {
        return (distance - 0.5f) + (1.0f - std::min(v[nearest], 1.0f));
      });
}

}  // namespace ostrel::compose::effects::distance
