// The derived-value cache: one build per key under concurrent demand, least-recently-used
// eviction, a value above the budget kept out without evicting anything, and purges.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "base/parallel.hpp"
#include "compose/lru_cache.hpp"

namespace {

using ostrel::compose::LruCache;

TEST(LruCache, OneBuildPerKeyUnderConcurrentDemand) {
  LruCache<int> cache(8, 1000);
  std::atomic<int> builds{0};
  std::vector<int> got(64);
  ostrel::base::parallel_for(got.size(), [&](std::size_t i) {
    got[i] = cache.get(7, [&] {
      ++builds;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      return std::pair<int, std::uint64_t>{42, 10};
    });
  });
  EXPECT_EQ(builds.load(), 1);
  for (int v : got) {
    EXPECT_EQ(v, 42);
  }
  EXPECT_EQ(cache.bytes(), 10u);
}

TEST(LruCache, EvictsLeastRecentlyUsed) {
  LruCache<int> cache(3, 1000);
  auto put = [&](std::uint64_t k) {
    return cache.get(k, [k] { return std::pair<int, std::uint64_t>{static_cast<int>(k), 1}; });
  };
  put(1);
  put(2);
  put(3);
  put(1);  // 2 is now the least recently used
  put(4);
  EXPECT_EQ(cache.size(), 3u);
  int rebuilt = 0;
  auto count = [&](std::uint64_t k) {
    cache.get(k, [&] {
      ++rebuilt;
      return std::pair<int, std::uint64_t>{static_cast<int>(k), 1};
    });
  };
  count(2);  // evicted by 4; coming back evicts 3, used before 1 was used again
  EXPECT_EQ(rebuilt, 1);
  count(1);
  EXPECT_EQ(rebuilt, 1);
  count(3);
  EXPECT_EQ(rebuilt, 2);
}

TEST(LruCache, OversizeValueIsNotKeptAndEvictsNothing) {
  LruCache<int> cache(8, 100);
  cache.get(1, [] { return std::pair<int, std::uint64_t>{1, 60}; });
  EXPECT_EQ(cache.get(2, [] { return std::pair<int, std::uint64_t>{2, 101}; }), 2);
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(cache.bytes(), 60u);
  // A value that fits only after evicting the first does evict it.
  cache.get(3, [] { return std::pair<int, std::uint64_t>{3, 50}; });
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(cache.bytes(), 50u);
  EXPECT_EQ(cache.purge(), 50u);
  EXPECT_EQ(cache.bytes(), 0u);
}

TEST(LruCache, PurgeDuringABuildKeepsTheCacheEmpty) {
  LruCache<int> cache(8, 100);
  std::atomic<bool> started{false};
  std::thread builder([&] {
    cache.get(5, [&] {
      started = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      return std::pair<int, std::uint64_t>{5, 10};
    });
  });
  while (!started) {
    std::this_thread::yield();
  }
  cache.purge();
  builder.join();
  EXPECT_EQ(cache.bytes(), 0u);
  EXPECT_EQ(cache.size(), 0u);
}

}  // namespace
