// Parallel row units: per-pixel effect work (distance transforms, edge detection, bevel shading)
// cut into units, usually one row or one column, and run in batches on the worker pool inside an
// arena of at most 16 threads. Jobs below 65536 work units run on the calling thread.
//
// Every unit writes only its own slice of the outputs, so results never depend on the number of
// threads or the order in which batches are taken. Each worker gets its own scratch value, made
// once by `init` and handed to every unit it runs.
#pragma once

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstddef>
#include <span>
#include <type_traits>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "base/parallel.hpp"
#include "compose/effects/alloc.hpp"

namespace ostrel::compose::effects::distance {

inline constexpr std::size_t PAR_MIN_WORK = 65536;
inline constexpr int PAR_MAX_THREADS = 16;

// 1 below 65536 work units; otherwise the threads available to the calling arena, at most 16.
int par_threads(std::size_t work);

// Runs f(scratch, unit index, unit of a, unit of b) for the units of one batch, in order from
// `first`. Unit k covers a[k unit_a, (k + 1) unit_a) and the same range of b with unit_b (empty
// beyond b's end); the last unit may be shorter.
template <class S, class A, class B, class F>
void run_units(S& scratch, std::size_t first, std::span<A> a, std::size_t unit_a, std::span<B> b,
               std::size_t unit_b, F& f) {
  assert(unit_a != 0);
  if (a.empty()) {
    return;
  }
  std::size_t units = (a.size() + unit_a - 1) / unit_a;
  for (std::size_t k = 0; k < units; ++k) {
    std::size_t sa = k * unit_a;
    std::span<A> ua = a.subspan(sa, std::min(unit_a, a.size() - sa));
    std::size_t sb = k * unit_b;
    std::span<B> ub =
        sb >= b.size() ? std::span<B>() : b.subspan(sb, std::min(unit_b, b.size() - sb));
    f(scratch, first + k, ua, ub);
  }
}

template <class A, class B, class Init, class F>
void par_units(std::size_t work, std::span<A> a, std::size_t unit_a, std::span<B> b,
               std::size_t unit_b, Init&& init, F&& f) {
  if (unit_a == 0 || a.empty()) {
    return;
  }
  std::size_t units = (a.size() + unit_a - 1) / unit_a;
  std::size_t t = std::min<std::size_t>(units, static_cast<std::size_t>(par_threads(work)));
  if (t <= 1) {
    auto scratch = init();
    run_units(scratch, 0, a, unit_a, b, unit_b, f);
    return;
  }
  // About eight batches per thread, taken by whichever worker is free.
  std::size_t per_task = std::max<std::size_t>((units + 8 * t - 1) / (8 * t), 1);
  std::size_t tasks = (units + per_task - 1) / per_task;
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    auto scratch = init();
    for (;;) {
      std::size_t j = next.fetch_add(1, std::memory_order_relaxed);
      if (j >= tasks) {
        return;
      }
      std::size_t first = j * per_task;
      std::size_t sa = first * unit_a;
      std::span<A> ta = a.subspan(sa, std::min(per_task * unit_a, a.size() - sa));
      std::size_t sb = first * unit_b;
      std::span<B> tb = sb >= b.size() ? std::span<B>()
                                       : b.subspan(sb, std::min(per_task * unit_b, b.size() - sb));
      run_units(scratch, first, ta, unit_a, tb, unit_b, f);
    }
  };
  base::with_max_threads(static_cast<int>(t), [&] {
    tbb::parallel_for(
        tbb::blocked_range<std::size_t>(0, t, 1),
        [&](const tbb::blocked_range<std::size_t>& r) {
          for (std::size_t i = r.begin(); i != r.end(); ++i) {
            worker();
          }
        },
        tbb::simple_partitioner());
  });
}

struct NoScratch {};

// The list type of a plane of T: `FloatPlane` for floats.
template <class T>
using PlaneOf = std::conditional_t<std::is_same_v<T, float>, FloatPlane, PoolVec<T>>;

// width x height values, element i = f(i), filled row by row as units; an allocation error when
// the list cannot be had.
template <class T, class F>
raster::Result<PlaneOf<T>> par_fill(std::size_t width, std::size_t height, F&& f) {
  std::size_t n = 0;
  if (!checked_area(width, height, n)) {
    return std::unexpected(raster::Error::too_large());
  }
  // Every element is written below.
  auto scratch = try_scratch<T>(n);
  if (!scratch) {
    return std::unexpected(scratch.error());
  }
  auto out = raster::Result<PlaneOf<T>>(PlaneOf<T>(std::move(*scratch)));
  std::size_t row = std::max<std::size_t>(width, 1);
  par_units(
      n, std::span<T>(*out), row, std::span<T>(), 0, [] { return NoScratch{}; },
      [&](NoScratch&, std::size_t unit, std::span<T> values, std::span<T>) {
        std::size_t base = unit * row;
        for (std::size_t i = 0; i < values.size(); ++i) {
          values[i] = f(base + i);
        }
      });
  return out;
}

}  // namespace ostrel::compose::effects::distance
