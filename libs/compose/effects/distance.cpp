// Exact and chamfer distance fields of coverage maps.
//
// The exact transform runs its two passes on blocks of 16 columns (pass 1) and 16 rows (pass 2)
// so that both passes read the image a row at a time; every line is still transformed on its own,
// so the blocks change nothing in the result.
#include "compose/effects/distance.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

#include "compose/effects/alloc.hpp"
#include "compose/effects/units.hpp"

namespace ostrel::compose::effects::distance {
namespace {

constexpr float INF = std::numeric_limits<float>::infinity();
constexpr std::size_t BLOCK = 16;
const float SQRT2 = std::sqrt(2.0f);
const float SQRT5 = std::sqrt(5.0f);

float square_of(std::size_t q) {
  return static_cast<float>(static_cast<std::uint64_t>(q) * static_cast<std::uint64_t>(q));
}

struct BlockScratch {
  Dt1Scratch line;
  std::vector<float> block;
  BlockScratch(std::size_t n, std::size_t block_values) : line(n), block(block_values) {}
};

raster::Result<Nearest> far_fallback(std::size_t count) {
  auto distances = try_vector<float>(count, FAR_DISTANCE);
  if (!distances) {
    return std::unexpected(distances.error());
  }
  auto nearest = try_vector<std::uint32_t>(count, 0);
  if (!nearest) {
    return std::unexpected(nearest.error());
  }
  return Nearest{std::move(*distances), std::move(*nearest)};
}

template <class Pred>
raster::Result<Seeds> seeds_of(const Map& map, Pred pred) {
  const float* v = map.values.data();
  return par_fill<std::uint8_t>(map.width, map.height, 0,
                                [&](std::size_t i) -> std::uint8_t { return pred(v[i]) ? 1 : 0; });
}

// The chamfer forward and backward passes on values alone. Only the left (forward) or right
// (backward) neighbour depends on the pass's own progress in a row; the six candidates from the
// rows already done are combined first. A candidate only ever replaces a value it is strictly
// below, so the order of the candidates cannot change the values.
raster::Result<Field> chamfer_values(Field values, std::size_t width, std::size_t height) {
  if (width < 1 || height < 1) {
    return values;
  }
  auto scratch = try_vector<float>(3 * (width + 4), INF);
  if (!scratch) {
    return std::unexpected(scratch.error());
  }
  float* near1 = scratch->data();      // the row one step back, padded by 2
  float* near2 = near1 + (width + 4);  // two steps back
  float* best = near2 + (width + 4);   // candidates from those rows
  auto load = [&](float* padded, std::ptrdiff_t row) {
    if (row < 0 || row >= static_cast<std::ptrdiff_t>(height)) {
      std::fill_n(padded, width + 4, INF);
      return;
    }
    padded[0] = padded[1] = INF;
    padded[width + 2] = padded[width + 3] = INF;
    std::copy_n(values.data() + static_cast<std::size_t>(row) * width, width, padded + 2);
  };
  auto candidates = [&](const float* p1, const float* p2, int dir) {
    // p1[x + 2 + d] is the pixel d columns along the row one step back, p2 likewise.
    for (std::size_t x = 0; x < width; ++x) {
      const float* a = p1 + x + 2;
      const float* b = p2 + x + 2;
      float m = INF;
      float c = a[-dir] + SQRT2;
      m = c < m ? c : m;
      c = a[0] + 1.0f;
      m = c < m ? c : m;
      c = a[dir] + SQRT2;
      m = c < m ? c : m;
      c = b[-dir] + SQRT5;
      m = c < m ? c : m;
      c = b[dir] + SQRT5;
      m = c < m ? c : m;
      c = a[-2 * dir] + SQRT5;
      m = c < m ? c : m;
      c = a[2 * dir] + SQRT5;
      m = c < m ? c : m;
      best[x] = m;
    }
  };
  auto h = static_cast<std::ptrdiff_t>(height);
  for (std::ptrdiff_t y = 0; y < h; ++y) {
    load(near1, y - 1);
    load(near2, y - 2);
    candidates(near1, near2, 1);
    float* row = values.data() + static_cast<std::size_t>(y) * width;
    float left = INF;
    for (std::size_t x = 0; x < width; ++x) {
      float cur = row[x];
      float m = best[x];
      cur = m < cur ? m : cur;
      float c = left + 1.0f;
      cur = c < cur ? c : cur;
      row[x] = cur;
      left = cur;
    }
  }
  for (std::ptrdiff_t y = h - 1; y >= 0; --y) {
    load(near1, y + 1);
    load(near2, y + 2);
    candidates(near1, near2, -1);
    float* row = values.data() + static_cast<std::size_t>(y) * width;
    float right = INF;
    for (std::size_t x = width; x-- > 0;) {
      float cur = row[x];
      float m = best[x];
      cur = m < cur ? m : cur;
      float c = right + 1.0f;
      cur = c < cur ? c : cur;
      row[x] = cur;
      right = cur;
    }
  }
  return values;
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
  auto sq = try_vector<float>(n, 0.0f);
  if (!sq) {
    return std::unexpected(sq.error());
  }
  auto rows = try_vector<std::uint32_t>(n, 0);
  if (!rows) {
    return std::unexpected(rows.error());
  }
  if (n == 0) {
    return Nearest{};
  }
  std::size_t line = std::max(width, height);

  // Pass 1: every column, stored transposed (column c at c x height).
  par_units(
      n, std::span<float>(*sq), BLOCK * height, std::span<std::uint32_t>(*rows), BLOCK * height,
      [&] { return BlockScratch(line, BLOCK * height); },
      [&](BlockScratch& s, std::size_t unit, std::span<float> d, std::span<std::uint32_t> arg) {
        std::size_t c0 = unit * BLOCK;
        std::size_t cols = d.size() / height;
        float* block = s.block.data();
        for (std::size_t y = 0; y < height; ++y) {
          const std::uint8_t* row = seeds.data() + y * width + c0;
          for (std::size_t c = 0; c < cols; ++c) {
            block[c * height + y] = row[c] != 0 ? 0.0f : FAR_DISTANCE;
          }
        }
        for (std::size_t c = 0; c < cols; ++c) {
          dt1(std::span<const float>(block + c * height, height), d.subspan(c * height, height),
              s.line.v, s.line.z, arg.subspan(c * height, height));
        }
      });

  auto distances = try_vector<float>(n, 0.0f);
  if (!distances) {
    return std::unexpected(distances.error());
  }
  auto nearest = try_vector<std::uint32_t>(n, 0);
  if (!nearest) {
    return std::unexpected(nearest.error());
  }
  const float* inter = sq->data();
  const std::uint32_t* inter_rows = rows->data();
  auto w32 = static_cast<std::uint32_t>(width);

  // Pass 2: every row of the transposed intermediate.
  par_units(
      n, std::span<float>(*distances), BLOCK * width, std::span<std::uint32_t>(*nearest),
      BLOCK * width, [&] { return BlockScratch(line, BLOCK * width); },
      [&](BlockScratch& s, std::size_t unit, std::span<float> dist, std::span<std::uint32_t> near) {
        std::size_t r0 = unit * BLOCK;
        std::size_t count = dist.size() / width;
        float* block = s.block.data();
        for (std::size_t x = 0; x < width; ++x) {
          const float* col = inter + x * height + r0;
          for (std::size_t b = 0; b < count; ++b) {
            block[b * width + x] = col[b];
          }
        }
        std::span<float> d(s.line.d.data(), width);
        std::span<std::uint32_t> arg(s.line.arg.data(), width);
        for (std::size_t b = 0; b < count; ++b) {
          dt1(std::span<const float>(block + b * width, width), d, s.line.v, s.line.z, arg);
          std::size_t r = r0 + b;
          float* out = dist.data() + b * width;
          std::uint32_t* out_near = near.data() + b * width;
          for (std::size_t x = 0; x < width; ++x) {
            out[x] = std::sqrt(d[x]);
            std::uint32_t a = arg[x];
            out_near[x] = inter_rows[r + static_cast<std::size_t>(a) * height] * w32 + a;
          }
        }
      });
  return Nearest{std::move(*distances), std::move(*nearest)};
}

raster::Result<Seeds> covered_empty(const Map& map) {
  return seeds_of(map, [](float v) { return v <= EMPTY_COVERAGE; });
}

raster::Result<Seeds> covered_full(const Map& map) {
  return seeds_of(map, [](float v) { return v > EMPTY_COVERAGE; });
}

raster::Result<Map> local_coverage(const Map& map) {
  if (map.width < 1 || map.height < 1) {
    return map;
  }
  assert(map.values.size() == map.width * map.height);
  auto w = static_cast<std::int64_t>(map.width);
  auto h = static_cast<std::int64_t>(map.height);
  const float* v = map.values.data();
  auto values = par_fill<float>(map.width, map.height, 0.0f, [&](std::size_t i) {
    float c = v[i];
    if (!(c > EMPTY_COVERAGE)) {
      return c;
    }
    auto x = static_cast<std::int64_t>(i % map.width);
    auto y = static_cast<std::int64_t>(i / map.width);
    float m = c;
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
        m = std::fmax(m, v[ny * w + nx]);
      }
    }
    return std::min(c / m, 1.0f);
  });
  if (!values) {
    return std::unexpected(values.error());
  }
  return Map{std::move(*values), map.width, map.height};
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
    const float* r = lc->values.data();
    auto start = par_fill<float>(map.width, map.height, 0.0f, [&](std::size_t i) {
      if (v[i] <= EMPTY_COVERAGE) {
        return 0.0f;
      }
      return r[i] < FULL_COVERAGE ? r[i] : FAR_DISTANCE;
    });
    if (!start) {
      return start;
    }
    lc->values = {};
    auto dist = chamfer_values(std::move(*start), map.width, map.height);
    if (!dist) {
      return dist;
    }
    std::size_t row = std::max<std::size_t>(map.width, 1);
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
  auto seeds = covered_empty(map);
  if (!seeds) {
    return std::unexpected(seeds.error());
  }
  auto edt = edt_nearest(*seeds, map.width, map.height);
  if (!edt) {
    return std::unexpected(edt.error());
  }
  Field out = std::move(edt->distances);
  edt->nearest = {};
  const std::uint8_t* s = seeds->data();
  std::size_t row = std::max<std::size_t>(map.width, 1);
  par_units(
      out.size(), std::span<float>(out), row, std::span<float>(), 0, [] { return NoScratch{}; },
      [&](NoScratch&, std::size_t unit, std::span<float> values, std::span<float>) {
        std::size_t base = unit * row;
        for (std::size_t k = 0; k < values.size(); ++k) {
          values[k] = s[base + k] != 0 ? -0.5f : values[k] - 0.5f;
        }
      });
  return out;
}

raster::Result<Field> dist_outside_by(const Map& map, bool chamfer) {
  assert(map.values.size() == map.width * map.height);
  const float* v = map.values.data();
  std::size_t row = std::max<std::size_t>(map.width, 1);
  if (chamfer) {
    auto start = par_fill<float>(map.width, map.height, 0.0f, [&](std::size_t i) {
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
  auto seeds = covered_full(map);
  if (!seeds) {
    return std::unexpected(seeds.error());
  }
  auto edt = edt_nearest(*seeds, map.width, map.height);
  if (!edt) {
    return std::unexpected(edt.error());
  }
  Field out = std::move(edt->distances);
  const std::uint32_t* near = edt->nearest.data();
  const std::uint8_t* s = seeds->data();
  par_units(
      out.size(), std::span<float>(out), row, std::span<float>(), 0, [] { return NoScratch{}; },
      [&](NoScratch&, std::size_t unit, std::span<float> values, std::span<float>) {
        std::size_t base = unit * row;
        for (std::size_t k = 0; k < values.size(); ++k) {
          std::size_t i = base + k;
          values[k] = s[i] != 0 ? -0.5f : (values[k] - 0.5f) + (1.0f - std::min(v[near[i]], 1.0f));
        }
      });
  return out;
}

}  // namespace ostrel::compose::effects::distance
