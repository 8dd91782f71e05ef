// Combined masks: when one is built, the far value and area rules, feathering, and the cache
// (one build per key, eviction, purge).
#include <gtest/gtest.h>

#include <array>

#include "base/parallel.hpp"
#include "compose/masks.hpp"
#include "fixtures.hpp"
#include "vector/feather.hpp"

namespace {

using namespace ostrel;
using namespace ostrel::compose;
using namespace ostrel::compose::testing;

doc::vector::Path rect_path(double x0, double y0, double x1, double y1, bool inverted = false) {
  const std::array<double, 2> pts[] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  doc::vector::Path p{{doc::vector::Subpath::polygon(pts)}};
  p.inverted = inverted;
  return p;
}

doc::Layer plain() {
  return doc::Layer::raster("l", color::PixelFormat{ColorMode::Rgb, SampleType::U8, true});
}

TEST(Masks, WhenACombinedMaskIsBuilt) {
  doc::Layer l = plain();
  l.mask = mask(Rect{0, 0, 4, 4}, 1.0f);
  EXPECT_FALSE(masks::has_feather(l));
  EXPECT_FALSE(masks::combined_mask(l, Rect{0, 0, 8, 8}));
  l.vector_mask = doc::vector::VectorMask{rect_path(0, 0, 2, 2)};
  EXPECT_FALSE(masks::has_feather(l));
  EXPECT_TRUE(masks::combined_mask(l, Rect{0, 0, 8, 8}));
  l.vector_mask.reset();
  l.mask->feather = 2.0f;
  EXPECT_TRUE(masks::has_feather(l));
  EXPECT_TRUE(masks::combined_mask(l, Rect{0, 0, 8, 8}));
}

TEST(Masks, FarValueAndArea) {
  // An ordinary path: 0 far away, whatever the layer mask holds; inside the path, the mask.
  doc::Layer l = plain();
  l.vector_mask = doc::vector::VectorMask{rect_path(10, 10, 20, 20)};
  l.mask = mask(Rect{0, 0, 100, 100}, 0.5f, 1.0f);
  l.mask->feather = 1.0f;
  masks::CombinedMask m = masks::build_mask(l, Rect{0, 0, 100, 100});
  EXPECT_EQ(m.surface.default_pixel()[0], 0.0f);
  EXPECT_EQ(m.surface.pixel(60, 60)[0], 0.0f);
  EXPECT_NEAR(m.surface.pixel(15, 15)[0], 0.5f, 1e-4);
  EXPECT_FALSE(m.dropped);
  // An inverted path: far value from the layer mask's default (1) times the path's 1.
  l.vector_mask = doc::vector::VectorMask{rect_path(10, 10, 20, 20, true)};
  masks::CombinedMask inv = masks::build_mask(l, Rect{0, 0, 300, 300});
  EXPECT_EQ(inv.surface.default_pixel()[0], 1.0f);
  EXPECT_NEAR(inv.surface.pixel(50, 50)[0], 0.5f, 1e-4);
  // A disabled layer mask counts as absent in the far value and the area.
  l.mask->enabled = false;
  masks::CombinedMask off = masks::build_mask(l, Rect{0, 0, 300, 300});
  EXPECT_NEAR(off.surface.pixel(50, 50)[0], 1.0f, 1e-4);
}

TEST(Masks, FeatheredVectorMaskIsTheBlurredCoverage) {
  doc::Layer l = plain();
  l.vector_mask = doc::vector::VectorMask{rect_path(8, 8, 16, 16)};
  l.vector_mask->feather = 1.5f;
  const Rect region{0, 0, 40, 40};
  masks::CombinedMask m = masks::build_mask(l, region);
  // The area is the path's box grown by 2, then by ceil(4.5) + 2: (1, 1) to (23, 23).
  const Rect area{1, 1, 23, 23};
  std::vector<float> want(area.width() * area.height(), 0.0f);
  for (std::int32_t y = 8; y < 16; ++y) {
    for (std::int32_t x = 8; x < 16; ++x) {
      want[static_cast<std::size_t>(y - 1) * area.width() + static_cast<std::size_t>(x - 1)] = 1;
    }
  }
  vector::feather::gaussian(want, area.width(), area.height(), 1.5f);
  std::vector<float> got = m.surface.read_region(area);
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i], want[i], 1.0 / 65535.0) << i;
  }
  EXPECT_EQ(m.surface.pixel(30, 30)[0], 0.0f);
}

TEST(Masks, CacheBuildsOncePerKeyAndPurges) {
  masks::purge_cache();
  doc::Layer l = plain();
  l.vector_mask = doc::vector::VectorMask{rect_path(0, 0, 50, 50)};
  std::vector<raster::Surface> got(
      32, raster::Surface(l.mask ? l.mask->surface.format() : color::PixelFormat{}));
  base::parallel_for(got.size(), [&](std::size_t i) {
    got[i] = masks::combined_mask(l, Rect{0, 0, 300, 300})->surface;
  });
  for (const auto& s : got) {
    EXPECT_TRUE(same_tile(s.tiles()[0].tile, got[0].tiles()[0].tile));
  }
  EXPECT_GT(masks::cache_bytes(), 0u);
  EXPECT_EQ(masks::purge_cache(), masks::entry_bytes(got[0], nullptr));
  EXPECT_EQ(masks::cache_bytes(), 0u);
  // After 65 masks the first is gone: building it again gives new tiles.
  for (std::int32_t k = 0; k < 65; ++k) {
    masks::combined_mask(l, Rect{0, 0, 100 + k, 100});
  }
  EXPECT_FALSE(same_tile(masks::combined_mask(l, Rect{0, 0, 300, 300})->surface.tiles()[0].tile,
                         got[0].tiles()[0].tile));
  masks::purge_cache();
}

}  // namespace
