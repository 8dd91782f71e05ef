// Taking and putting tiles, sharing solid tiles through a pool, and the solid-tile index.
#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "raster/memory.hpp"
#include "raster/surface.hpp"

using namespace ostrel::raster;
using namespace raster_test;
using ostrel::geom::Rect;
using ostrel::geom::TileCoord;

namespace {

TEST(TakeTiles, HandsOutStoredAndDefaultTiles) {
  Surface s = Surface::with_default(RGBA8, std::vector<float>{0, 0, 1, 1});
  s.write_pixel(5, 5, std::vector<float>{1, 1, 1, 1});
  s.write_pixel(5, 300, std::vector<float>{1, 1, 1, 1});
  auto stored = s.tile({0, 0})->identity();
  TilePairs pairs = s.take_tiles({0, 0, 300, 10});
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].coord, (TileCoord{0, 0}));
  EXPECT_EQ(pairs[0].tile.identity(), stored);
  EXPECT_EQ(pairs[1].coord, (TileCoord{1, 0}));
  EXPECT_TRUE(pairs[1].tile->is_filled_with(s.default_bytes()));
  EXPECT_FALSE(s.tile({0, 0}));
  EXPECT_FALSE(s.tile({1, 0}));
  EXPECT_TRUE(s.tile({0, 1}));
  EXPECT_EQ(s.pixel(5, 5), (std::vector<float>{0, 0, 1, 1}));
  TilePairs absent = s.take_tiles({600, 600, 1100, 700});
  ASSERT_EQ(absent.size(), 3u);
  EXPECT_TRUE(same_tile(absent[0].tile, absent[2].tile));
  // Edit each pair on its own, then put the list back.
  for (auto& p : pairs) {
    p.tile.make_mut()[0] = 9;
  }
  s.put_tiles(std::move(pairs));
  EXPECT_EQ(s.tile_count(), 3u);
  EXPECT_EQ(s.to_interleaved({256, 0, 257, 1})[0], 9);
}

TEST(TakeTiles, TryFormFailsBeforeRemovingAnything) {
  Surface s = patterned(RGBA8, {0, 0, 10, 10});
  ScopedAllocationFailure fail(1);  // the list goes through, the fill tile does not
  auto taken = s.try_take_tiles({0, 0, 512, 10});
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error(), Error::out_of_memory(262144));
  EXPECT_EQ(s.tile_count(), 1u);
  Surface huge(RGBA8);
  auto too_large = huge.try_take_tiles(
      {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min(),
       std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max()});
  ASSERT_FALSE(too_large);
}

TEST(PutTiles, LaterPairsWinAndAllFormsStore) {
  Surface s(GRAY8);
  TileRef a = s.solid_tile(std::vector<float>{0.2f});
  TileRef b = s.solid_tile(std::vector<float>{0.4f});
  s.put_tiles(TilePairs{{{1, 1}, a}, {{1, 1}, b}});
  EXPECT_TRUE(same_tile(*s.tile({1, 1}), b));
  s.put_tiles(TileEntry{{1, 1}, a});
  EXPECT_TRUE(same_tile(*s.tile({1, 1}), a));
  std::vector<std::optional<TileEntry>> optional;
  optional.push_back(TileEntry{{0, 0}, b});
  optional.push_back(std::nullopt);
  s.put_tiles(std::move(optional));
  std::vector<TilePairs> lists{{{{2, 0}, a}}, {{{3, 0}, a}, {{-1, 0}, b}}};
  s.put_tiles(std::move(lists));
  EXPECT_EQ(s.tile_count(), 5u);
  std::vector<TileCoord> order;
  for (const auto& e : s.tiles()) {
    order.push_back(e.coord);
  }
  EXPECT_EQ(order, (std::vector<TileCoord>{{-1, 0}, {0, 0}, {1, 1}, {2, 0}, {3, 0}}));
}

TEST(ShareUniformTiles, OneCopyPerPixelAcrossSurfaces) {
  UniformTilePool pool;
  Surface a(RGBA8);
  Surface b(RGBA8);
  const std::vector<float> px{0.5f, 0.5f, 0.5f, 1};
  a.tile_mut({0, 0});
  ASSERT_TRUE(a.fill_rect({0, 0, 256, 256}, px));
  ASSERT_TRUE(b.write_region({256, 0, 512, 256}, std::vector<float>(4 * 65536, 0.5f)));
  b.write_pixel(300, 0, px);
  b.write_pixel(300, 0, px);
  ASSERT_TRUE(b.write_region({0, 256, 256, 512}, [&] {
    std::vector<float> v(4 * 65536);
    for (std::size_t i = 0; i < v.size(); ++i) {
      v[i] = px[i % 4];
    }
    return v;
  }()));
  EXPECT_EQ(a.share_uniform_tiles(pool), 0u);
  EXPECT_EQ(b.share_uniform_tiles(pool), 262144u);
  EXPECT_TRUE(same_tile(*b.tile({0, 1}), *a.tile({0, 0})));
  EXPECT_EQ(a.share_uniform_tiles(pool), 0u);
  EXPECT_EQ(b.share_uniform_tiles(pool), 0u);
  // A tile differing from its first pixel in one pixel is never shared.
  Surface c(RGBA8);
  ASSERT_TRUE(c.fill_rect({0, 0, 256, 256}, px));
  c.write_pixel(255, 255, std::vector<float>{0, 0, 0, 0});
  EXPECT_EQ(c.share_uniform_tiles(pool), 0u);
}

TEST(UniformTiles, WindowNeedsOneSolidPixel) {
  Surface s(GRAY8);
  ASSERT_TRUE(s.fill_rect({0, 0, 512, 256}, std::vector<float>{0.5f}));
  s.write_pixel(600, 0, std::vector<float>{0.5f});
  s.tile_mut({3, 0});
  UniformTiles index(s, {0, 0, 2000, 256});
  const TileRef* rep = index.window(s, {10, 10, 500, 20});
  ASSERT_TRUE(rep);
  EXPECT_TRUE((*rep)->is_filled_with(std::vector<std::uint8_t>{128}));
  EXPECT_FALSE(index.window(s, {10, 10, 600, 20}));   // tile (2, 0) is not uniform
  EXPECT_FALSE(index.window(s, {10, 10, 1000, 20}));  // (3, 0) holds another pixel
  EXPECT_FALSE(index.window(s, {10, 300, 20, 310}));  // nothing stored there
}

}  // namespace
