// The tent blur, its box passes and kernel, and the dilation.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <span>
#include <tuple>
#include <vector>

#include "base/parallel.hpp"
#include "compose/effects/blur.hpp"

namespace {

using namespace ostrel::compose::effects;
using namespace ostrel::compose::effects::blur;

TEST(TentKernel, BoxWeightsBySize) {
  struct Case {
    float size;
    std::size_t radius;
    std::vector<double> tent;
  };
  const Case cases[] = {
      {1.0f, 0, {1.0}},
      {0.2f, 0, {1.0}},
      {NAN, 0, {1.0}},
      // Box [0.5, 1, 0.5] / 2 convolved with itself.
      {2.0f, 2, {1 / 16.0, 4 / 16.0, 6 / 16.0, 4 / 16.0, 1 / 16.0}},
      // Box [1, 1, 1] / 3 convolved with itself.
      {3.0f, 2, {1 / 9.0, 2 / 9.0, 3 / 9.0, 2 / 9.0, 1 / 9.0}},
  };
  for (const auto& c : cases) {
    TentKernel k = tent_kernel(c.size);
    EXPECT_EQ(k.radius, c.radius) << c.size;
    ASSERT_EQ(k.weights.size(), c.tent.size()) << c.size;
    for (std::size_t i = 0; i < c.tent.size(); ++i) {
      EXPECT_NEAR(k.weights[i], c.tent[i], 1e-15) << c.size;
    }
  }
}

TEST(BoxLine, FractionalEndsAndZeroPadding) {
  struct Case {
    std::vector<double> src;
    std::int64_t start;
    std::size_t m;
    float size;
    std::vector<double> want;
  };
  const Case cases[] = {
      {{0, 0, 1, 0, 0}, 0, 5, 2.0f, {0, 0.25, 0.5, 0.25, 0}},
      {{0, 0, 1, 0, 0}, 0, 5, 1.0f, {0, 0, 1, 0, 0}},
      {{1, 1, 1}, 0, 3, 3.0f, {2 / 3.0, 1, 2 / 3.0}},
      // Size 2.5: one full sample and ends of weight 0.75.
      {{0, 0, 2, 0, 0}, 0, 5, 2.5f, {0, 0.6, 0.8, 0.6, 0}},
      // Reading before the start and past the end counts zeros.
      {{4}, -1, 3, 3.0f, {4 / 3.0, 4 / 3.0, 4 / 3.0}},
  };
  for (const auto& c : cases) {
    std::vector<double> dst(c.m);
    box_line(c.src, c.start, dst, c.size);
    for (std::size_t i = 0; i < c.m; ++i) {
      EXPECT_NEAR(dst[i], c.want[i], 1e-12) << c.size << " at " << i;
    }
  }
}

TEST(Tent, SizeTwoSpreadsAPointOverFiveByFive) {
  Map m = *Map::try_new(9, 9);
  m.values[4 * 9 + 4] = 1.0f;
  ASSERT_TRUE(blur::blur(m, 2.0f));
  const float w[5] = {1 / 16.0f, 4 / 16.0f, 6 / 16.0f, 4 / 16.0f, 1 / 16.0f};
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 9; ++x) {
      int dx = x - 4;
      int dy = y - 4;
      float want = (std::abs(dx) <= 2 && std::abs(dy) <= 2) ? w[dx + 2] * w[dy + 2] : 0.0f;
      EXPECT_NEAR(m.get(x, y), want, 1e-7f) << x << "," << y;
    }
  }
}

TEST(Tent, SmallSizesAndZerosAreUnchanged) {
  Map m = *Map::try_new(5, 4);
  for (std::size_t i = 0; i < m.values.size(); ++i) {
    m.values[i] = static_cast<float>(i % 3) * 0.25f;
  }
  Map before = m;
  ASSERT_TRUE(blur::blur(m, 1.0f));
  EXPECT_EQ(m.values, before.values);
  ASSERT_TRUE(blur::blur(m, INFINITY));
  EXPECT_EQ(m.values, before.values);

  Map zeros = *Map::try_new(40, 30);
  ASSERT_TRUE(blur::blur(zeros, 37.5f));
  for (float v : zeros.values) {
    EXPECT_EQ(v, 0.0f);
  }
}

TEST(Tent, ConstantPlaneDarkensAtItsBorder) {
  Map m = *Map::try_new(20, 20, 1.0f);
  ASSERT_TRUE(blur::blur(m, 4.0f));
  EXPECT_NEAR(m.get(10, 10), 1.0f, 1e-6f);
  EXPECT_LT(m.get(0, 10), 0.9f);
  EXPECT_LT(m.get(0, 0), m.get(0, 10));
}

TEST(Tent, ThreadCountDoesNotChangeTheResult) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  Map m = *Map::try_new(400, 300);
  for (float& v : m.values) {
    v = u(rng) < 0.3f ? u(rng) : 0.0f;
  }
  Map one = m;
  ASSERT_TRUE(blur::blur(m, 13.3f));
  ASSERT_TRUE(ostrel::base::with_max_threads(1, [&] { return blur::blur(one, 13.3f); }));
  EXPECT_EQ(m.values, one.values);
}

TEST(Tent, PlaneEqualsEveryRowThenEveryColumnThroughTheLineFilter) {
  // The plane is filtered several lines side by side and in place; each line must come out bit
  // for bit as the one-line filter gives it. Sizes that are not multiples of the line groups, a
  // plane large enough to run in parallel, and sparse values (the running sum resets).
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (auto [w, h, size] : {std::tuple<std::size_t, std::size_t, float>{37, 21, 2.5f},
                            {300, 250, 13.3f},
                            {9, 40, 250.0f}}) {
    Map m = *Map::try_new(w, h);
    for (float& v : m.values) {
      float r = u(rng);
      v = r < 0.8f ? 0.0f : (r < 0.9f ? 1.0f : u(rng));
    }
    std::vector<float> want(m.values);
    std::vector<float> line;
    for (std::size_t y = 0; y < h; ++y) {
      std::span<float> row(want.data() + y * w, w);
      line.assign(row.begin(), row.end());
      tent_line(line, row, size);
    }
    std::vector<float> column(h);
    for (std::size_t x = 0; x < w; ++x) {
      for (std::size_t y = 0; y < h; ++y) {
        line.resize(h);
        line[y] = want[y * w + x];
      }
      tent_line(line, column, size);
      for (std::size_t y = 0; y < h; ++y) {
        want[y * w + x] = column[y];
      }
    }
    ASSERT_TRUE(blur::tent(m, size));
    EXPECT_EQ(m.values, want) << w << " x " << h;
  }
}

TEST(Dilate, GrowsCoverageByTheRadius) {
  Map dot = *Map::try_new(11, 1);
  dot.values[5] = 1.0f;
  auto soft = dilate(dot, 0.4f);
  ASSERT_TRUE(soft);
  EXPECT_FLOAT_EQ(soft->values[4], 0.4f);
  EXPECT_FLOAT_EQ(soft->values[6], 0.4f);
  EXPECT_EQ(soft->values[3], 0.0f);

  auto wide = dilate(dot, 3.0f);
  ASSERT_TRUE(wide);
  // Within 2.5 pixels of coverage everything is fully on; the next pixel gets the rest.
  EXPECT_EQ(wide->values[2], 1.0f);
  EXPECT_EQ(wide->values[8], 1.0f);
  EXPECT_EQ(wide->values[1], 0.0f);

  Map partial = Map::from_values({0.25f, 0.0f}, 2, 1);
  auto grown = dilate(partial, 0.5f);
  ASSERT_TRUE(grown);
  EXPECT_EQ(grown->values[0], 0.75f);  // inside: v + r
  EXPECT_EQ(grown->values[1], 0.0f);   // 1.25 from the edge: 0.5 + 0.5 - 1.25 < 0

  auto copy = dilate(partial, 0.0f);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->values, partial.values);
}

TEST(SofterGlowTail, WidthAndAmplitude) {
  EXPECT_EQ(softer_glow_tail_width(0.0f), 0.0f);
  EXPECT_EQ(softer_glow_tail_width(NAN), 0.0f);
  EXPECT_EQ(softer_glow_tail_width(5.0f), 1.0f);
  EXPECT_FLOAT_EQ(softer_glow_tail_width(35.0f), 3.5f);
  EXPECT_EQ(softer_glow_tail_width(100.0f), 6.0f);
  EXPECT_EQ(softer_glow_tail_amplitude(NAN), 0.005f);
  EXPECT_FLOAT_EQ(softer_glow_tail_amplitude(0.5f), 0.0025f);
  EXPECT_FLOAT_EQ(softer_glow_tail_amplitude(0.0f), 0.00005f);
}

}  // namespace
