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

template <class Row, class IsSeed>
void column_pass(IsSeed& is_seed, std::size_t width, std::size_t height, std::size_t c0,
                 std::size_t cols, Row* rows, std::vector<Row>& prev, std::vector<Row>& next) {
  constexpr Row none = NO_SEED<Row>;
  prev.assign(cols, none);
  for (std::size_t y = 0; y < height; ++y) {
    Row* out = rows + y * width + c0;
    std::size_t base = y * width + c0;
    auto yy = static_cast<Row>(y);
    for (std::size_t c = 0; c < cols; ++c) {
      prev[c] = is_seed(base + c) ? yy : prev[c];
      out[c] = prev[c];
    }
  }
  next.assign(cols, none);
  for (std::size_t y = height; y-- > 0;) {
    Row* out = rows + y * width + c0;
    std::size_t base = y * width + c0;
    auto yy = static_cast<Row>(y);
    for (std::size_t c = 0; c < cols; ++c) {
      Row down = is_seed(base + c) ? yy : next[c];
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
  std::vector<Wide> zn;  // boundary k of the envelope is zn[k] / zd[k]
  std::vector<Wide> zd;
  std::vector<std::int64_t> d;
  std::vector<std::uint32_t> arg;
  explicit RowScratch(std::size_t width)
      : f(width), q(width), v(width), zn(width + 1), zd(width + 1), d(width), arg(width) {}
};

template <class Wide>
void envelope(RowScratch<Wide>& e, std::size_t count, std::size_t width) {
  std::size_t k = 0;
  e.v[0] = 0;
  for (std::size_t i = 1; i < count; ++i) {
    Wide qi = e.q[i];
    Wide fq = static_cast<Wide>(e.f[i]) + qi * qi;
    Wide num = 0;
    Wide den = 1;
    for (;;) {
      Wide p = e.q[e.v[k]];
      num = fq - (static_cast<Wide>(e.f[e.v[k]]) + p * p);
      den = 2 * (qi - p);
      if (k > 0 && num * e.zd[k] <= e.zn[k] * den) {
        --k;
        continue;
      }
      break;
    }
    ++k;
    e.v[k] = i;
    e.zn[k] = num;
    e.zd[k] = den;
  }
  std::size_t j = 0;
  for (std::size_t x = 0; x < width; ++x) {
    auto xw = static_cast<Wide>(x);
    while (j < k && e.zn[j + 1] < xw * e.zd[j + 1]) {
      ++j;
    }
    std::size_t at = e.v[j];
    auto dx = static_cast<std::int64_t>(x) - static_cast<std::int64_t>(e.q[at]);
    e.d[x] = dx * dx + e.f[at];
    e.arg[x] = e.q[at];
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
raster::Result<bool> run(std::size_t width, std::size_t height, IsSeed is_seed, Emit emit) {
  std::size_t n = width * height;
  // Every element is written by pass 1 before pass 2 reads it, so the list is not filled first:
  // its pages are first touched by the workers of pass 1, not by one thread up front.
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
        column_pass<Row>(is_seed, width, height, c0, cols, inter, s.first, s.second);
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
// (64 bits up to a side of 2^20, else 128).
template <class IsSeed, class Emit>
raster::Result<bool> exact(std::size_t width, std::size_t height, IsSeed is_seed, Emit emit) {
  constexpr std::size_t LIMIT = std::size_t{1} << 20;
  bool narrow = width <= LIMIT && height <= LIMIT;
  if (height < 65535) {
    return narrow ? run<std::uint16_t, std::int64_t>(width, height, is_seed, emit)
                  : run<std::uint16_t, Int128>(width, height, is_seed, emit);
  }
  return narrow ? run<std::uint32_t, std::int64_t>(width, height, is_seed, emit)
                : run<std::uint32_t, Int128>(width, height, is_seed, emit);
}

}  // namespace ostrel::compose::effects::distance::detail
