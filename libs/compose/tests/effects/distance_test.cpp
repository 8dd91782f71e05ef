// Exact and chamfer distance fields against brute force and hand-computed cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "base/parallel.hpp"
#include "compose/effects/distance.hpp"
#include "raster/memory.hpp"

namespace {

using namespace ostrel::compose::effects;
using namespace ostrel::compose::effects::distance;

Map random_mask(std::size_t w, std::size_t h, double density, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::bernoulli_distribution on(density);
  Map m = *Map::try_new(w, h);
  for (float& v : m.values) {
    v = on(rng) ? 1.0f : 0.0f;
  }
  return m;
}

// The Euclidean distance from every pixel centre to the nearest seed centre; with `nearest`,
// also that seed's index, at a tie the one in the leftmost column, then the topmost.
std::vector<float> brute_force(const std::vector<std::uint8_t>& seeds, std::size_t w, std::size_t h,
                               std::vector<std::uint32_t>* nearest = nullptr) {
  std::vector<std::pair<std::int64_t, std::int64_t>> points;
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    if (seeds[i] != 0) {
      points.emplace_back(i % w, i / w);
    }
  }
  std::vector<float> out(w * h, std::sqrt(FAR_DISTANCE));
  if (nearest != nullptr) {
    nearest->assign(w * h, 0);
  }
  for (std::size_t i = 0; i < out.size() && !points.empty(); ++i) {
    auto x = static_cast<std::int64_t>(i % w);
    auto y = static_cast<std::int64_t>(i / w);
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    std::pair<std::int64_t, std::int64_t> at;
    for (auto [sx, sy] : points) {
      std::int64_t d = (x - sx) * (x - sx) + (y - sy) * (y - sy);
      if (d < best || (d == best && std::pair(sx, sy) < at)) {
        best = d;
        at = {sx, sy};
      }
    }
    out[i] = std::sqrt(static_cast<float>(best));
    if (nearest != nullptr) {
      (*nearest)[i] =
          static_cast<std::uint32_t>(at.second * static_cast<std::int64_t>(w) + at.first);
    }
  }
  return out;
}

TEST(Dt1, LowerEnvelopeWithTiesToTheSmallerIndex) {
  struct Case {
    std::vector<float> f;
    std::vector<float> d;
    std::vector<std::uint32_t> arg;
  };
  const float F = FAR_DISTANCE;
  const std::vector<Case> cases = {
      {{F, 0, F, F, 0}, {1, 0, 1, 1, 0}, {1, 1, 1, 4, 4}},
      {{0, F, 0}, {0, 1, 0}, {0, 0, 2}},  // x = 1 lies half-way: the smaller index wins
      {{F, 2, F}, {3, 2, 3}, {1, 1, 1}},
      {{4, 0, 4}, {1, 0, 1}, {1, 1, 1}},
  };
  for (const auto& c : cases) {
    std::size_t n = c.f.size();
    std::vector<float> d(n);
    std::vector<std::size_t> v(n);
    std::vector<float> z(n + 1);
    std::vector<std::uint32_t> arg(n);
    dt1(c.f, d, v, z, arg);
    EXPECT_EQ(d, c.d);
    EXPECT_EQ(arg, c.arg);
  }
}

TEST(ExactTransform, MatchesBruteForceOnRandomMasks) {
  struct Case {
    std::size_t w, h;
    double density;
  };
  // The 260 x 256 case is large enough to run on several threads; dense seeds give many ties.
  const Case cases[] = {{1, 1, 1.0},   {7, 1, 0.3},    {1, 9, 0.3},        {13, 11, 0.05},
                        {16, 16, 0.5}, {33, 17, 0.01}, {260, 256, 0.0005}, {120, 90, 0.3}};
  std::uint32_t seed = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    Map mask = random_mask(c.w, c.h, c.density, seed++);
    std::vector<std::uint8_t> seeds(mask.values.size());
    for (std::size_t i = 0; i < seeds.size(); ++i) {
      seeds[i] = mask.values[i] > 0.5f ? 1 : 0;
    }
    auto got = edt_nearest(seeds, c.w, c.h);
    ASSERT_TRUE(got);
    std::vector<std::uint32_t> want_nearest;
    auto want = brute_force(seeds, c.w, c.h, &want_nearest);
    bool any = false;
    for (auto s : seeds) {
      any = any || s != 0;
    }
    for (std::size_t i = 0; i < want.size(); ++i) {
      if (!any) {
        EXPECT_NEAR(got->distances[i], 1e10f, 1e4f);
        continue;
      }
      ASSERT_EQ(got->distances[i], want[i]) << "pixel " << i;
      ASSERT_EQ(got->nearest[i], want_nearest[i]) << "pixel " << i;
    }
  }
}

TEST(ExactTransform, SameResultOnOneThread) {
  Map mask = random_mask(320, 300, 0.002, 99);
  std::vector<std::uint8_t> seeds(mask.values.size());
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    seeds[i] = mask.values[i] > 0.5f ? 1 : 0;
  }
  auto many = edt_nearest(seeds, 320, 300);
  auto one = ostrel::base::with_max_threads(1, [&] { return edt_nearest(seeds, 320, 300); });
  ASSERT_TRUE(many && one);
  EXPECT_EQ(many->distances, one->distances);
  EXPECT_EQ(many->nearest, one->nearest);
}

TEST(ExactTransform, MismatchedSeedsGiveTheFarFallback) {
  std::vector<std::uint8_t> seeds(5, 1);
  auto got = edt_nearest(seeds, 2, 2);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->distances, std::vector<float>(5, FAR_DISTANCE));
  EXPECT_EQ(got->nearest, std::vector<std::uint32_t>(5, 0));
}

TEST(ExactTransform, AllocationFailureIsAnError) {
  Map mask = random_mask(64, 64, 0.1, 5);
  ostrel::raster::ScopedAllocationFailure fail(0);
  auto got = dist_outside(mask);
  ASSERT_FALSE(got);
  EXPECT_TRUE(got.error().is_allocation());
}

TEST(ExactFields, InsideAndOutsideAgainstBruteForce) {
  Map mask = random_mask(40, 30, 0.2, 7);
  std::vector<std::uint8_t> empty(mask.values.size());
  std::vector<std::uint8_t> full(mask.values.size());
  for (std::size_t i = 0; i < empty.size(); ++i) {
    empty[i] = mask.values[i] <= EMPTY_COVERAGE ? 1 : 0;
    full[i] = 1 - empty[i];
  }
  auto inside = dist_inside(mask);
  auto outside = dist_outside(mask);
  ASSERT_TRUE(inside && outside);
  auto to_empty = brute_force(empty, 40, 30);
  auto to_full = brute_force(full, 40, 30);
  for (std::size_t i = 0; i < empty.size(); ++i) {
    EXPECT_EQ((*inside)[i], empty[i] ? -0.5f : to_empty[i] - 0.5f);
    // Full coverage adds nothing for the nearest covered pixel.
    EXPECT_EQ((*outside)[i], full[i] ? -0.5f : (to_full[i] - 0.5f) + 0.0f);
  }
}

TEST(ExactFields, OutsideCoverageTermAgainstBruteForce) {
  // Fractional coverage (some above 1): an outside pixel lies (distance to the nearest covered
  // centre - 0.5) plus the uncovered part of that pixel. Several covered pixels may be equally
  // near; the field may take any of them.
  const std::size_t w = 37;
  const std::size_t h = 23;
  std::mt19937 rng(11);
  std::bernoulli_distribution on(0.12);
  std::uniform_real_distribution<float> amount(0.01f, 1.25f);
  Map cover = *Map::try_new(w, h);
  for (float& v : cover.values) {
    v = on(rng) ? amount(rng) : 0.0f;
  }
  auto outside = dist_outside(cover);
  ASSERT_TRUE(outside);
  for (std::size_t i = 0; i < cover.values.size(); ++i) {
    if (cover.values[i] > EMPTY_COVERAGE) {
      EXPECT_EQ((*outside)[i], -0.5f) << i;
      continue;
    }
    auto x = static_cast<std::int64_t>(i % w);
    auto y = static_cast<std::int64_t>(i / w);
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    std::vector<float> candidates;
    for (std::size_t j = 0; j < cover.values.size(); ++j) {
      if (cover.values[j] <= EMPTY_COVERAGE) {
        continue;
      }
      std::int64_t dx = static_cast<std::int64_t>(j % w) - x;
      std::int64_t dy = static_cast<std::int64_t>(j / w) - y;
      std::int64_t d2 = dx * dx + dy * dy;
      if (d2 < best) {
        best = d2;
        candidates.clear();
      }
      if (d2 == best) {
        float d = std::sqrt(static_cast<float>(d2));
        candidates.push_back((d - 0.5f) + (1.0f - std::min(cover.values[j], 1.0f)));
      }
    }
    ASSERT_FALSE(candidates.empty());
    bool matches = std::any_of(candidates.begin(), candidates.end(),
                               [&](float c) { return std::abs((*outside)[i] - c) <= 1e-6f; });
    EXPECT_TRUE(matches) << "pixel " << i << " holds " << (*outside)[i];
  }
}

TEST(ExactFields, HandCases) {
  // An outside pixel next to coverage 0.25 gets 0.5 + 0.75; next to coverage 1 it gets 0.5.
  Map row = Map::from_values({0.25f, 0.0f, 0.0f, 1.0f}, 4, 1);
  auto out = dist_outside(row);
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, (std::vector<float>{-0.5f, 1.25f, 0.5f, -0.5f}));

  // Without any empty pixel the map's border does not count as outside.
  Map solid = Map::from_values(std::vector<float>(9, 1.0f), 3, 3);
  auto in = dist_inside(solid);
  ASSERT_TRUE(in);
  for (float v : *in) {
    EXPECT_NEAR(v, 1e10f, 1e4f);
  }

  // One seed: Euclidean distance to its centre minus 0.5, the seed's index everywhere.
  std::vector<std::uint8_t> seeds(25, 0);
  seeds[7] = 1;
  auto one = edt_nearest(seeds, 5, 5);
  ASSERT_TRUE(one);
  for (std::uint32_t n : one->nearest) {
    EXPECT_EQ(n, 7u);
  }
  EXPECT_EQ(one->distances[24], std::sqrt(13.0f));  // (4, 4) from (2, 1)
}

TEST(ChamferFields, HandCases) {
  const float F = 1.0f;
  // Relative coverage 0.4 (its neighbours are at most 1) starts at 0.4: -0.1.
  Map partial = Map::from_values({0, 0, 0, 0, 0.4f, F, 0, F, F}, 3, 3);
  auto in = dist_inside_by(partial, true);
  ASSERT_TRUE(in);
  EXPECT_FLOAT_EQ((*in)[4], 0.4f - 0.5f);
  // Fully covered, 4-adjacent to an empty pixel: 0.5.
  EXPECT_EQ((*in)[5], 0.5f);

  // Only a diagonal neighbour is empty: sqrt(2) - 0.5.
  Map corner = Map::from_values({0, F, F, F, F, F, F, F, F}, 3, 3);
  auto c = dist_inside_by(corner, true);
  ASSERT_TRUE(c);
  EXPECT_EQ((*c)[4], std::sqrt(2.0f) - 0.5f);

  // A uniformly translucent layer reads as fully covered.
  Map half = corner;
  half.map([](float v) { return v * 0.5f; });
  auto h = dist_inside_by(half, true);
  ASSERT_TRUE(h);
  EXPECT_EQ(*h, *c);

  EXPECT_FALSE(stroke_outside_exact(19.99f));
  EXPECT_TRUE(stroke_outside_exact(20.0f));
}

TEST(ChamferFields, SingleSeedGivesTheChamferMetric) {
  const std::size_t n = 21;
  Field start(n * n, FAR_DISTANCE);
  start[10 * n + 10] = 0.0f;
  auto got = chamfer_from(start, n, n);
  ASSERT_TRUE(got);
  for (std::size_t y = 0; y < n; ++y) {
    for (std::size_t x = 0; x < n; ++x) {
      float a = std::fabs(static_cast<float>(x) - 10.0f);
      float b = std::fabs(static_cast<float>(y) - 10.0f);
      if (a < b) {
        std::swap(a, b);
      }
      float want = a >= 2 * b ? (a - 2 * b) + b * std::sqrt(5.0f)
                              : (a - b) * std::sqrt(5.0f) + (2 * b - a) * std::sqrt(2.0f);
      EXPECT_NEAR(got->values[y * n + x], want, 1e-4f);
      EXPECT_EQ(got->nearest[y * n + x], 10 * n + 10);
    }
  }
}

TEST(ChamferFields, FieldsMatchTheReferencePropagation) {
  // The field builders run the propagation row-wise, large maps in a wavefront of tiles on
  // several threads; both must give the values of the reference walk.
  for (auto [w, h] : {std::pair<std::size_t, std::size_t>{37, 23}, {300, 250}}) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    Map soft = *Map::try_new(w, h);
    for (float& v : soft.values) {
      float r = u(rng);
      v = r < (w > 100 ? 0.9995f : 0.6f) ? 0.0f : r;  // sparse: long propagations
    }
    Field start(soft.values.size());
    for (std::size_t i = 0; i < start.size(); ++i) {
      float v = soft.values[i];
      start[i] = v > EMPTY_COVERAGE ? 1.0f - std::min(v, 1.0f) : FAR_DISTANCE;
    }
    auto ref = chamfer_from(start, w, h);
    auto got = dist_outside_by(soft, true);
    ASSERT_TRUE(ref && got);
    for (std::size_t i = 0; i < start.size(); ++i) {
      float want = soft.values[i] > EMPTY_COVERAGE ? -0.5f : ref->values[i] - 0.5f;
      ASSERT_EQ((*got)[i], want) << i;
    }
  }
}

TEST(LocalCoverage, NormalisesByTheNeighbourhoodMaximum) {
  Map m = Map::from_values({0.5f, 0.25f, 0.0f, 0.001f}, 4, 1);
  auto lc = local_coverage(m);
  ASSERT_TRUE(lc);
  EXPECT_EQ(lc->values, (std::vector<float>{1.0f, 0.5f, 0.0f, 0.001f}));
}

}  // namespace
