// The exact distance transform within a reach of the seeds, for fields whose values beyond that
// reach do not matter to their caller (a chisel bevel only climbs for its size).
//
// Every pixel whose squared distance to the nearest seed is at most `limit` gets exactly the
// squared distance and the nearest seed of the full transform (edt.hpp); every other pixel only
// learns that it lies beyond. Work and memory follow that: the map runs as bands of rows, each
// band finding the nearest seed row per column only among the rows within reach above and below
// it, in scratch of the band's own, and the envelope of a row is built only from the columns of
// each run of non-seed pixels (and the two seeds that end it) that hold a seed within reach.
//
// Why the results match the full transform: a column's nearest seed row within reach is its
// nearest seed row overall whenever that lies within reach, with the same tie rule. Along a row,
// a pixel of a run is nearer to the seed that ends the run on its side than to any column beyond
// it, so nothing outside the run and its two ends can win or tie; and every column that reaches
// the minimum of a pixel within reach holds a seed within reach. The envelope keeps ties to the
// smaller column, so the same seed wins.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "compose/effects/edt.hpp"
#include "compose/effects/units.hpp"

namespace ostrel::compose::effects::distance::detail {

inline constexpr std::size_t REACH_BAND = 64;  // rows per unit
// The squared distance reported for a pixel beyond reach.
inline constexpr std::int64_t BEYOND = -1;

template <class Row, class Wide>
struct BandScratch {
  std::vector<Row> rows;  // the band's nearest seed row per column, NO_SEED beyond reach
  std::vector<Row> next;
  RowScratch<Wide> envelope;
  std::vector<std::int64_t> d;
  std::vector<std::uint32_t> arg;
  explicit BandScratch(std::size_t width)
      : rows(REACH_BAND * width), next(width), envelope(width), d(width), arg(width) {}
};

// One row of the downward sweep: the row itself where a value is a seed, else the row above's
// nearest seed. Written as masks over raw lists so that it runs on vector lanes.
template <class Row, class Pred>
void seed_or(const float* __restrict values, Pred& pred, const Row* __restrict above,
             Row* __restrict out, std::size_t width, Row yy) {
  for (std::size_t c = 0; c < width; ++c) {
    auto seed = static_cast<Row>(-static_cast<int>(pred(values[c])));
    out[c] = static_cast<Row>((yy & seed) | (above[c] & static_cast<Row>(~seed)));
  }
}

// The same in place, for the rows above the band and below it, which only carry their nearest
// seed on.
template <class Row, class Pred>
void seed_or_keep(const float* __restrict values, Pred& pred, Row* __restrict out,
                  std::size_t width, Row yy) {
  for (std::size_t c = 0; c < width; ++c) {
    out[c] = pred(values[c]) ? yy : out[c];
  }
}

// The upward sweep over one band row: `out` holds the nearest seed at or above from the downward
// sweep (the row itself exactly on seeds), `next` the nearest at or below from the row beneath.
template <class Row>
void nearer_of(Row* __restrict out, Row* __restrict next, std::size_t width, Row yy, Row reach) {
  constexpr Row none = NO_SEED<Row>;
  // Choices as masks, so that the loop has no branches.
  auto mask = [](bool b) { return static_cast<Row>(-static_cast<int>(b)); };
  auto pick = [](Row m, Row a, Row b) { return static_cast<Row>((a & m) | (b & ~m)); };
  for (std::size_t c = 0; c < width; ++c) {
    Row up = out[c];
    Row down = pick(mask(up == yy), yy, next[c]);
    next[c] = down;
    Row up_distance = pick(mask(up == none), none, static_cast<Row>(yy - up));
    Row down_distance = pick(mask(down == none), none, static_cast<Row>(down - yy));
    Row lower = mask(down_distance < up_distance);
    Row distance = pick(lower, down_distance, up_distance);
    out[c] = pick(mask(distance <= reach), pick(lower, down, up), none);
  }
}

// The nearest seed row of every column for rows r0..r1, among rows within `reach` of each.
template <class Row, class Pred>
void band_columns(const float* values, Pred& pred, std::size_t width, std::size_t height,
                  std::size_t r0, std::size_t r1, std::size_t reach, Row* band,
                  std::vector<Row>& next) {
  constexpr Row none = NO_SEED<Row>;
  std::size_t lo = r0 >= reach ? r0 - reach : 0;
  std::size_t hi = std::min(r1 + reach, height);
  // Downwards the band's first row keeps the last seed above it; later rows build on it.
  std::fill(band, band + width, none);
  for (std::size_t y = lo; y <= r0; ++y) {
    seed_or_keep(values + y * width, pred, band, width, static_cast<Row>(y));
  }
  for (std::size_t y = r0 + 1; y < r1; ++y) {
    Row* out = band + (y - r0) * width;
    seed_or(values + y * width, pred, out - width, out, width, static_cast<Row>(y));
  }
  std::fill(next.begin(), next.end(), none);
  for (std::size_t y = hi; y-- > r1;) {
    seed_or_keep(values + y * width, pred, next.data(), width, static_cast<Row>(y));
  }
  // Within the band a pixel names its own row after the downward sweep exactly when it is a
  // seed, so the map is not read again.
  // A reach beyond the row type's range keeps every seed found.
  auto limit = static_cast<Row>(std::min<std::size_t>(reach, none));
  for (std::size_t y = r1; y-- > r0;) {
    nearer_of(band + (y - r0) * width, next.data(), width, static_cast<Row>(y), limit);
  }
}

// One row: d[x] the squared distance (0 on seeds, BEYOND past `limit`) and arg[x] the nearest
// seed's column, from `rows`, the row's nearest seed row per column.
template <class Row, class Wide>
void reach_row(BandScratch<Row, Wide>& s, const Row* rows, std::size_t r, std::size_t width,
               std::int64_t limit) {
  constexpr Row none = NO_SEED<Row>;
  auto rr = static_cast<Row>(r);
  RowScratch<Wide>& e = s.envelope;
  std::size_t x = 0;
  while (x < width) {
    if (rows[x] == rr) {
      s.d[x] = 0;
      s.arg[x] = static_cast<std::uint32_t>(x);
      ++x;
      continue;
    }
    std::size_t a = x;
    while (x < width && rows[x] != rr) {
      ++x;
    }
    std::size_t b = x;  // the run is a..b - 1
    std::size_t from = a > 0 ? a - 1 : a;
    std::size_t to = b < width ? b + 1 : b;
    std::size_t count = 0;
    for (std::size_t q = from; q < to; ++q) {
      if (rows[q] != none) {
        auto g = static_cast<std::int64_t>(r) - static_cast<std::int64_t>(rows[q]);
        e.q[count] = static_cast<std::uint32_t>(q - from);
        e.f[count] = g * g;
        ++count;
      }
    }
    if (count == 0) {
      std::fill(s.d.begin() + static_cast<std::ptrdiff_t>(a),
                s.d.begin() + static_cast<std::ptrdiff_t>(b), BEYOND);
      continue;
    }
    envelope(e, count, b - from);
    for (std::size_t p = a; p < b; ++p) {
      std::int64_t dd = e.d[p - from];
      s.d[p] = dd <= limit ? dd : BEYOND;
      s.arg[p] = e.arg[p - from] + static_cast<std::uint32_t>(from);
    }
  }
}

// Runs the bands. emit(r, d, nearest) is called once per row r with the squared distances of its
// pixels (BEYOND past `limit`) and the row's `NearestSeeds`, valid where d is not BEYOND.
template <class Row, class Wide, class Pred, class Emit>
void run_within(const float* values, std::size_t width, std::size_t height, std::int64_t limit,
                Pred& pred, Emit& emit) {
  std::size_t reach = 0;
  while (static_cast<std::int64_t>((reach + 1) * (reach + 1)) <= limit) {
    ++reach;
  }
  std::size_t bands = (height + REACH_BAND - 1) / REACH_BAND;
  std::vector<std::uint8_t> units(bands);
  auto w32 = static_cast<std::uint32_t>(width);
  par_units(
      width * height, std::span<std::uint8_t>(units), 1, std::span<std::uint8_t>(), 0,
      [&] { return BandScratch<Row, Wide>(width); },
      [&](BandScratch<Row, Wide>& s, std::size_t band, std::span<std::uint8_t>,
          std::span<std::uint8_t>) {
        std::size_t r0 = band * REACH_BAND;
        std::size_t r1 = std::min(r0 + REACH_BAND, height);
        band_columns<Row>(values, pred, width, height, r0, r1, reach, s.rows.data(), s.next);
        for (std::size_t r = r0; r < r1; ++r) {
          const Row* rows = s.rows.data() + (r - r0) * width;
          reach_row(s, rows, r, width, limit);
          emit(r, s.d.data(), NearestSeeds<Row>{s.arg.data(), rows, w32});
        }
      });
}

// The largest squared distance whose root, taken in single precision as the fields take it, is
// at most `reach`; none when the reach is not finite, negative or too large for the bands to
// help (a side of 2^16).
inline std::optional<std::int64_t> reach_limit(float reach) {
  if (!(reach >= 0.0f) || reach > 65536.0f) {
    return std::nullopt;
  }
  auto root = [](std::int64_t t) { return std::sqrt(static_cast<float>(t)); };
  auto t = static_cast<std::int64_t>(static_cast<double>(reach) * static_cast<double>(reach));
  while (t > 0 && !(root(t) <= reach)) {
    --t;
  }
  while (root(t + 1) <= reach) {
    ++t;
  }
  return t;
}

// Chooses the row type and the envelope arithmetic as `exact` does. A pixel is a seed where
// pred(its value) holds.
template <class Pred, class Emit>
void within(const float* values, std::size_t width, std::size_t height, std::int64_t limit,
            Pred pred, Emit emit) {
  constexpr std::size_t LIMIT = std::size_t{1} << 20;
  bool narrow = width <= LIMIT && height <= LIMIT;
  if (height < 65535) {
    narrow ? run_within<std::uint16_t, std::int64_t>(values, width, height, limit, pred, emit)
           : run_within<std::uint16_t, Int128>(values, width, height, limit, pred, emit);
  } else {
    narrow ? run_within<std::uint32_t, std::int64_t>(values, width, height, limit, pred, emit)
           : run_within<std::uint32_t, Int128>(values, width, height, limit, pred, emit);
  }
}

}  // namespace ostrel::compose::effects::distance::detail
