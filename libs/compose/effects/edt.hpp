// The core of the exact distance transform, shared by the public transform and the fields that
// fuse their finishing step into it.
//
// Pass 1 finds, for every pixel, the nearest seed row within its column, sweeping strips of
// columns down and up a row at a time (ties go to the upper seed). Pass 2 takes, along every
// row, the lower envelope of the parabolas (x - q)^2 + g(q)^2 over the columns that have a seed,
// with exact integer arithmetic (boundaries kept as fractions, ties to the smaller index), and
// hands each row's squared distances and nearest seeds to the caller. Columns without any seed
// never win while some column has one; a map without any seed skips pass 2.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <tuple>
#include <type_traits>
#include <vector>

#include "compose/effects/alloc.hpp"
#include "compose/effects/units.hpp"
#include "raster/error.hpp"

namespace ostrel::compose::effects::distance::detail {

__extension__ typedef __int128 Int128;

inline constexpr std::size_t STRIP = 64;  // columns per unit of pass 1

template <class Row>
inline constexpr Row NO_SEED = std::numeric_limits<Row>::max();

// Rows ahead of the sweeps whose lines are fetched early: a strip's rows lie a whole image row
// apart, farther than the hardware follows on its own.
inline constexpr std::size_t AHEAD = 8;
inline constexpr std::size_t LINE = 64;

// Asks for the bytes [p, p + bytes) to be brought into the cache.
inline void fetch(const void* p, std::size_t bytes) {
  const auto* b = static_cast<const char*>(p);
  for (std::size_t o = 0; o < bytes; o += LINE) {
    __builtin_prefetch(b + o);
  }
}

// Pass 1 over the columns c0..c0 + cols. `source` (may be null) is the map the seed test reads,
// fetched ahead of the downward sweep.
template <class Row, class IsSeed>
void column_pass(IsSeed& is_seed, std::size_t width, std::size_t height, std::size_t c0,
                 std::size_t cols, Row* rows, std::vector<Row>& prev, std::vector<Row>& next,
                 const float* source) {
  constexpr Row none = NO_SEED<Row>;
  prev.assign(cols, none);
  for (std::size_t y = 0; y < height; ++y) {
    Row* out = rows + y * width + c0;
    std::size_t base = y * width + c0;
    auto yy = static_cast<Row>(y);
    if (y + AHEAD < height) {
      fetch(out + AHEAD * width, cols * sizeof(Row));
      if (source != nullptr) {
        fetch(source + base + AHEAD * width, cols * sizeof(float));
      }
    }
    for (std::size_t c = 0; c < cols; ++c) {
      prev[c] = is_seed(base + c) ? yy : prev[c];
      out[c] = prev[c];
    }
  }
  next.assign(cols, none);
  for (std::size_t y = height; y-- > 0;) {
    Row* out = rows + y * width + c0;
    auto yy = static_cast<Row>(y);
    if (y >= AHEAD) {
      fetch(out - AHEAD * width, cols * sizeof(Row));
    }
    for (std::size_t c = 0; c < cols; ++c) {
      // After the downward sweep a pixel names its own row exactly when it is a seed, so the
      // map is not read a second time.
      Row down = out[c] == yy ? yy : next[c];
      next[c] = down;
      Row up = out[c];
      // A missing seed counts as infinitely far on its side.
      Row up_distance = up == none ? none : static_cast<Row>(yy - up);
      Row down_distance = down == none ? none : static_cast<Row>(down - yy);
      out[c] = down_distance < up_distance ? down : up;
    }
  }
}

template <class Wide>
struct RowScratch {
  std::vector<std::int64_t> f;   // squared distance within the column, per seeded column
  std::vector<std::uint32_t> q;  // the seeded columns
  std::vector<std::size_t> v;
  std::vector<Wide> h;   // f + q^2 of the parabolas on the envelope
  std::vector<Wide> zn;  // boundary k of the envelope is zn[k] / zd[k]
  std::vector<Wide> zd;
  std::vector<std::int64_t> d;
  std::vector<std::uint32_t> arg;
  explicit RowScratch(std::size_t width)
      : f(width),
        q(width),
        v(width),
        h(width),
        zn(width + 1),
        zd(width + 1),
        d(width),
        arg(width) {}
};

// The lower envelope of the parabolas of list entries lo..hi (lo < hi, or the entry lo alone),
// read at the columns x0..x1.
template <class Wide>
void envelope_part(RowScratch<Wide>& e, std::size_t lo, std::size_t hi, std::size_t x0,
                   std::size_t x1) {
  const std::int64_t* f = e.f.data();
  const std::uint32_t* q = e.q.data();
  std::size_t* v = e.v.data();
  Wide* h = e.h.data();
  Wide* zn = e.zn.data();
  Wide* zd = e.zd.data();
  std::size_t k = 0;
  v[0] = lo;
  h[0] = static_cast<Wide>(f[lo]) + static_cast<Wide>(q[lo]) * static_cast<Wide>(q[lo]);
  for (std::size_t i = lo + 1; i < hi; ++i) {
    Wide qi = q[i];
    Wide fq = static_cast<Wide>(f[i]) + qi * qi;
    Wide num = 0;
    Wide den = 1;
    for (;;) {
      Wide p = q[v[k]];
      num = fq - h[k];
      den = 2 * (qi - p);
      if (k > 0 && num * zd[k] <= zn[k] * den) {
        --k;
        continue;
      }
      break;
    }
    ++k;
    v[k] = i;
    h[k] = fq;
    zn[k] = num;
    zd[k] = den;
  }
  std::int64_t* d = e.d.data();
  std::uint32_t* arg = e.arg.data();
  std::size_t j = 0;
  for (std::size_t x = x0; x < x1; ++x) {
    auto xw = static_cast<Wide>(x);
    while (j < k && zn[j + 1] < xw * zd[j + 1]) {
      ++j;
    }
    std::size_t at = v[j];
    auto dx = static_cast<std::int64_t>(x) - static_cast<std::int64_t>(q[at]);
    d[x] = dx * dx + f[at];
    arg[x] = q[at];
  }
}

// The envelope of the row's `count` parabolas at every column. A column whose own pixel is a
// seed (f = 0) is its own nearest seed, and no parabola from beyond it is as low as its own
// anywhere on the far side of it: the row splits at such columns into parts whose envelopes
// are independent, each bounded by the seeds at its ends. The values and the smaller-index tie
// rule are those of the whole row's envelope.
template <class Wide>
void envelope(RowScratch<Wide>& e, std::size_t count, std::size_t width) {
  const std::int64_t* f = e.f.data();
  const std::uint32_t* q = e.q.data();
  std::size_t from = 0;  // the first list entry of the current part
  std::size_t x = 0;     // the first column not yet done
  for (std::size_t i = 0; i < count; ++i) {
    if (f[i] != 0) {
      continue;
    }
    if (x < q[i]) {
      envelope_part(e, from, i + 1, x, q[i]);
    }
    e.d[q[i]] = 0;
    e.arg[q[i]] = q[i];
    x = std::size_t{q[i]} + 1;
    from = i;
  }
  if (x < width) {
    envelope_part(e, from, count, x, width);
  }
}

// The nearest seeds of one row: `nearest(x)` is the pixel index of column x's nearest seed,
// `column(x)` and `row(x)` its position.
template <class Row>
struct NearestSeeds {
  const std::uint32_t* arg;  // the nearest seed's column, per column
  const Row* rows;           // the nearest seed row within each column
  std::uint32_t width;

  std::uint32_t column(std::size_t x) const { return arg[x]; }
  std::uint32_t row(std::size_t x) const { return static_cast<std::uint32_t>(rows[arg[x]]); }
  std::uint32_t operator()(std::size_t x) const { return row(x) * width + column(x); }
};

// Runs both passes. emit(r, d, nearest) is called once per row r with the squared distances of
// its pixels (d[x]) and the row's `NearestSeeds`. Returns
// false, running no pass 2, when the map has no seed.
template <class Row, class Wide, class IsSeed, class Emit>
raster::Result<bool> run(std::size_t width, std::size_t height, IsSeed is_seed, Emit emit,
                         const float* source) {
  std::size_t n = width * height;
  // Every element is written by pass 1 before pass 2 reads it, so the list is not filled first.
  auto rows = try_scratch<Row>(n);
  if (!rows) {
    return std::unexpected(rows.error());
  }
  Row* inter = rows->data();
  std::size_t strips = (width + STRIP - 1) / STRIP;
  std::vector<std::uint8_t> strip_units(strips);
  std::vector<std::uint8_t> any(strips, 0);
  par_units(
      n, std::span<std::uint8_t>(strip_units), 1, std::span<std::uint8_t>(any), 1,
      [] { return std::pair<std::vector<Row>, std::vector<Row>>(); },
      [&](auto& s, std::size_t strip, std::span<std::uint8_t>, std::span<std::uint8_t> found) {
        std::size_t c0 = strip * STRIP;
        std::size_t cols = std::min(STRIP, width - c0);
        column_pass<Row>(is_seed, width, height, c0, cols, inter, s.first, s.second, source);
        found[0] =
            std::any_of(s.first.begin(), s.first.end(), [](Row r) { return r != NO_SEED<Row>; })
                ? 1
                : 0;
      });
  if (std::none_of(any.begin(), any.end(), [](std::uint8_t v) { return v != 0; })) {
    return false;
  }
  std::vector<std::uint8_t> row_units(height);
  auto w32 = static_cast<std::uint32_t>(width);
  par_units(
      n, std::span<std::uint8_t>(row_units), 1, std::span<std::uint8_t>(), 0,
      [&] { return RowScratch<Wide>(width); },
      [&](RowScratch<Wide>& e, std::size_t r, std::span<std::uint8_t>, std::span<std::uint8_t>) {
        const Row* src = inter + r * width;
        std::size_t count = 0;
        for (std::size_t x = 0; x < width; ++x) {
          if (src[x] != NO_SEED<Row>) {
            auto g = static_cast<std::int64_t>(r) - static_cast<std::int64_t>(src[x]);
            e.q[count] = static_cast<std::uint32_t>(x);
            e.f[count] = g * g;
            ++count;
          }
        }
        envelope(e, count, width);
        emit(r, e.d.data(), NearestSeeds<Row>{e.arg.data(), src, w32});
      });
  return true;
}

// Chooses the row type (16 bits up to 65534 rows) and the width of the envelope arithmetic
// (64 bits up to a side of 2^20, else 128). `source`, when given, is the width x height map the
// seed test reads, fetched into the cache ahead of it.
template <class IsSeed, class Emit>
raster::Result<bool> exact(std::size_t width, std::size_t height, IsSeed is_seed, Emit emit,
                           const float* source = nullptr) {
  constexpr std::size_t LIMIT = std::size_t{1} << 20;
  bool narrow = width <= LIMIT && height <= LIMIT;
  if (height < 65535) {
    return narrow ? run<std::uint16_t, std::int64_t>(width, height, is_seed, emit, source)
                  : run<std::uint16_t, Int128>(width, height, is_seed, emit, source);
  }
  return narrow ? run<std::uint32_t, std::int64_t>(width, height, is_seed, emit, source)
                : run<std::uint32_t, Int128>(width, height, is_seed, emit, source);
}

}  // namespace ostrel::compose::effects::distance::detail
