// Box and tent passes with running sums (one line, or several side by side), the blocked
// transpose, and the dilation.
#include "compose/effects/blur.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "base/parallel.hpp"
#include "compose/effects/alloc.hpp"
#include "compose/effects/distance.hpp"
#include "compose/effects/units.hpp"

namespace ostrel::compose::effects::blur {
namespace {

constexpr std::size_t TRANSPOSE_BLOCK = 32;
// Rows ahead of a column group's walk whose samples are asked for early.
constexpr std::size_t COLUMN_AHEAD = 16;

struct BoxShape {
  double s = 1;        // the clamped size: the box's total width
  std::int64_t b = 0;  // half-width in whole samples
  double e = 0;        // weight of the two end samples
};

BoxShape box_shape(float size) {
  float clamped = std::isnan(size) ? 1.0f : std::clamp(size, 1.0f, 512.0f);
  double h = static_cast<double>(clamped) / 2.0;
  auto b = static_cast<std::int64_t>(std::max(std::ceil(h - 0.5), 0.0));
  double e = std::clamp(h - (static_cast<double>(b) - 0.5), 0.0, 1.0);
  return {static_cast<double>(clamped), b, e};
}

// The running box: `at(k)` reads source sample k (0 outside the source). The sum of the window's
// inner samples is reset to exactly 0 once the last non-zero sample has left it, so that rounding
// never accumulates over empty stretches.
template <class At>
void box_run(At at, std::int64_t a, double* dst, std::size_t m, const BoxShape& box) {
  std::int64_t b = box.b;
  if (b == 0) {
    for (std::size_t i = 0; i < m; ++i) {
      dst[i] = at(a + static_cast<std::int64_t>(i));
    }
    return;
  }
  double sum = 0;
  std::int64_t last = a - b - 1;
  for (std::int64_t k = a - b + 1; k <= a + b - 1; ++k) {
    double v = at(k);
    sum += v;
    if (v != 0.0) {
      last = k;
    }
  }
  for (std::size_t i = 0; i < m; ++i) {
    auto ii = static_cast<std::int64_t>(i);
    double left = at(a - b + ii);
    double right = at(a + b + ii);
    if (right != 0.0) {
      last = a + b + ii;
    }
    dst[i] = (sum + (left + right) * box.e) / box.s;
    sum += right - at(a - b + ii + 1);
    if (last < a - b + ii + 2) {
      sum = 0.0;
    }
  }
}

struct LineScratch {
  std::vector<double> padded;  // the row with zeros around it
  std::vector<double> mid;     // the first pass, with zeros around it
};

// tent_line with buffers that need no bounds checks; the arithmetic is the same as box_line's.
void tent_row(const float* src, float* dst, std::size_t n, const BoxShape& box,
              LineScratch& scratch) {
  auto c = static_cast<std::size_t>(box.b);
  std::size_t pad = 2 * c + 2;
  std::size_t mid_len = n + 2 * c;
  scratch.padded.assign(n + 2 * pad, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    scratch.padded[pad + i] = src[i];
  }
  scratch.mid.assign(mid_len + 2 * pad, 0.0);
  const double* p = scratch.padded.data() + pad;
  box_run([p](std::int64_t k) { return p[k]; }, -static_cast<std::int64_t>(c),
          scratch.mid.data() + pad, mid_len, box);
  const double* q = scratch.mid.data() + pad;
  std::vector<double>& out = scratch.padded;  // reused for the second pass
  box_run([q](std::int64_t k) { return q[k]; }, static_cast<std::int64_t>(c), out.data(), n, box);
  for (std::size_t i = 0; i < n; ++i) {
    dst[i] = static_cast<float>(out[i]);
  }
}

// The running box of `box_run` on `LANES` independent lines at once, stored interleaved: sample
// k of lane l at src[k * LANES + l] (the caller pads with zeros so that every index read exists).
// Each lane does exactly the arithmetic of `box_run`, in the same order; only the loop over the
// lanes is inside, so that it needs no branches and the lanes hide each other's latencies. The
// position of the last non-zero sample is kept as a double (exact for any line length here).
constexpr std::size_t LANES = 8;

void box_lanes(const double* src, std::int64_t a, double* dst, std::size_t m, const BoxShape& box) {
  std::int64_t b = box.b;
  if (b == 0) {
    for (std::size_t i = 0; i < m; ++i) {
      const double* in =
          src + (a + static_cast<std::int64_t>(i)) * static_cast<std::int64_t>(LANES);
      for (std::size_t l = 0; l < LANES; ++l) {
        dst[i * LANES + l] = in[l];
      }
    }
    return;
  }
  auto at = [src](std::int64_t k) { return src + k * static_cast<std::int64_t>(LANES); };
  double sum[LANES];
  double last[LANES];
  for (std::size_t l = 0; l < LANES; ++l) {
    sum[l] = 0.0;
    last[l] = static_cast<double>(a - b - 1);
  }
  for (std::int64_t k = a - b + 1; k <= a + b - 1; ++k) {
    const double* in = at(k);
    auto kd = static_cast<double>(k);
    for (std::size_t l = 0; l < LANES; ++l) {
      sum[l] += in[l];
      last[l] = in[l] != 0.0 ? kd : last[l];
    }
  }
  const double e = box.e;
  const double s = box.s;
  for (std::size_t i = 0; i < m; ++i) {
    auto ii = static_cast<std::int64_t>(i);
    const double* left = at(a - b + ii);
    const double* right = at(a + b + ii);
    const double* next = at(a - b + ii + 1);
    auto right_at = static_cast<double>(a + b + ii);
    auto keep_from = static_cast<double>(a - b + ii + 2);
    double* out = dst + i * LANES;
    for (std::size_t l = 0; l < LANES; ++l) {
      double r = right[l];
      last[l] = r != 0.0 ? right_at : last[l];
      out[l] = (sum[l] + (left[l] + r) * e) / s;
      double moved = sum[l] + (r - next[l]);
      sum[l] = last[l] < keep_from ? 0.0 : moved;
    }
  }
}

// Scratch of one worker of the lane passes: a line group with zeros around it, and the first
// pass with zeros around it.
struct LaneScratch {
  std::vector<double> padded;
  std::vector<double> mid;
};

// The tent of `LANES` lines of n samples: line l's sample k read by `load(k, l)`, its result
// handed to `store(k, l, value)` for the first `lanes` lines. `fetch(k)` is called before the
// samples k are read and again before they are stored, to ask for memory ahead. The same two
// box passes as `tent_row`.
template <class Load, class Store, class Fetch>
void tent_lanes(std::size_t n, std::size_t lanes, const BoxShape& box, LaneScratch& scratch,
                Load load, Store store, Fetch fetch) {
  auto c = static_cast<std::size_t>(box.b);
  std::size_t pad = 2 * c + 2;
  std::size_t mid_len = n + 2 * c;
  scratch.padded.assign((n + 2 * pad) * LANES, 0.0);
  scratch.mid.assign((mid_len + 2 * pad) * LANES, 0.0);
  double* p = scratch.padded.data() + pad * LANES;
  for (std::size_t k = 0; k < n; ++k) {
    fetch(k);
    for (std::size_t l = 0; l < lanes; ++l) {
      p[k * LANES + l] = load(k, l);
    }
  }
  box_lanes(p, -static_cast<std::int64_t>(c), scratch.mid.data() + pad * LANES, mid_len, box);
  const double* q = scratch.mid.data() + pad * LANES;
  double* out = scratch.padded.data();  // reused for the second pass
  box_lanes(q, static_cast<std::int64_t>(c), out, n, box);
  for (std::size_t k = 0; k < n; ++k) {
    fetch(k);
    for (std::size_t l = 0; l < lanes; ++l) {
      store(k, l, static_cast<float>(out[k * LANES + l]));
    }
  }
}

// The tent of every row of a width x height plane, in place: groups of `LANES` rows as parallel
// units.
void tent_rows(std::span<float> plane, std::size_t width, std::size_t height, const BoxShape& box) {
  std::size_t groups = (height + LANES - 1) / LANES;
  std::vector<std::uint8_t> units(groups);
  float* v = plane.data();
  distance::par_units(
      plane.size(), std::span<std::uint8_t>(units), 1, std::span<std::uint8_t>(), 0,
      [] { return LaneScratch{}; },
      [&](LaneScratch& scratch, std::size_t g, std::span<std::uint8_t>, std::span<std::uint8_t>) {
        std::size_t r0 = g * LANES;
        std::size_t lanes = std::min(LANES, height - r0);
        float* rows = v + r0 * width;
        tent_lanes(
            width, lanes, box, scratch,
            [&](std::size_t k, std::size_t l) { return static_cast<double>(rows[l * width + k]); },
            [&](std::size_t k, std::size_t l, float value) { rows[l * width + k] = value; },
            [](std::size_t) {});
      });
}

// The tent of every column, in place: groups of `LANES` neighbouring columns as parallel units,
// each read and written a row at a time, so that no transposed copy of the plane is needed.
void tent_columns(std::span<float> plane, std::size_t width, std::size_t height,
                  const BoxShape& box) {
  std::size_t groups = (width + LANES - 1) / LANES;
  std::vector<std::uint8_t> units(groups);
  float* v = plane.data();
  distance::par_units(
      plane.size(), std::span<std::uint8_t>(units), 1, std::span<std::uint8_t>(), 0,
      [] { return LaneScratch{}; },
      [&](LaneScratch& scratch, std::size_t g, std::span<std::uint8_t>, std::span<std::uint8_t>) {
        std::size_t c0 = g * LANES;
        std::size_t lanes = std::min(LANES, width - c0);
        float* cols = v + c0;
        tent_lanes(
            height, lanes, box, scratch,
            [&](std::size_t k, std::size_t l) { return static_cast<double>(cols[k * width + l]); },
            [&](std::size_t k, std::size_t l, float value) { cols[k * width + l] = value; },
            [&](std::size_t k) {
              // A group's samples lie a whole row apart, farther than the hardware follows.
              if (k + COLUMN_AHEAD < height) {
                __builtin_prefetch(cols + (k + COLUMN_AHEAD) * width, 1);
              }
            });
      });
}

// The transpose of a width x height plane into `out` (of the same size): output rows (source
// columns) in blocks of 32 as parallel units. Each 32 x 32 tile is read by source rows into a
// small local tile and written by output rows, so that neither side walks a long stride.
void transpose_into(std::span<const float> plane, std::size_t width, std::size_t height,
                    std::span<float> out) {
  if (width == 0 || height == 0) {
    return;
  }
  distance::par_units(
      plane.size(), out, TRANSPOSE_BLOCK * height, std::span<float>(), 0,
      [] { return distance::NoScratch{}; },
      [&](distance::NoScratch&, std::size_t unit, std::span<float> block, std::span<float>) {
        std::size_t c0 = unit * TRANSPOSE_BLOCK;
        std::size_t cols = block.size() / height;
        float tile[TRANSPOSE_BLOCK][TRANSPOSE_BLOCK + 1];
        for (std::size_t r0 = 0; r0 < height; r0 += TRANSPOSE_BLOCK) {
          std::size_t rows = std::min(TRANSPOSE_BLOCK, height - r0);
          for (std::size_t r = 0; r < rows; ++r) {
            const float* in = plane.data() + (r0 + r) * width + c0;
            for (std::size_t c = 0; c < cols; ++c) {
              tile[r][c] = in[c];
            }
          }
          for (std::size_t c = 0; c < cols; ++c) {
            float* o = block.data() + c * height + r0;
            for (std::size_t r = 0; r < rows; ++r) {
              o[r] = tile[r][c];
            }
          }
        }
      });
}

}  // namespace

TentKernel tent_kernel(float size) {
  BoxShape box = box_shape(size);
  double h = box.s / 2.0;
  std::int64_t b = box.b;
  std::vector<double> weights;
  double total = 0;
  for (std::int64_t k = -b; k <= b; ++k) {
    auto kd = static_cast<double>(k);
    double w = std::max(std::min(kd + 0.5, h) - std::max(kd - 0.5, -h), 0.0);
    weights.push_back(w);
    total += w;
  }
  for (double& w : weights) {
    w /= total;
  }
  std::vector<double> tent(2 * weights.size() - 1, 0.0);
  for (std::size_t i = 0; i < weights.size(); ++i) {
    for (std::size_t j = 0; j < weights.size(); ++j) {
      tent[i + j] += weights[i] * weights[j];
    }
  }
  return {static_cast<std::size_t>(2 * b), std::move(tent)};
}

void box_line(std::span<const double> src, std::int64_t start, std::span<double> dst, float size) {
  auto n = static_cast<std::int64_t>(src.size());
  box_run(
      [&](std::int64_t k) { return (k < 0 || k >= n) ? 0.0 : src[static_cast<std::size_t>(k)]; },
      start, dst.data(), dst.size(), box_shape(size));
}

void tent_line(std::span<const float> src, std::span<float> dst, float size) {
  assert(src.size() == dst.size());
  LineScratch scratch;
  tent_row(src.data(), dst.data(), src.size(), box_shape(size), scratch);
}

void rows_par(std::span<const float> src, std::span<float> dst, std::size_t width, float size) {
  assert(src.size() == dst.size());
  if (width == 0) {
    return;
  }
  BoxShape box = box_shape(size);
  distance::par_units(
      dst.size(), dst, width, std::span<float>(), 0, [] { return LineScratch{}; },
      [&](LineScratch& scratch, std::size_t row, std::span<float> out, std::span<float>) {
        tent_row(src.data() + row * width, out.data(), out.size(), box, scratch);
      });
}

raster::Result<FloatPlane> transpose_map(std::span<const float> plane, std::size_t width,
                                         std::size_t height) {
  // Every value is written by the transpose.
  auto out = try_plane_unset(plane.size());
  if (out) {
    transpose_into(plane, width, height, *out);
  }
  return out;
}

raster::Result<> tent(Map& map, float size) {
  if (tent_kernel(size).radius == 0 || map.is_empty()) {
    return {};
  }
  // Rows, then columns, both in place: every line is copied into its scratch before it is
  // written.
  BoxShape box = box_shape(size);
  tent_rows(map.values, map.width, map.height, box);
  tent_columns(map.values, map.width, map.height, box);
  return {};
}

raster::Result<> blur(Map& map, float size) {
  if (!std::isfinite(size)) {
    return {};
  }
  return tent(map, size);
}

raster::Result<Map> dilate(const Map& map, float radius) {
  if (!(radius > 0.0f)) {
    auto copy = try_plane_copy(map.values.data(), map.values.size());
    if (!copy) {
      return std::unexpected(copy.error());
    }
    return Map{std::move(*copy), map.width, map.height, {}};
  }
  auto field = distance::dist_outside_by(map, true);
  if (!field) {
    return std::unexpected(field.error());
  }
  const float* v = map.values.data();
  std::size_t row = std::max<std::size_t>(map.width, 1);
  distance::par_units(
      field->size(), std::span<float>(*field), row, std::span<float>(), 0,
      [] { return distance::NoScratch{}; },
      [&](distance::NoScratch&, std::size_t unit, std::span<float> out, std::span<float>) {
        std::size_t base = unit * row;
        for (std::size_t k = 0; k < out.size(); ++k) {
          float value = v[base + k];
          float dist = out[k];
          out[k] = dist < 0.0f ? std::min(value + radius, 1.0f)
                               : std::max(value, std::clamp(radius + 0.5f - dist, 0.0f, 1.0f));
        }
      });
  return Map{std::move(*field), map.width, map.height, {}};
}

float softer_glow_tail_width(float size) {
  if (!(size > 0.0f) || !std::isfinite(size)) {
    return 0.0f;
  }
  return std::clamp(size * 0.1f, 1.0f, 6.0f);
}

float softer_glow_tail_amplitude(float range) {
  if (!std::isfinite(range)) {
    return 0.005f;
  }
  return std::clamp(range, 0.01f, 1.0f) * 0.005f;
}

}  // namespace ostrel::compose::effects::blur
