// Layers with effects through the whole compositor: golden rows worked out by hand, and renders
// cut into tiles, bands or damaged regions agreeing with one render of the whole.
#include <gtest/gtest.h>

#include <vector>

#include "compose/render.hpp"
#include "fixtures.hpp"

namespace {

using namespace ostrel;
using namespace ostrel::compose;
using namespace ostrel::compose::testing;
namespace de = ostrel::doc::effects;
using K = de::EffectKind;
using M = color::blend::BlendMode;

const Rgba W{1, 1, 1, 1};
const Rgba R{1, 0, 0, 1};
const Rgba B{0, 0, 1, 1};

// A hard black drop shadow falling one pixel to the right.
de::Shadow shadow_right(float opacity) {
  de::Shadow s;
  s.color = color::Color::rgb(0, 0, 0);
  s.common.opacity = opacity;
  s.angle = 180;
  s.distance = 1;
  return s;
}

TEST(EffectsRender, GoldenRows) {
  struct Case {
    const char* what;
    std::vector<de::Effect> effects;
    float opacity;
    float fill;
    std::vector<Rgba> want;  // four pixels over a white background, the red layer at x = 1
  };
  const Case cases[] = {
      {"drop shadow at half opacity",
       {de::make_effect<K::DropShadow>(shadow_right(0.5f))},
       1,
       1,
       {W, R, {0.5f, 0.5f, 0.5f, 1}, W}},
      {"colour overlay",
       {de::make_effect<K::ColorOverlay>(de::ColorOverlay{{}, color::Color::rgb(0, 0, 1)})},
       1,
       1,
       {W, B, W, W}},
      {"overlay still shows at fill opacity 0",
       {de::make_effect<K::ColorOverlay>(de::ColorOverlay{{}, color::Color::rgb(0, 0, 1)})},
       1,
       0,
       {W, B, W, W}},
      // Layer and shadow are mixed into the backdrop together at the layer's opacity.
      {"layer opacity covers its shadow",
       {de::make_effect<K::DropShadow>(shadow_right(1))},
       0.5f,
       1,
       {W, {1, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 1}, W}},
  };
  for (const Case& c : cases) {
    doc::Document d = document(ColorMode::Rgb, SampleType::F32, 4, 1);
    d.layers.push_back(background(d, {1, 1, 1, 1}));
    d.layers.push_back(solid(d, Rect{1, 0, 2, 1}, {1, 0, 0, 1}));
    d.layers.back().effects.items = c.effects;
    d.layers.back().opacity = c.opacity;
    d.layers.back().fill_opacity = c.fill;
    const render::Rendered r = render::render_reported(d, d.bounds());
    EXPECT_TRUE(r.dropped.empty()) << c.what;
    ASSERT_EQ(r.buffer.pixels.size(), c.want.size()) << c.what;
    for (std::size_t i = 0; i < c.want.size(); ++i) {
      for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(r.buffer.pixels[i][k], c.want[i][k], 1e-5) << c.what << " pixel " << i;
      }
    }
  }
}

TEST(EffectsRender, TilesBandsAndRegionsAgreeWithOneRender) {
  // A soft shadow and an outer glow crossing the 256-pixel tile seams and the band boundary.
  doc::Document d = document(ColorMode::Rgb, SampleType::F32, 600, 300);
  d.layers.push_back(background(d, {1, 1, 1, 1}));
  d.layers.push_back(solid(d, Rect{230, 230, 280, 280}, {0.2f, 0.6f, 0.9f, 1}));
  de::Shadow soft = shadow_right(0.8f);
  soft.size = 9;
  soft.distance = 7;
  de::Glow glow;
  glow.paint = color::Color::rgb(1, 0.5, 0);
  glow.size = 6;
  d.layers.back().effects.items = {de::make_effect<K::DropShadow>(soft),
                                   de::make_effect<K::OuterGlow>(glow)};

  const Buffer whole = render::render_tiled(d, d.bounds(), 1024);
  const Buffer tiled = render::render_tiled(d, d.bounds(), 256);
  const Buffer rows = render::render_tiled(d, d.bounds(), 16);
  ASSERT_EQ(tiled.pixels.size(), whole.pixels.size());
  EXPECT_TRUE(tiled.pixels == whole.pixels);
  EXPECT_TRUE(rows.pixels == whole.pixels);
  // The shadow reaches beyond the layer: something below and to the right is darkened.
  EXPECT_LT(whole.pixels[285 * 600 + 285][0], 1.0f);

  const Rect damaged{250, 240, 300, 290};
  const Buffer part = render::render(d, damaged);
  for (std::int32_t y = damaged.y0; y < damaged.y1; ++y) {
    for (std::int32_t x = damaged.x0; x < damaged.x1; ++x) {
      ASSERT_EQ(part.row(y)[static_cast<std::size_t>(x - damaged.x0)],
                whole.row(y)[static_cast<std::size_t>(x)])
          << x << ", " << y;
    }
  }
}

}  // namespace
