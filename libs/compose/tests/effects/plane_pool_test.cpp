// The plane memory of the effect renderer: recycling of large blocks, the purge, the parallel
// fills and copies, and the plane type's values.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "compose/effects/alloc.hpp"
#include "compose/effects/fx_cache.hpp"
#include "compose/effects/plane_pool.hpp"
#include "raster/memory.hpp"

namespace {

using namespace ostrel::compose::effects;
namespace fx_cache = ostrel::compose::fx_cache;

// Large enough for the pool and for several parallel chunks.
constexpr std::size_t N = 3 * (POOL_MIN_BYTES / sizeof(float)) + 7;

TEST(PlanePool, DestroyedPlaneIsReusedThenPurged) {
  if (plane_pool::limit() == 0) {
    GTEST_SKIP() << "blocks are not recycled in this build";
  }
  plane_pool::release();
  const float* first = nullptr;
  {
    auto plane = try_plane(N, 2.0f);
    ASSERT_TRUE(plane);
    first = plane->data();
  }
  std::size_t kept = plane_pool::pooled_bytes();
  EXPECT_GE(kept, N * sizeof(float));
  {
    // A request of the same size takes the kept block; its stale values are still there.
    auto again = try_plane_unset(N);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->data(), first);
    EXPECT_EQ((*again)[N - 1], 2.0f);
    EXPECT_EQ(plane_pool::pooled_bytes(), 0u);
  }
  EXPECT_EQ(plane_pool::pooled_bytes(), kept);
  // The cache purge gives the kept blocks back as well.
  fx_cache::purge_effect_cache();
  EXPECT_EQ(plane_pool::pooled_bytes(), 0u);
  EXPECT_EQ(plane_pool::release(), 0u);
}

TEST(PlanePool, FillsCopiesAndFailures) {
  for (std::size_t n : {std::size_t{0}, std::size_t{5}, N}) {
    auto filled = try_plane(n, 0.25f);
    ASSERT_TRUE(filled);
    ASSERT_EQ(filled->size(), n);
    std::vector<float> source(n);
    for (std::size_t i = 0; i < n; ++i) {
      EXPECT_EQ((*filled)[i], 0.25f) << i;
      source[i] = static_cast<float>(i % 1000);
    }
    auto copy = try_plane_copy(source.data(), n);
    ASSERT_TRUE(copy);
    EXPECT_EQ(*copy, source);
  }
  ostrel::raster::ScopedAllocationFailure fail;
  EXPECT_FALSE(try_plane(N, 0.0f));
  EXPECT_FALSE(try_plane_unset(4));
}

TEST(PlanePool, PlaneValues) {
  // The count constructor and conversions set every value, as a plain list's do.
  EXPECT_EQ(FloatPlane(3), (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(FloatPlane(2, 1.5f), (std::vector<float>{1.5f, 1.5f}));
  FloatPlane from_list(std::vector<float>{1, 2, 3});
  EXPECT_EQ(static_cast<std::vector<float>>(from_list), (std::vector<float>{1, 2, 3}));
  EXPECT_FALSE(from_list == (std::vector<float>{1, 2}));
  FloatPlane big(N, 1.0f);
  FloatPlane moved = std::move(big);
  EXPECT_EQ(moved.size(), N);
  EXPECT_EQ(moved[N - 1], 1.0f);
}

}  // namespace
