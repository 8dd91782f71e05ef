// Feathering: the sigma clamp, the areas a blur reaches, the box-pass kernel worked out for a small
// sigma, and the invariants of the blur (constant buffers stay constant, bad grids are left alone,
// the low-memory path gives the same values).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "raster/memory.hpp"
#include "vector/feather.hpp"

namespace {

using namespace ostrel::vector::feather;
using ostrel::doc::vector::Path;
using ostrel::doc::vector::Subpath;
using ostrel::geom::Rect;

TEST(Feather, Sigma) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::pair<float, float> cases[] = {{-5.0f, 0.0f}, {2.5f, 2.5f}, {5000.0f, 1000.0f},
                                           {nan, 0.0f},   {inf, 0.0f},  {-inf, 0.0f}};
  for (auto [in, out] : cases) {
    EXPECT_EQ(feather_sigma(in), out) << in;
  }
}

TEST(Feather, Areas) {
  EXPECT_EQ(grow(Rect{}, 3.0f), Rect{});
  EXPECT_EQ(grow(Rect{0, 0, 10, 10}, 1.0f), (Rect{-5, -5, 15, 15}));
  const std::array<double, 2> pts[] = {{0.5, 0.5}, {9.5, 0.5}, {9.5, 9.5}, {0.5, 9.5}};
  Path p{{Subpath::polygon(pts)}};
  EXPECT_EQ(path_area(p, 0.0f), (Rect{-4, -4, 14, 14}));
  EXPECT_EQ(path_area(p, 1.0f), (Rect{-7, -7, 17, 17}));
  EXPECT_EQ(path_area(Path{}, 1.0f), Rect{});
}

TEST(Feather, SmallSigmaKernel) {
  // sigma 0.5: r = 0, alpha = 1/22, one pass is [1, 22, 1] / 24; three passes of an impulse give
  // [1, 66, 1455, 10780, 1455, 66, 1] / 13824. Columns of one value stay as they are.
  std::vector<float> v(9, 0.0f);
  v[4] = 1.0f;
  gaussian(v, 9, 1, 0.5f);
  const double expected[9] = {0, 1, 66, 1455, 10780, 1455, 66, 1, 0};
  for (int i = 0; i < 9; ++i) {
    EXPECT_NEAR(v[i], expected[i] / 13824.0, 1e-6) << i;
  }
}

TEST(Feather, Invariants) {
  std::vector<float> flat(40 * 30, 0.625f);
  gaussian(flat, 40, 30, 7.0f);
  for (float x : flat) {
    EXPECT_NEAR(x, 0.625f, 1e-5);
  }
  std::vector<float> wrong(10, 1.0f);
  wrong[3] = 0.0f;
  auto copy = wrong;
  gaussian(wrong, 4, 3, 2.0f);
  EXPECT_EQ(wrong, copy);
  gaussian(wrong, 5, 2, 0.0f);
  gaussian(wrong, 5, 2, std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(wrong, copy);
}

TEST(Feather, LowMemoryPathGivesTheSameValues) {
  std::vector<float> a(300 * 260);
  for (std::size_t i = 0; i < a.size(); ++i) {
    a[i] = (i * 7919 % 1000) < 300 ? 1.0f : 0.0f;
  }
  auto b = a;
  gaussian(a, 300, 260, 12.5f);
  {
    ostrel::raster::ScopedAllocationFailure fail;
    gaussian(b, 300, 260, 12.5f);
  }
  EXPECT_EQ(a, b);
  EXPECT_NE(a[0], 1.0f);
}

}  // namespace
