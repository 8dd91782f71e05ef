// The effect-map cache: one build per key, accounting, first in first out eviction under the
// budget, purge, failed builds, concurrent requests, and the key fingerprints.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <vector>

#include "base/parallel.hpp"
#include "compose/effects/fx_cache.hpp"
#include "compose/effects/maps.hpp"
#include "raster/memory.hpp"

namespace {

using namespace ostrel::compose;
using ostrel::geom::Rect;
using doc_fx = ostrel::doc::Effects;

// A 2 x 2 map set with one map: 4 x 4 x (1 + 1) = 32 bytes.
fx_cache::Built small_maps(float mark) {
  effects::FxMaps m;
  m.width = 2;
  m.height = 2;
  m.shape.assign(4, mark);
  m.maps.push_back({effects::Map::from_values({mark, 0, 0, 0}, 2, 2)});
  return {std::move(m), {}};
}

class EffectCache : public ::testing::Test {
 protected:
  void SetUp() override {
    if (fx_cache::no_cache()) {
      GTEST_SKIP() << "caching is switched off in this environment";
    }
    fx_cache::set_effect_cache_budget(fx_cache::DEFAULT_BUDGET);
    fx_cache::purge_effect_cache();
  }
  void TearDown() override {
    fx_cache::set_effect_cache_budget(fx_cache::DEFAULT_BUDGET);
    fx_cache::purge_effect_cache();
  }
};

TEST_F(EffectCache, BuildsOncePerKeyAndAccounts) {
  int builds = 0;
  auto build = [&] {
    ++builds;
    return ostrel::raster::Result<fx_cache::Built>(small_maps(1));
  };
  auto a = fx_cache::maps_for(7, build);
  auto b = fx_cache::maps_for(7, build);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(a->get(), b->get());
  EXPECT_EQ(fx_cache::effect_cache_bytes(), 32u);

  auto with_deps = [] {
    fx_cache::Built built = small_maps(2);
    ostrel::raster::Surface s(
        {ostrel::color::ColorMode::Grayscale, ostrel::color::SampleType::U8, false});
    float one = 1;
    s.write_pixel(0, 0, {&one, 1});
    fx_cache::surface_fp(s, &built.deps);
    return ostrel::raster::Result<fx_cache::Built>(std::move(built));
  };
  ASSERT_TRUE(fx_cache::maps_for(8, with_deps));
  EXPECT_EQ(fx_cache::effect_cache_bytes(), 32u + 32u + 32u);  // one tile dependency

  EXPECT_EQ(fx_cache::purge_effect_cache(), 96u);
  EXPECT_EQ(fx_cache::purge_effect_cache(), 0u);
  // Maps held by a render outlive the purge.
  EXPECT_EQ((*a)->maps[0][0].values[0], 1.0f);
  ASSERT_TRUE(fx_cache::maps_for(7, build));
  EXPECT_EQ(builds, 2);
}

TEST_F(EffectCache, EvictsOldestFirstButKeepsTheNewest) {
  fx_cache::set_effect_cache_budget(0);
  EXPECT_EQ(fx_cache::effect_cache_budget(), fx_cache::MIN_BUDGET);
  // Entries of 4 x 256 x 256 x 2 = 512 KiB: two fit in 1 MiB, a third pushes the oldest out.
  auto big = [](float mark) {
    return [mark] {
      effects::FxMaps m;
      m.width = 256;
      m.height = 256;
      m.shape.assign(256 * 256, mark);
      m.maps.push_back({*effects::Map::try_new(256, 256, mark)});
      return ostrel::raster::Result<fx_cache::Built>(fx_cache::Built{std::move(m), {}});
    };
  };
  ASSERT_TRUE(fx_cache::maps_for(1, big(1)));
  ASSERT_TRUE(fx_cache::maps_for(2, big(2)));
  EXPECT_EQ(fx_cache::effect_cache_bytes(), 1048576u);
  ASSERT_TRUE(fx_cache::maps_for(3, big(3)));
  EXPECT_EQ(fx_cache::effect_cache_bytes(), 1048576u);
  int rebuilt = 0;
  auto count = [&] {
    ++rebuilt;
    return big(9)();
  };
  ASSERT_TRUE(fx_cache::maps_for(3, count));
  ASSERT_TRUE(fx_cache::maps_for(2, count));
  EXPECT_EQ(rebuilt, 0);
  ASSERT_TRUE(fx_cache::maps_for(1, count));
  EXPECT_EQ(rebuilt, 1);

  // A single entry larger than the whole budget stays: the newest key is never evicted.
  fx_cache::purge_effect_cache();
  auto huge = [] {
    effects::FxMaps m;
    m.width = 512;
    m.height = 512;
    m.shape.assign(512 * 512, 0.0f);
    return ostrel::raster::Result<fx_cache::Built>(fx_cache::Built{std::move(m), {}});
  };
  ASSERT_TRUE(fx_cache::maps_for(4, huge));
  ASSERT_TRUE(fx_cache::maps_for(5, huge));
  EXPECT_EQ(fx_cache::effect_cache_bytes(), 1048576u);
}

TEST_F(EffectCache, FailedBuildsStoreNothing) {
  auto fail = [] {
    return ostrel::raster::Result<fx_cache::Built>(
        std::unexpected(ostrel::raster::Error::out_of_memory(1 << 20)));
  };
  EXPECT_FALSE(fx_cache::maps_for(11, fail));
  EXPECT_EQ(fx_cache::effect_cache_bytes(), 0u);
  int builds = 0;
  auto ok = [&] {
    ++builds;
    return ostrel::raster::Result<fx_cache::Built>(small_maps(3));
  };
  ASSERT_TRUE(fx_cache::maps_for(11, ok));
  EXPECT_EQ(builds, 1);
}

TEST_F(EffectCache, MapsMissingAnEffectAreNotKept) {
  // A drop shadow over a 4 x 4 square; the shadow's map cannot be allocated in the first build.
  doc_fx shadowed;
  shadowed.items = {ostrel::doc::effects::make_effect<ostrel::doc::effects::EffectKind::DropShadow>(
      ostrel::doc::effects::Shadow{})};
  const Rect region{0, 0, 4, 4};
  const effects::Map shape = effects::Map::from_values(std::vector<float>(16, 1.0f), 4, 4);
  bool starved = true;
  int builds = 0;
  auto build = [&]() -> ostrel::raster::Result<fx_cache::Built> {
    ++builds;
    // Only the kept copy of the shape is admitted while starved.
    std::optional<ostrel::raster::ScopedAllocationFailure> failing;
    if (starved) {
      failing.emplace(1);
    }
    auto maps = effects::composite::build_maps_prepared(shadowed, shape, region, {});
    if (!maps) {
      return std::unexpected(maps.error());
    }
    return fx_cache::Built{std::move(*maps), {}};
  };
  auto first = fx_cache::maps_for(31, build);
  ASSERT_TRUE(first);
  ASSERT_EQ((*first)->skipped, std::vector<std::size_t>{0});
  EXPECT_TRUE((*first)->maps[0].empty());
  EXPECT_EQ(fx_cache::effect_cache_bytes(), 0u);

  starved = false;
  auto second = fx_cache::maps_for(31, build);
  ASSERT_TRUE(second);
  EXPECT_EQ(builds, 2);
  EXPECT_TRUE((*second)->skipped.empty());
  ASSERT_EQ((*second)->maps[0].size(), 1u);
  EXPECT_EQ((*second)->maps[0][0].values[5], 1.0f);  // the shadow under the square's inside
  EXPECT_EQ(fx_cache::effect_cache_bytes(), (*second)->bytes());
  // The complete maps are the ones kept.
  ASSERT_TRUE(fx_cache::maps_for(31, build));
  EXPECT_EQ(builds, 2);
}

TEST_F(EffectCache, ConcurrentRequestsShareOneEntry) {
  std::atomic<int> builds{0};
  std::vector<const effects::FxMaps*> seen(64, nullptr);
  ostrel::base::parallel_for(seen.size(), [&](std::size_t i) {
    auto m = fx_cache::maps_for(21, [&] {
      builds.fetch_add(1);
      return ostrel::raster::Result<fx_cache::Built>(small_maps(4));
    });
    seen[i] = m ? m->get() : nullptr;
  });
  EXPECT_GE(builds.load(), 1);
  for (const auto* p : seen) {
    EXPECT_EQ(p, seen[0]);
  }
  EXPECT_EQ(fx_cache::effect_cache_bytes(), 32u);
}

TEST(EffectCacheKeys, FingerprintsFollowEditsAndLight) {
  ostrel::raster::Surface s(
      {ostrel::color::ColorMode::Grayscale, ostrel::color::SampleType::U8, false});
  float v = 0.5f;
  s.write_pixel(3, 3, {&v, 1});
  s.write_pixel(300, 3, {&v, 1});
  fx_cache::Deps deps;
  std::uint64_t before = fx_cache::surface_fp(s, &deps);
  EXPECT_EQ(deps.size(), 2u);
  ostrel::raster::Surface copy = s;
  EXPECT_EQ(fx_cache::surface_fp(copy, nullptr), before);
  // Writing to the copy gives it a private tile: its print changes, the original's does not.
  copy.write_pixel(4, 4, {&v, 1});
  EXPECT_NE(fx_cache::surface_fp(copy, nullptr), before);
  EXPECT_EQ(fx_cache::surface_fp(s, nullptr), before);

  Rect r{0, 0, 10, 10};
  ostrel::doc::effects::GlobalLight light;
  std::uint64_t k = fx_cache::map_key(1, r, light);
  EXPECT_EQ(fx_cache::map_key(1, r, light), k);
  ostrel::doc::effects::GlobalLight turned = light;
  turned.angle += 1;
  EXPECT_NE(fx_cache::map_key(1, r, turned), k);
  EXPECT_NE(fx_cache::map_key(1, Rect{0, 0, 10, 11}, light), k);
  EXPECT_NE(fx_cache::map_key(2, r, light), k);
}

TEST(EffectCacheKeys, MapRegion) {
  Rect doc{0, 0, 100, 100};
  EXPECT_EQ(fx_cache::map_region({10, 10, 20, 20}, doc, 5, 3), (Rect{5, 5, 25, 25}));
  EXPECT_EQ(fx_cache::map_region({-50, 90, 20, 200}, doc, 4, 3), (Rect{-4, 86, 24, 104}));
  // (3 + 1) planes x 32768^2 x 4 bytes = 16 GiB: refused.
  Rect big{0, 0, 32768, 32768};
  EXPECT_TRUE(fx_cache::map_region(big, big, 0, 3).is_empty());
  EXPECT_FALSE(fx_cache::map_region({0, 0, 16384, 16384}, big, 0, 0).is_empty());
}

}  // namespace
