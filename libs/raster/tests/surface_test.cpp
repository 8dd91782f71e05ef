// Sparse surfaces: default pixels, copy-on-write sharing and identity, single pixels, bounds,
// pruning and equality.
#include <gtest/gtest.h>

#include <random>

#include "fixtures.hpp"
#include "raster/memory.hpp"
#include "raster/surface.hpp"

using namespace ostrel::raster;
using namespace raster_test;
using ostrel::geom::Rect;
using ostrel::geom::TileCoord;

namespace {

std::vector<std::uint8_t> bytes_of(std::span<const std::uint8_t> s) { return {s.begin(), s.end()}; }

TEST(Surface, NewSurfaceIsAllDefault) {
  Surface s(RGBA8);
  EXPECT_EQ(s.tile_count(), 0u);
  EXPECT_EQ(s.tile_bounds(), Rect{});
  EXPECT_EQ(s.content_bounds(), Rect{});
  EXPECT_FALSE(s.has_tiles_in({-1000, -1000, 1000, 1000}));
  s.prune();
  EXPECT_EQ(s.tile_count(), 0u);
  EXPECT_EQ(bytes_of(s.default_bytes()), (std::vector<std::uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(s.pixel(-5, 123456), (std::vector<float>{0, 0, 0, 0}));
  s.write_pixel(0, 0, std::vector<float>{1, 1, 1, 1});
  EXPECT_EQ((*s.tile({0, 0}))->size(), 262144u);
}

TEST(Surface, DefaultPixelFromValues) {
  Surface gray = Surface::with_default(GRAY8, std::vector<float>{0.5f, 0.7f});
  EXPECT_EQ(bytes_of(gray.default_bytes()), (std::vector<std::uint8_t>{128}));
  Surface red = Surface::with_default(RGBA8, std::vector<float>{1.0f});
  EXPECT_EQ(bytes_of(red.default_bytes()), (std::vector<std::uint8_t>{255, 0, 0, 0}));
  EXPECT_EQ(red.default_pixel(), (std::vector<float>{1, 0, 0, 0}));
  Surface wide = Surface::with_default(RGBAF, std::vector<float>{2.5f, -1, 0, 1});
  EXPECT_EQ(wide.pixel(3, 3), (std::vector<float>{2.5f, -1, 0, 1}));
  TileRef solid = wide.solid_tile(std::vector<float>{0.25f});
  EXPECT_TRUE(solid->is_uniform(16));
  EXPECT_EQ(wide.tile_count(), 0u);
  EXPECT_TRUE(tiles_equal(*wide.try_default_tile(), TileRef::filled(RGBAF, wide.default_bytes())));
}

TEST(Surface, NegativeCoordinatesAddressTheirTiles) {
  Surface s(RGBA8);
  s.write_pixel(-1, -1, std::vector<float>{1, 0, 0, 1});
  EXPECT_EQ(s.tile_count(), 1u);
  ASSERT_TRUE(s.tile({-1, -1}));
  auto bytes = (*s.tile({-1, -1}))->bytes();
  EXPECT_EQ(bytes[(255 * 256 + 255) * 4], 255);
  EXPECT_EQ(s.pixel(-1, -1), (std::vector<float>{1, 0, 0, 1}));
  EXPECT_EQ(s.pixel(0, 0), (std::vector<float>{0, 0, 0, 0}));
  std::vector<float> two(2, -7.0f);
  std::vector<float> six(6, -7.0f);
  s.read_pixel(-1, -1, two);
  s.read_pixel(-1, -1, six);
  EXPECT_EQ(two, (std::vector<float>{1, 0}));
  EXPECT_EQ(six, (std::vector<float>{1, 0, 0, 1, -7, -7}));
}

TEST(Surface, EmptyWriteStillStoresTheTile) {
  Surface s(RGBA8);
  s.write_pixel(10, 10, {});
  EXPECT_EQ(s.tile_count(), 1u);
  EXPECT_EQ(s.content_bounds(), Rect{});
  EXPECT_EQ(s.tile_bounds(), (Rect{0, 0, 256, 256}));
  s.prune();
  EXPECT_EQ(s.tile_count(), 0u);
}

TEST(Surface, CopiesShareUntilWritten) {
  Surface a = patterned(RGBA8, {0, 0, 600, 300});
  ASSERT_EQ(a.tile_count(), 6u);
  Surface b = a;
  auto before = identities(a);
  EXPECT_EQ(identities(b), before);
  b.write_pixel(300, 10, std::vector<float>{0, 0, 0, 0});
  auto after = identities(b);
  EXPECT_EQ(identities(a), before);
  int changed = 0;
  for (std::size_t i = 0; i < before.size(); ++i) {
    changed += before[i] != after[i];
  }
  EXPECT_EQ(changed, 1);
  EXPECT_NE(a.pixel(300, 10), b.pixel(300, 10));
  EXPECT_EQ(a.pixel(301, 10), b.pixel(301, 10));
  // The tile only b holds now is written in place.
  auto id = b.tile(TileCoord::containing(300, 10))->identity();
  b.tile_mut(TileCoord::containing(300, 10));
  EXPECT_EQ(b.tile(TileCoord::containing(300, 10))->identity(), id);
}

TEST(Surface, WeakHoldersSeeAChangedTileAsANewObject) {
  Surface s = patterned(RGB8, {0, 0, 10, 10});
  WeakTileRef cache = s.tile({0, 0})->downgrade();
  const std::uint8_t* pixels = (*s.tile({0, 0}))->bytes().data();
  auto bytes = s.tile_mut({0, 0});
  EXPECT_EQ(bytes.data(), pixels);
  EXPECT_TRUE(cache.expired());
}

TEST(Surface, TryTileMutLeavesTheSurfaceOnFailure) {
  Surface a = patterned(RGBA8, {0, 0, 10, 10});
  Surface b = a;
  auto id = a.tile({0, 0})->identity();
  {
    ScopedAllocationFailure fail;
    auto shared = a.try_tile_mut({0, 0});
    ASSERT_FALSE(shared);
    EXPECT_EQ(shared.error(), Error::out_of_memory(65536 * 4));
    auto absent = a.try_tile_mut({5, 5});
    ASSERT_FALSE(absent);
  }
  EXPECT_EQ(a.tile({0, 0})->identity(), id);
  EXPECT_EQ(a.tile_count(), 1u);
  EXPECT_EQ(a, b);
  auto ok = a.try_tile_mut({0, 0});
  ASSERT_TRUE(ok);
  EXPECT_NE(a.tile({0, 0})->identity(), id);
}

TEST(Surface, Bounds) {
  Surface s(RGBA8);
  s.write_pixel(256 + 3, 7, std::vector<float>{0, 0, 1, 0});
  EXPECT_EQ(s.content_bounds(), (Rect{259, 7, 260, 8}));
  EXPECT_EQ(s.tile_bounds(), (Rect{256, 0, 512, 256}));
  EXPECT_TRUE(s.has_tiles_in({300, 255, 301, 256}));
  EXPECT_FALSE(s.has_tiles_in({0, 0, 256, 256}));
  EXPECT_FALSE(s.has_tiles_in({300, 256, 301, 600}));
  Surface defaults(RGBA8);
  defaults.tile_mut({-3, 2});
  defaults.tile_mut({4, 4});
  EXPECT_EQ(defaults.content_bounds(), Rect{});
  EXPECT_EQ(defaults.tile_bounds(), (Rect{-768, 512, 1280, 1280}));
}

TEST(Surface, ContentBoundsMatchesAPixelScan) {
  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    Surface s = Surface::with_default(RGBA8, std::vector<float>{0, 0, 0, 1});
    // A block of stored tiles, a few holding content pixels, the rest default-only.
    Rect expected{};
    for (int t = 0; t < 12; ++t) {
      TileCoord c{static_cast<std::int32_t>(rng() % 7) - 3,
                  static_cast<std::int32_t>(rng() % 5) - 2};
      s.tile_mut(c);
      if (rng() % 3 == 0) {
        std::int32_t x = c.x * 256 + static_cast<std::int32_t>(rng() % 256);
        std::int32_t y = c.y * 256 + static_cast<std::int32_t>(rng() % 256);
        s.write_pixel(x, y, std::vector<float>{0, 0, 0, 0.5f});
        expected = expected.union_with({x, y, x + 1, y + 1});
      }
    }
    EXPECT_EQ(s.content_bounds(), expected) << round;
  }
}

TEST(Surface, ContentIsDecidedOnBytes) {
  Surface s = Surface::with_default(RGBA8, std::vector<float>{0, 0, 0, 1});
  s.write_pixel(5, 5, std::vector<float>{0, 0, 0, 1});
  EXPECT_EQ(s.content_bounds(), Rect{});
  s.write_pixel(6, 5, std::vector<float>{0, 0, 0, 0});
  EXPECT_EQ(s.content_bounds(), (Rect{6, 5, 7, 6}));
  Surface f(RGBAF);
  f.write_pixel(1, 1, std::vector<float>{-0.0f});
  EXPECT_EQ(f.content_bounds(), (Rect{1, 1, 2, 2}));
}

TEST(Surface, EqualityIsStructural) {
  Surface a(RGBA8);
  Surface b(RGBA8);
  EXPECT_EQ(a, b);
  b.tile_mut({1, 1});
  EXPECT_NE(a, b);
  b.prune();
  EXPECT_EQ(a, b);
  EXPECT_NE(a, Surface::with_default(RGBA8, std::vector<float>{0, 0, 0, 1}));
  EXPECT_NE(a, Surface(RGB8));
  Surface c = patterned(GRAY8, {0, 0, 300, 2});
  Surface d = patterned(GRAY8, {0, 0, 300, 2});
  EXPECT_EQ(c, d);
  d.write_pixel(299, 1, std::vector<float>{0});
  EXPECT_NE(c, d);
}

TEST(Surface, PruneKeepsTilesWithContent) {
  Surface s = Surface::with_default(GRAY8, std::vector<float>{1});
  s.tile_mut({0, 0});
  s.tile_mut({1, 0});
  s.write_pixel(300, 5, std::vector<float>{0});
  Surface copy = s;
  s.prune();
  EXPECT_EQ(s.tile_count(), 1u);
  EXPECT_TRUE(s.tile({1, 0}));
  EXPECT_EQ(copy.tile_count(), 2u);
}

}  // namespace
