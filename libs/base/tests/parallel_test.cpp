// The worker-pool helpers cover their ranges exactly once.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "base/parallel.hpp"

namespace {

TEST(Parallel, RowsCoverTheRangeOnce) {
  std::vector<std::atomic<int>> hits(1000);
  ostrel::base::parallel_rows(-7, 993, [&](std::int64_t y0, std::int64_t y1) {
    for (auto y = y0; y < y1; ++y) {
      hits[static_cast<std::size_t>(y + 7)]++;
    }
  });
  for (auto& h : hits) {
    EXPECT_EQ(h.load(), 1);
  }
  int calls = 0;
  ostrel::base::parallel_rows(5, 5, [&](std::int64_t, std::int64_t) { ++calls; });
  EXPECT_EQ(calls, 0);
}

TEST(Parallel, EachAndBoundedArena) {
  std::vector<int> items(257, 1);
  ostrel::base::parallel_each(std::span<int>(items), [](int& v) { v *= 3; });
  for (int v : items) {
    EXPECT_EQ(v, 3);
  }
  int seen = ostrel::base::with_max_threads(2, [] { return ostrel::base::pool_threads(); });
  EXPECT_EQ(seen, 2);
}

}  // namespace
