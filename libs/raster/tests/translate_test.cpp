// Translation by whole and partial tiles: moved objects, re-tiled pixels, shared solid and
// repeated tiles, defaults outside the clip.
#include <gtest/gtest.h>

#include <cstring>

#include "fixtures.hpp"
#include "raster/surface.hpp"

using namespace ostrel::raster;
using namespace raster_test;
using ostrel::geom::Rect;
using ostrel::geom::TileCoord;

namespace {

// Every pixel of `area` (in source coordinates) moved by (dx, dy), against a direct reading.
void expect_moved(const Surface& src, const Surface& moved, std::int32_t dx, std::int32_t dy,
                  const Rect& clip, const Rect& area) {
  auto expected_at = [&](std::int32_t x, std::int32_t y) {
    return clip.contains(x, y) ? src.pixel(x, y) : src.default_pixel();
  };
  auto got = moved.read_region(area.translate(dx, dy));
  std::size_t ch = src.channels();
  std::size_t i = 0;
  for (std::int32_t y = area.y0; y < area.y1; ++y) {
    for (std::int32_t x = area.x0; x < area.x1; ++x, i += ch) {
      auto want = expected_at(x, y);
      ASSERT_EQ(std::vector<float>(got.begin() + static_cast<std::ptrdiff_t>(i),
                                   got.begin() + static_cast<std::ptrdiff_t>(i + ch)),
                want)
          << x << "," << y;
    }
  }
}

TEST(Translated, WholeTilesMoveObjects) {
  Surface s = patterned(RGBA8, {0, 0, 768, 1024});
  Surface same = s.translated(0, 0, {0, 0, 300, 300});
  ASSERT_EQ(same.tile_count(), 4u);
  for (const auto& e : same.tiles()) {
    EXPECT_TRUE(same_tile(e.tile, *s.tile(e.coord)));
  }
  Surface moved = s.translated(256, -512, {600, 800, 601, 801});
  ASSERT_EQ(moved.tile_count(), 1u);
  EXPECT_EQ(moved.tiles()[0].coord, (TileCoord{3, 1}));
  EXPECT_TRUE(same_tile(moved.tiles()[0].tile, *s.tile({2, 3})));
  EXPECT_EQ(s.translated(256, 0, Rect{}).tile_count(), 0u);
  EXPECT_EQ(s.translated(3, 0, Rect{}).tile_count(), 0u);
}

TEST(Translated, OnePixelLeft) {
  Surface s = Surface::with_default(GRAY8, std::vector<float>{0.2f});
  std::vector<std::uint8_t> row(256);
  for (int x = 0; x < 256; ++x) {
    row[x] = static_cast<std::uint8_t>(x);
  }
  std::vector<std::uint8_t> all;
  for (int y = 0; y < 256; ++y) {
    all.insert(all.end(), row.begin(), row.end());
  }
  ASSERT_TRUE(s.write_interleaved({0, 0, 256, 256}, all));
  Surface m = s.translated(-1, 0, {0, 0, 256, 256});
  std::vector<TileCoord> coords;
  for (const auto& e : m.tiles()) {
    coords.push_back(e.coord);
  }
  ASSERT_EQ(coords, (std::vector<TileCoord>{{-1, 0}, {0, 0}}));
  EXPECT_EQ(m.to_interleaved({-1, 7, 0, 8}), std::vector<std::uint8_t>{0});
  EXPECT_EQ(m.to_interleaved({-2, 7, -1, 8}), std::vector<std::uint8_t>{51});
  EXPECT_EQ(m.to_interleaved({0, 7, 2, 8}), (std::vector<std::uint8_t>{1, 2}));
  EXPECT_EQ(m.to_interleaved({254, 7, 256, 8}), (std::vector<std::uint8_t>{255, 51}));
}

TEST(Translated, PartialOffsetsMovePixels) {
  Surface s = patterned(RGBA8, {0, 0, 256, 256});
  Surface m = s.translated(300, 0, {0, 0, 256, 256});
  std::vector<TileCoord> coords;
  for (const auto& e : m.tiles()) {
    coords.push_back(e.coord);
  }
  EXPECT_EQ(coords, (std::vector<TileCoord>{{1, 0}, {2, 0}}));
  expect_moved(s, m, 300, 0, {0, 0, 256, 256}, {-10, 0, 266, 256});
  Surface d = Surface::with_default(RGB8, std::vector<float>{0, 1, 0});
  Surface p = patterned(RGB8, {-300, -20, 400, 280});
  ASSERT_TRUE(p.fill_rect({-300, -20, 400, 280}, std::vector<float>{0, 1, 0}));
  p.write_pixel(-5, 3, std::vector<float>{1, 0, 0});
  p.write_pixel(255, 256, std::vector<float>{0, 0, 1});
  Surface with_default = Surface::with_default(RGB8, std::vector<float>{0, 1, 0});
  with_default.put_tiles(TilePairs(p.tiles().begin(), p.tiles().end()));
  for (auto [dx, dy] : {std::pair{-7, 13}, std::pair{129, -300}, std::pair{512, 3}}) {
    Rect clip{-10, -5, 270, 260};
    Surface moved = with_default.translated(dx, dy, clip);
    expect_moved(with_default, moved, dx, dy, clip, {-20, -15, 280, 270});
    for (const auto& e : moved.tiles()) {
      EXPECT_FALSE(e.tile->is_filled_with(moved.default_bytes())) << e.coord;
    }
  }
}

TEST(Translated, PartialOffsetsInEveryPixelSize) {
  // Pixels of 1, 2, 3, 8 and 16 bytes put the seams between source tiles, and the clip's edges,
  // at every position within a 16-byte block of a row.
  struct Case {
    std::int32_t dx;
    std::int32_t dy;
  };
  const Case offsets[] = {{1, -1}, {-255, 255}, {255, 1}, {-3, -250}, {17, 0}, {0, -9}};
  for (const auto& format : {GRAY8, GRAYA8, RGB8, RGBA16, RGBAF}) {
    Surface s = patterned(format, {-256, -256, 256, 256});
    const Rect clip{-251, -7, 133, 200};
    const Rect area{-260, -260, 260, 260};
    const std::vector<float> before = s.read_region(area);
    const std::vector<float> fallback = s.default_pixel();
    const std::size_t ch = s.channels();
    for (const Case& c : offsets) {
      Surface moved = s.translated(c.dx, c.dy, clip);
      const std::vector<float> after = moved.read_region(area.translate(c.dx, c.dy));
      std::size_t i = 0;
      for (std::int32_t y = area.y0; y < area.y1; ++y) {
        for (std::int32_t x = area.x0; x < area.x1; ++x, i += ch) {
          const float* want = clip.contains(x, y) ? before.data() + i : fallback.data();
          // Bit for bit: the float format's patterned bytes include NaNs.
          ASSERT_EQ(std::memcmp(want, after.data() + i, ch * sizeof(float)), 0)
              << c.dx << "," << c.dy << " at " << x << "," << y;
        }
      }
    }
  }
}

TEST(Translated, SolidAreasReuseTheirTile) {
  for (bool default_pixel : {false, true}) {
    Surface s(RGBA8);
    std::vector<float> p =
        default_pixel ? std::vector<float>{0, 0, 0, 0} : std::vector<float>{0.5f, 0, 0, 1};
    ASSERT_TRUE(s.fill_rect({0, 0, 512, 512}, p));
    auto solid = s.tile({0, 0})->identity();
    Surface m = s.translated(10, 10, {0, 0, 512, 512});
    if (default_pixel) {
      EXPECT_EQ(m.tile_count(), 0u);
      continue;
    }
    EXPECT_EQ(m.tile_count(), 9u);
    for (const auto& e : m.tiles()) {
      EXPECT_EQ(e.tile.identity() == solid, e.coord == (TileCoord{1, 1})) << e.coord;
    }
    expect_moved(s, m, 10, 10, {0, 0, 512, 512}, {-5, -5, 520, 520});
  }
}

TEST(Translated, RepeatedNeighbourhoodsAreAssembledOnce) {
  Surface one = patterned(RGBA8, {0, 0, 256, 256});
  Surface s(RGBA8);
  TilePairs block;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      block.push_back({{x, y}, *one.tile({0, 0})});
    }
  }
  s.put_tiles(std::move(block));
  Surface m = s.translated(10, 10, {0, 0, 1024, 1024});
  auto interior = m.tile({1, 1})->identity();
  for (int y = 1; y <= 3; ++y) {
    for (int x = 1; x <= 3; ++x) {
      EXPECT_EQ(m.tile({x, y})->identity(), interior);
    }
  }
  EXPECT_NE(m.tile({0, 1})->identity(), interior);
  expect_moved(s, m, 10, 10, {0, 0, 1024, 1024}, {250, 250, 530, 530});
}

TEST(Translated, OutsideTheClipIsDefault) {
  Surface s = Surface::with_default(GRAY8, std::vector<float>{0.6f});
  Surface p = patterned(GRAY8, {0, 0, 512, 256});
  s.put_tiles(TilePairs(p.tiles().begin(), p.tiles().end()));
  Rect clip{100, 100, 300, 200};
  Surface m = s.translated(-33, 70, clip);
  expect_moved(s, m, -33, 70, clip, {0, 0, 512, 300});
}

}  // namespace
