// Content bounds with the tile memory: default-valued tiles give nothing, one tile under two
// default pixels is scanned for each, negative coordinates, and many threads at once.
#include <gtest/gtest.h>

#include "base/parallel.hpp"
#include "compose/bounds.hpp"

namespace {

using namespace ostrel;
using compose::bounds::content_bounds;
using geom::Rect;

const color::PixelFormat GREY{color::ColorMode::Grayscale, color::SampleType::U8, false};

TEST(Bounds, DefaultValuedTilesGiveNothing) {
  raster::Surface s(GREY);
  EXPECT_EQ(content_bounds(s), Rect{});
  const float zero[] = {0.0f};
  s.write_pixel(3, 4, zero);  // stored, equal to the default
  EXPECT_EQ(s.tile_count(), 1u);
  EXPECT_EQ(content_bounds(s), Rect{});
}

TEST(Bounds, OneTileUnderTwoDefaults) {
  raster::Surface black(GREY);
  const float one[] = {1.0f};
  black.write_pixel(5, 5, one);
  EXPECT_EQ(content_bounds(black), (Rect{5, 5, 6, 6}));
  raster::Surface white = raster::Surface::with_default(GREY, one);
  white.put_tiles(raster::TileEntry{{0, 0}, black.tiles()[0].tile});
  EXPECT_EQ(content_bounds(white), (Rect{0, 0, 256, 256}));
  EXPECT_EQ(content_bounds(black), (Rect{5, 5, 6, 6}));
}

TEST(Bounds, NegativeCoordinatesAndConcurrentCallers) {
  raster::Surface s(GREY);
  const float v[] = {0.5f};
  s.write_pixel(-3, -300, v);
  s.write_pixel(700, 20, v);
  const Rect want{-3, -300, 701, 21};
  std::vector<Rect> got(64);
  base::parallel_for(got.size(), [&](std::size_t i) { got[i] = content_bounds(s); });
  for (const Rect& r : got) {
    EXPECT_EQ(r, want);
  }
}

}  // namespace
