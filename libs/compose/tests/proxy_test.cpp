// Point-sampled proxies of rasters: sizes, negative coordinates and byte-exact sampling.
#include <gtest/gtest.h>

#include "compose/proxy.hpp"

namespace {

using namespace ostrel;
using compose::proxy::downsample;

TEST(Proxy, PointSampling) {
  const color::PixelFormat rgba{color::ColorMode::Rgb, color::SampleType::U16, true};
  raster::Surface s(rgba);
  for (int y = -8; y < 12; ++y) {
    for (int x = -3; x < 10; ++x) {
      const float px[] = {(x + 10) / 100.0f, (y + 10) / 100.0f, 0.5f, 1.0f};
      s.write_pixel(x, y, px);
    }
  }
  raster::Surface d = downsample(s, 4);
  // Content -3..10 x -8..12: destination columns -1..3 and rows -2..3; column -1 samples x = -4,
  // outside the content, so the stored content starts at column 0.
  EXPECT_EQ(d.content_bounds(), (geom::Rect{0, -2, 3, 3}));
  // Destination (-1, -2) is the source pixel (-4, -8), outside the content: the default.
  EXPECT_EQ(d.pixel(-1, -2), s.pixel(-4, -8));
  EXPECT_EQ(d.pixel(0, 1), s.pixel(0, 4));
  EXPECT_EQ(d.pixel(2, 2), s.pixel(8, 8));
  EXPECT_EQ(downsample(s, 1), s);
  EXPECT_EQ(downsample(s, 0), s);
  EXPECT_EQ(downsample(raster::Surface(rgba), 5).tile_count(), 0u);
}

}  // namespace
