// Reduced renders: output sizes, exact box averages worked out by hand, damage rectangles, the
// uniform-tile route against the band route, thumbnail sizes and proxies.
#include <gtest/gtest.h>

#include "compose/proxy.hpp"
#include "compose/reduced.hpp"
#include "compose/render.hpp"
#include "compose/uniform.hpp"
#include "fixtures.hpp"

namespace {

using namespace ostrel;
using namespace ostrel::compose;
using namespace ostrel::compose::testing;

void expect_near(const Rgba& got, const Rgba& want) {
  for (int c = 0; c < 4; ++c) {
    EXPECT_NEAR(got[c], want[c], 1e-5) << c;
  }
}

TEST(Reduced, BoxAverages) {
  // Five columns to two: output 0 averages columns 0 and 1, output 1 columns 2 to 4.
  doc::Document d = document(ColorMode::Rgb, SampleType::F32, 5, 2);
  d.layers.push_back(solid(d, Rect{0, 0, 1, 1}, {1, 0, 0, 1}));  // one red pixel
  d.layers.push_back(solid(d, Rect{2, 0, 5, 2}, {0, 0, 1, 0.5f}));
  Buffer b = reduced::render_reduced(d, 2, 1);
  EXPECT_EQ(b.rect, (Rect{0, 0, 2, 1}));
  // Box 0: one opaque red pixel and three transparent ones.
  expect_near(b.pixels[0], {1, 0, 0, 0.25f});
  expect_near(b.pixels[1], {0, 0, 1, 0.5f});
  // Nothing at all gives transparent black, never NaN.
  doc::Document empty = document(ColorMode::Rgb, SampleType::F32, 5, 2);
  expect_near(reduced::render_reduced(empty, 2, 1).pixels[0], {0, 0, 0, 0});
}

TEST(Reduced, SizesAndFullSizeRequests) {
  doc::Document d = document(ColorMode::Rgb, SampleType::F32, 30, 20);
  d.layers.push_back(solid(d, Rect{3, 4, 20, 9}, {0.25f, 0.5f, 1, 1}));
  Buffer same = reduced::render_reduced(d, 100, 100);
  EXPECT_EQ(same.rect, (Rect{0, 0, 30, 20}));
  EXPECT_EQ(same.pixels, render::flatten(d).pixels);
  EXPECT_EQ(reduced::render_reduced(d, 100, 10).rect, (Rect{0, 0, 30, 10}));
  EXPECT_EQ(reduced::render_reduced(d, 0, 0).rect, (Rect{0, 0, 1, 1}));
}

TEST(Reduced, Damage) {
  doc::Document d = document(ColorMode::Rgb, SampleType::U8, 1000, 4);
  d.layers.push_back(solid(d, Rect{0, 0, 1000, 4}, {0.2f, 0.4f, 0.6f, 1}));
  Buffer b = reduced::render_reduced_damage(d, 100, 4, Rect{15, 0, 16, 1});
  EXPECT_EQ(b.rect, (Rect{1, 0, 2, 1}));
  EXPECT_EQ(reduced::render_reduced_damage(d, 100, 4, Rect{2000, 0, 2100, 1}).rect, Rect{});
  // The damaged pixel equals the same pixel of the whole reduction.
  Buffer whole = reduced::render_reduced(d, 100, 4);
  EXPECT_EQ(b.pixels[0], whole.pixels[1]);
}

TEST(Reduced, UniformTilesAndBandsAgree) {
  // Flat areas in two tiles and detail elsewhere; a vector mask of an empty path changes nothing
  // in the picture but sends the render down the band route.
  doc::Document d = document(ColorMode::Rgb, SampleType::U8, 700, 600);
  d.layers.push_back(solid(d, d.bounds(), {0.1f, 0.2f, 0.3f, 1}));
  d.layers.push_back(solid(d, Rect{300, 280, 420, 530}, {0.9f, 0.5f, 0.1f, 0.7f}));
  d.layers.back().mask = mask(Rect{0, 0, 350, 600}, 0.6f, 1.0f);
  ASSERT_TRUE(uniform::UniformAreas::make(d));
  Buffer tiles = reduced::render_reduced(d, 123, 77);
  doc::Document banded = d;
  banded.layers.back().vector_mask = doc::vector::VectorMask{doc::vector::Path{}};
  ASSERT_FALSE(uniform::UniformAreas::make(banded));
  Buffer bands = reduced::render_reduced(banded, 123, 77);
  ASSERT_EQ(tiles.rect, bands.rect);
  for (std::size_t i = 0; i < tiles.pixels.size(); ++i) {
    for (int c = 0; c < 4; ++c) {
      ASSERT_NEAR(tiles.pixels[i][c], bands.pixels[i][c], 1e-5) << i;
    }
  }
}

TEST(Reduced, ThumbnailSizes) {
  struct Case {
    std::uint32_t w, h, max, tw, th;
  };
  const Case cases[] = {{4000, 3000, 256, 256, 192},
                        {100, 50, 256, 100, 50},
                        {10000, 10, 100, 100, 1},
                        {300, 200, 0, 1, 1}};
  for (const auto& c : cases) {
    doc::Document d = document(ColorMode::Rgb, SampleType::U8, c.w, c.h);
    EXPECT_EQ(reduced::thumbnail_size(d, c.max), std::make_pair(c.tw, c.th));
  }
}

TEST(Proxy, Documents) {
  doc::Document d = document(ColorMode::Rgb, SampleType::U8, 1001, 501);
  d.layers.push_back(solid(d, Rect{0, 0, 9, 9}, {1, 0, 0, 1}));
  d.layers.back().mask = mask(Rect{0, 0, 9, 9}, 1.0f);
  doc::Document p = proxy::proxy_document(d, 4);
  EXPECT_EQ(p.width, 251u);
  EXPECT_EQ(p.height, 126u);
  EXPECT_EQ(p.layers[0].surface()->content_bounds(), (Rect{0, 0, 3, 3}));
  EXPECT_EQ(p.layers[0].mask->surface.content_bounds(), (Rect{0, 0, 3, 3}));
  EXPECT_TRUE(proxy::proxy_faithful(d));
  d.layers.back().vector_mask = doc::vector::VectorMask{doc::vector::Path{}};
  EXPECT_TRUE(proxy::proxy_faithful(d));  // an empty path does not count
  doc::effects::Shadow shadow;
  d.layers.back().effects.items.push_back(
      doc::effects::make_effect<doc::effects::EffectKind::DropShadow>(shadow));
  EXPECT_FALSE(proxy::proxy_faithful(d));
  d.layers.back().visible = false;
  EXPECT_TRUE(proxy::proxy_faithful(d));
}

}  // namespace
