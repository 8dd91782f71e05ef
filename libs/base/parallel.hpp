// Data-parallel helpers over the process-wide oneTBB worker pool: every pixel loop runs through
// these, in row bands or tiles, never on threads of its own.
//
// Per-thread state (such as the active CMYK space) is not inherited by pool tasks: set it inside
// each task, or run nested parallel work through `isolated` so that a waiting thread never picks
// up an unrelated task while its own state is set.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

namespace ostrel::base {

// Runs body(first_row, end_row) over bands covering [y0, y1); each band holds at least
// `min_rows` rows (the last may hold fewer).
template <class F>
void parallel_rows(std::int64_t y0, std::int64_t y1, F&& body, std::int64_t min_rows = 16) {
  if (y1 <= y0) {
    return;
  }
  std::int64_t grain = std::max<std::int64_t>(1, min_rows);
  tbb::parallel_for(
      tbb::blocked_range<std::int64_t>(y0, y1, static_cast<std::size_t>(grain)),
      [&](const tbb::blocked_range<std::int64_t>& band) { body(band.begin(), band.end()); });
}

// Runs body(i) for every i in [0, n), `grain` indices per task at least.
template <class F>
void parallel_for(std::size_t n, F&& body, std::size_t grain = 1) {
  if (n == 0) {
    return;
  }
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, n, std::max<std::size_t>(1, grain)),
                    [&](const tbb::blocked_range<std::size_t>& range) {
                      for (std::size_t i = range.begin(); i != range.end(); ++i) {
                        body(i);
                      }
                    });
}

// Runs body(item) for every element of `items`, one task per element (tiles are the usual items).
template <class T, class F>
void parallel_each(std::span<T> items, F&& body) {
  parallel_for(items.size(), [&](std::size_t i) { body(items[i]); });
}

// Runs f so that, while it waits for nested parallel work, the calling thread takes no task from
// outside that work.
template <class F>
decltype(auto) isolated(F&& f) {
  return tbb::this_task_arena::isolate(std::forward<F>(f));
}

// Runs f inside an arena of at most `threads` workers; parallel work started in f stays within it.
template <class F>
decltype(auto) with_max_threads(int threads, F&& f) {
  tbb::task_arena arena(std::max(1, threads));
  return arena.execute(std::forward<F>(f));
}

// The number of threads the worker pool runs on.
inline int pool_threads() { return tbb::this_task_arena::max_concurrency(); }

}  // namespace ostrel::base
