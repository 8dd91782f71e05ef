// RGB substitutes of CMYK pixels and their recombination into inks, worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "compose/cmyk/combine.hpp"
#include "compose/cmyk/stand_in_surface.hpp"

namespace {

using namespace ostrel;
using namespace ostrel::compose;
using namespace ostrel::compose::cmyk::split;
using color::ColorMode;
using color::PixelFormat;
using color::SampleType;

const float NAN_F = std::numeric_limits<float>::quiet_NaN();

TEST(StandIn, Brightness) {
  const float v[] = {0.2f, 1.25f, NAN_F};
  EXPECT_FLOAT_EQ(brightness(v, 0), 0.8f);
  EXPECT_FLOAT_EQ(brightness(v, 1), -0.25f);
  EXPECT_EQ(brightness(v, 2), 1.0f);
  EXPECT_EQ(brightness(v, 7), 1.0f);
}

TEST(StandIn, SurfacesUnderBothMaps) {
  const PixelFormat cmyka{ColorMode::Cmyk, SampleType::F32, true};
  raster::Surface s(cmyka);
  const float px[] = {0.2f, 0.4f, 0.6f, 0.8f, 1.0f};
  s.write_pixel(300, 2, px);
  raster::Surface a = stand_in_surface(s, COLOUR_INKS);
  EXPECT_EQ(a.format(), (PixelFormat{ColorMode::Rgb, SampleType::F32, true}));
  auto pa = a.pixel(300, 2);
  EXPECT_NEAR(pa[0], 0.8f, 1e-6);
  EXPECT_NEAR(pa[1], 0.6f, 1e-6);
  EXPECT_NEAR(pa[2], 0.4f, 1e-6);
  EXPECT_EQ(pa[3], 1.0f);
  auto pb = stand_in_surface(s, BLACK_INK).pixel(300, 2);
  EXPECT_NEAR(pb[0], 0.2f, 1e-6);
  EXPECT_NEAR(pb[2], 0.2f, 1e-6);
  // Untouched pixels read the converted default (1, 1, 1, 0).
  EXPECT_EQ(a.pixel(0, 0), (std::vector<float>{1, 1, 1, 0}));
  EXPECT_EQ(a.tile_count(), 1u);
}

TEST(StandIn, StoredTransparentPixelStaysDistinct) {
  const PixelFormat cmyka{ColorMode::Cmyk, SampleType::U8, true};
  raster::Surface s(cmyka);
  const float px[] = {0.9f, 0, 0, 0, 0};
  s.write_pixel(1, 1, px);
  auto p = stand_in_surface(s, BLACK_INK).pixel(1, 1);
  EXPECT_EQ(p, (std::vector<float>{0, 1, 1, 0}));
  const PixelFormat cmyk{ColorMode::Cmyk, SampleType::U8, false};
  EXPECT_EQ(stand_in_surface(raster::Surface(cmyk), COLOUR_INKS).format(),
            (PixelFormat{ColorMode::Rgb, SampleType::U8, false}));
  const PixelFormat rgb{ColorMode::Rgb, SampleType::U8, true};
  raster::Surface plain(rgb);
  plain.write_pixel(0, 0, px);
  EXPECT_EQ(stand_in_surface(plain, COLOUR_INKS), plain);
}

TEST(StandIn, Combine) {
  Buffer a = Buffer::transparent(geom::Rect{0, 0, 6, 1});
  Buffer b = Buffer::transparent(geom::Rect{0, 0, 6, 1});
  a.pixels = {{0.25f, 0.5f, 1, 0.5f}, {1.5f, 0, 0, 1},           {-0.5f, 0, 0, 1},
              {NAN_F, 0, 0, 1},       {0.3f, 0.3f, 0.3f, NAN_F}, {0.1f, 0.1f, 0.1f, 0}};
  b.pixels[0] = {0.4f, 9, 9, 0};
  auto inks = combine(a, b);
  EXPECT_EQ(inks.pixels[0], (cmyk::Ink{0.75f, 0.5f, 0, 0.6f, 0.5f}));
  EXPECT_EQ(inks.pixels[1][0], 0.0f);
  EXPECT_EQ(inks.pixels[2][0], 1.0f);
  EXPECT_EQ(inks.pixels[3][0], 0.0f);
  EXPECT_EQ(inks.pixels[4], cmyk::Ink{});
  EXPECT_EQ(inks.pixels[5], cmyk::Ink{});
}

}  // namespace
