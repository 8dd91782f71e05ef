// The effect painters and the effect pass on a few pixels with hand-checked results.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "compose/effects/composite.hpp"
#include "compose/effects/maps.hpp"
#include "compose/effects/paint.hpp"

namespace {

using namespace ostrel::compose::effects;
using ostrel::compose::adjust::PixelRegion;
using ostrel::compose::adjust::Rgba;
namespace de = ostrel::doc::effects;
namespace doc = ostrel::doc;
using ostrel::color::Color;
using ostrel::color::blend::BlendMode;
using ostrel::geom::Rect;

// Straight-alpha source over: Normal, and Multiply as the only other mode the tests use.
void test_over(BlendMode mode, std::span<Rgba> dst, std::span<const Rgba> src, float opacity,
               float) {
  for (std::size_t i = 0; i < dst.size() && i < src.size(); ++i) {
    float as = src[i][3] * opacity;
    if (!(as > 0.0f)) {
      continue;
    }
    Rgba b = dst[i];
    float ao = as + b[3] * (1.0f - as);
    Rgba out{0, 0, 0, ao};
    for (int k = 0; k < 3; ++k) {
      float cs = src[i][k];
      if (mode == BlendMode::Multiply) {
        cs = (1.0f - b[3]) * cs + b[3] * (b[k] * cs);
      }
      out[k] = (cs * as + b[k] * b[3] * (1.0f - as)) / ao;
    }
    dst[i] = out;
  }
}
float odd_columns(std::int32_t x, std::int32_t) { return (x & 1) != 0 ? 0.0f : 0.99f; }

const paint::PaintServices SERVICES{test_over, odd_columns, nullptr};
const ostrel::compose::pattern::PreparedPatterns NO_PATTERNS({}, 0);

void expect_px(const Rgba& got, const Rgba& want, const char* what, std::size_t i) {
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(got[k], want[k], 1e-5f) << what << ", pixel " << i << ", channel " << k;
  }
}

TEST(EffectPaint, ColourGlowPatternAndDissolve) {
  std::vector<Rgba> px(4, Rgba{0.2f, 0.4f, 0.6f, 0.5f});
  const std::vector<Rgba> before = px;
  Rect r{0, 0, 4, 1};
  std::vector<float> zero(4, 0.0f);
  paint::paint_color({px, r}, zero, {1, 0, 0}, BlendMode::Normal, 1, SERVICES);
  std::vector<float> full(4, 1.0f);
  paint::paint_color({px, r}, full, {1, 0, 0}, BlendMode::Normal, 0, SERVICES);
  paint::paint_pattern({px, r}, full, NO_PATTERNS, "missing", "none",
                       ostrel::compose::pattern::Placement{}, 1, BlendMode::Normal, SERVICES);
  EXPECT_EQ(px, before);  // bit for bit

  std::vector<Rgba> clear(4, Rgba{0, 0, 0, 0});
  paint::paint_color({clear, r}, std::vector<float>{1, 0.5f, 0, 0.25f}, {1, 0, 0},
                     BlendMode::Normal, 1, SERVICES);
  expect_px(clear[1], {1, 0, 0, 0.5f}, "colour", 1);
  expect_px(clear[2], {0, 0, 0, 0}, "colour", 2);

  // Dissolve at opacity 0.5: odd columns (noise 0) show at full strength, even ones (0.99) not.
  std::vector<Rgba> dis = before;
  paint::paint_color({dis, r}, full, {0, 1, 0}, BlendMode::Dissolve, 0.5f, SERVICES);
  expect_px(dis[1], {0, 1, 0, 1}, "dissolve", 1);
  expect_px(dis[3], {0, 1, 0, 1}, "dissolve", 3);
  EXPECT_EQ(dis[0], before[0]);

  // A gradient glow: position 1 - m, strength m times the gain (range 1: gain 1).
  de::Glow glow;
  glow.range = 1;
  glow.paint = de::Gradient{};  // black to white
  std::vector<Rgba> g(2, Rgba{0, 0, 0, 0});
  paint::paint_glow({g, {0, 0, 2, 1}}, std::vector<float>{1, 0.25f}, glow, r, NO_PATTERNS, 0, 0,
                    SERVICES);
  expect_px(g[0], {0, 0, 0, 1}, "glow", 0);
  expect_px(g[1], {0.75f, 0.75f, 0.75f, 0.25f}, "glow", 1);
}

struct Scene {
  doc::Layer layer{"l", doc::LayerContent{ostrel::raster::Surface(
                            {ostrel::color::ColorMode::Rgb, ostrel::color::SampleType::U8, true})}};
  std::vector<Rgba> content;
  Rect rect;
};

// Draws `scene` over an opaque white backdrop of its rectangle, maps built from the content.
std::vector<Rgba> draw(Scene& s) {
  std::size_t n = s.content.size();
  std::vector<float> alpha(n);
  for (std::size_t i = 0; i < n; ++i) {
    alpha[i] = s.content[i][3];
  }
  Map shape = Map::from_values(alpha, s.rect.width(), s.rect.height());
  composite::MapSources sources;
  sources.noise = odd_columns;
  auto maps = composite::build_maps_prepared(s.layer, shape, s.rect, sources);
  EXPECT_TRUE(maps);
  std::vector<Rgba> back(n, Rgba{1, 1, 1, 1});
  auto r = composite::composite_with_effects_prepared(s.layer, {s.content, s.rect}, {back, s.rect},
                                                      *maps, s.rect, NO_PATTERNS, nullptr, SERVICES,
                                                      1.0f);
  EXPECT_TRUE(r);
  return back;
}

de::Shadow shadow_right(bool knocks_out) {
  de::Shadow s;
  s.color = Color::rgb(0, 0, 0);
  s.angle = 180;
  s.distance = 1;
  s.knocks_out = knocks_out;
  return s;
}

de::StrokeFx stroke(de::StrokePosition position, float size) {
  de::StrokeFx s;
  s.position = position;
  s.size = size;
  s.paint = Color::rgb(0, 1, 0);
  return s;
}

// A smooth bevel of size 1 lit from angle 0 at altitude 30, a green highlight and a black shadow,
// both Normal at full opacity.
de::Bevel bevel_lit(de::BevelStyle style) {
  de::Bevel b;
  b.style = style;
  b.size = 1;
  b.angle = 0;
  b.altitude = 30;
  b.highlight = de::FxCommon::make(BlendMode::Normal, 1);
  b.highlight_color = Color::rgb(0, 1, 0);
  b.shadow = de::FxCommon::make(BlendMode::Normal, 1);
  b.shadow_color = Color::rgb(0, 0, 0);
  return b;
}

de::Glow glow(de::GlowTechnique technique, float size, de::GlowSource source) {
  de::Glow g;
  g.technique = technique;
  g.size = size;
  g.range = 1;
  g.source = source;
  g.paint = Color::rgb(0, 1, 0);
  return g;
}

TEST(EffectPass, EffectKindsOnARow) {
  constexpr Rgba W{1, 1, 1, 1}, R{1, 0, 0, 1}, K{0, 0, 0, 1}, G{0, 1, 0, 1}, B{0, 0, 1, 1};
  constexpr Rgba CLEAR{0, 0, 0, 0};
  using K_ = de::EffectKind;
  struct Case {
    const char* what;
    std::vector<Rgba> content;
    std::vector<de::Effect> effects;
    BlendMode blend;
    float fill;
    bool blend_interior;
    std::vector<Rgba> want;
  };
  constexpr Rgba HALF_R{1, 0, 0, 0.5f};
  const Case cases[] = {
      // Bevels of size 1 light the shape itself (a tent of size 1 does not blur) from angle 0 at
      // altitude 30: L = (cos 30, 0, 1/2). A slope dx shades c = (1/2 - dx cos 30) /
      // sqrt(1 + dx^2); dx = 0.5 gives c = 0.0599153, a shadow of (1/2 - c) / (1/2) = 0.8801694,
      // dx = -0.5 a highlight of (c - 1/2) / (1/2) = 0.6690244, dx = +-0.25 a shadow of 0.4499416
      // or a highlight of 0.3902265.
      // An outer bevel marks only pixels not fully covered, with height of their own, and paints
      // them on the backdrop before the body: black 0.8801694 at 1 and green 0.6690244 at 3, both
      // under the half-covered body.
      {"outer bevel under the body",
       {CLEAR, HALF_R, R, HALF_R, CLEAR},
       {de::make_effect<K_::BevelEmboss>(bevel_lit(de::BevelStyle::OuterBevel))},
       BlendMode::Normal,
       1,
       false,
       {W, {0.5599153f, 0.0599153f, 0.0599153f, 1}, R, {0.6654878f, 0.5f, 0.1654878f, 1}, W}},
      // An emboss adds the ground pass (every pixel with height or a neighbour with height) faded
      // by the coverage to the inner pass (times the coverage), and paints over the body: shadows
      // 0.4499416 at 0 and 0.5 x 0.8801694 + 0.5 x 0.8801694 at 1, highlights likewise at 3 and
      // 0.3902265 at 4.
      {"emboss over the body",
       {CLEAR, HALF_R, R, HALF_R, CLEAR},
       {de::make_effect<K_::BevelEmboss>(bevel_lit(de::BevelStyle::Emboss))},
       BlendMode::Normal,
       1,
       false,
       {{0.5500584f, 0.5500584f, 0.5500584f, 1},
        {0.1198306f, 0.0599153f, 0.0599153f, 1},
        R,
        {0.3309756f, 0.8345122f, 0.1654878f, 1},
        {0.6097735f, 1, 0.6097735f, 1}}},
      // A gradient stroke is placed in the box of the shape (1..4, grown by nothing for width 1):
      // at angle 0 and scale 2, t = (x - 2.5) / 6 + 0.5, from green to blue.
      {"gradient outside stroke",
       {CLEAR, R, R, R, CLEAR},
       {de::make_effect<K_::Stroke>([] {
         auto s = stroke(de::StrokePosition::Outside, 1);
         de::Gradient g;
         g.stops = {{0.0f, Color::rgb(0, 1, 0)}, {1.0f, Color::rgb(0, 0, 1)}};
         g.angle = 0;
         g.scale = 2;
         s.paint = g;
         return s;
       }())},
       BlendMode::Normal,
       1,
       false,
       {{0, 11.0f / 12.0f, 1.0f / 12.0f, 1}, R, R, R, {0, 0.25f, 0.75f, 1}}},
      {"drop shadow falls right",
       {CLEAR, R, CLEAR, CLEAR},
       {de::make_effect<K_::DropShadow>(shadow_right(false))},
       BlendMode::Normal,
       1,
       false,
       {W, R, K, W}},
      {"a multiplied layer over its shadow",
       {CLEAR, R, R, CLEAR},
       {de::make_effect<K_::DropShadow>(shadow_right(false))},
       BlendMode::Multiply,
       1,
       false,
       {W, R, K, K}},
      {"knocked out under a multiplied layer",
       {CLEAR, R, R, CLEAR},
       {de::make_effect<K_::DropShadow>(shadow_right(true))},
       BlendMode::Multiply,
       1,
       false,
       {W, R, R, K}},
      {"colour overlay",
       {CLEAR, R, CLEAR, CLEAR},
       {de::make_effect<K_::ColorOverlay>(de::ColorOverlay{{}, Color::rgb(0, 0, 1)})},
       BlendMode::Normal,
       1,
       false,
       {W, B, W, W}},
      {"overlay at fill 0 still shows",
       {CLEAR, R, CLEAR, CLEAR},
       {de::make_effect<K_::ColorOverlay>(de::ColorOverlay{{}, Color::rgb(0, 0, 1)})},
       BlendMode::Normal,
       0,
       false,
       {W, B, W, W}},
      {"overlay fades with the interior",
       {CLEAR, R, CLEAR, CLEAR},
       {de::make_effect<K_::ColorOverlay>(de::ColorOverlay{{}, Color::rgb(0, 0, 1)})},
       BlendMode::Normal,
       0,
       true,
       {W, W, W, W}},
      {"outside stroke",
       {CLEAR, R, CLEAR, CLEAR, CLEAR},
       {de::make_effect<K_::Stroke>(stroke(de::StrokePosition::Outside, 1))},
       BlendMode::Normal,
       1,
       false,
       {G, R, G, W, W}},
      {"two outside strokes: the first wins",
       {CLEAR, R, CLEAR, CLEAR, CLEAR},
       {de::make_effect<K_::Stroke>(stroke(de::StrokePosition::Outside, 1)),
        de::make_effect<K_::Stroke>([] {
          auto s = stroke(de::StrokePosition::Outside, 2);
          s.paint = Color::rgb(0, 0, 1);
          return s;
        }())},
       BlendMode::Normal,
       1,
       false,
       {G, R, G, B, W}},
      {"inner shadow from the left edge",
       {CLEAR, R, R, R, CLEAR},
       {de::make_effect<K_::InnerShadow>(shadow_right(false))},
       BlendMode::Normal,
       1,
       false,
       {W, K, R, R, W}},
      {"precise outer glow, one pixel",
       {CLEAR, CLEAR, R, CLEAR, CLEAR},
       {de::make_effect<K_::OuterGlow>(glow(de::GlowTechnique::Precise, 1, de::GlowSource::Edge))},
       BlendMode::Normal,
       1,
       false,
       {W, {0.75f, 1, 0.75f, 1}, R, {0.75f, 1, 0.75f, 1}, W}},
      {"inner glow from the centre",
       {CLEAR, R, CLEAR},
       {de::make_effect<K_::InnerGlow>(glow(de::GlowTechnique::Softer, 0, de::GlowSource::Center))},
       BlendMode::Normal,
       1,
       false,
       {W, G, W}},
      {"satin: the two shifted copies differ at the ends",
       {CLEAR, R, R, R, CLEAR},
       {de::make_effect<K_::Satin>([] {
         de::Satin s;
         s.color = Color::rgb(0, 0, 0);
         s.distance = 1;
         return s;
       }())},
       BlendMode::Normal,
       1,
       false,
       {W, K, R, K, W}},
      {"inside stroke",
       {CLEAR, R, R, R, CLEAR},
       {de::make_effect<K_::Stroke>(stroke(de::StrokePosition::Inside, 1))},
       BlendMode::Normal,
       1,
       false,
       {W, G, R, G, W}},
  };
  for (const Case& c : cases) {
    Scene s;
    s.content = c.content;
    s.rect = {0, 0, static_cast<std::int32_t>(c.content.size()), 1};
    s.layer.blend = c.blend;
    s.layer.fill_opacity = c.fill;
    s.layer.advanced.blend_interior = c.blend_interior;
    s.layer.effects.items = c.effects;
    std::vector<Rgba> got = draw(s);
    for (std::size_t i = 0; i < got.size(); ++i) {
      expect_px(got[i], c.want[i], c.what, i);
    }
  }
}

TEST(EffectPass, OpacityDissolveAndPixelsOutsideTheContent) {
  Scene s;
  s.content = {Rgba{1, 0, 0, 1}, Rgba{1, 0, 0, 1}};
  s.rect = {0, 0, 2, 1};
  s.layer.effects.items = {
      de::make_effect<de::EffectKind::ColorOverlay>(de::ColorOverlay{{}, Color::rgb(0, 0, 1)})};
  s.layer.opacity = 0;
  EXPECT_EQ(draw(s), (std::vector<Rgba>(2, Rgba{1, 1, 1, 1})));
  s.layer.opacity = 0.5f;
  std::vector<Rgba> half = draw(s);
  expect_px(half[0], {0.5f, 0.5f, 1, 1}, "half opacity", 0);
  s.layer.blend = BlendMode::Dissolve;
  std::vector<Rgba> dis = draw(s);
  expect_px(dis[0], {1, 1, 1, 1}, "dissolve, noise 0.99", 0);
  expect_px(dis[1], {0, 0, 1, 1}, "dissolve, noise 0", 1);

  // A backdrop wider than the content: its own pixels stay, a transparent one turns black.
  s.layer.blend = BlendMode::Normal;
  s.layer.opacity = 1;
  Map shape = Map::from_values({1, 1}, 2, 1);
  auto maps = composite::build_maps_prepared(s.layer, shape, s.rect, {});
  ASSERT_TRUE(maps);
  std::vector<Rgba> back{{1, 1, 1, 1}, {1, 1, 1, 1}, {0.3f, 0.6f, 0.9f, 0.5f}, {1, 0, 0, 0}};
  ASSERT_TRUE(composite::composite_with_effects_prepared(s.layer, {s.content, s.rect},
                                                         {back, {0, 0, 4, 1}}, *maps, s.rect,
                                                         NO_PATTERNS, nullptr, SERVICES, 1));
  expect_px(back[0], {0, 0, 1, 1}, "inside", 0);
  expect_px(back[2], {0.3f, 0.6f, 0.9f, 0.5f}, "outside", 2);
  expect_px(back[3], {0, 0, 0, 0}, "outside, transparent", 3);
}

TEST(EffectPass, FullOpacityWritesTheNewPixelsExactly) {
  // At layer opacity 1 the old pixel has no share in the result: each pixel is exactly the body
  // over the backdrop (a shadow without its map draws nothing), bit for bit, whether the backdrop
  // is the content's rectangle or wider; backdrop pixels beyond the content stay exactly as they
  // are, and a transparent one turns black.
  Scene s;
  s.rect = {0, 0, 4, 1};
  s.content = {{0.3f, 0.45f, 0.2f, 0.7f},
               {0.9f, 0.1f, 0.6f, 0.35f},
               {0.15f, 0.8f, 0.55f, 0.9f},
               {0.5f, 0.5f, 0.5f, 0}};
  s.layer.effects.items = {de::make_effect<de::EffectKind::DropShadow>(shadow_right(false))};
  const std::vector<Rgba> below{{0.7f, 0.2f, 0.9f, 0.3f},
                                {0.33f, 0.66f, 0.1f, 0.55f},
                                {0.6f, 0.3f, 0.45f, 0.15f},
                                {0.2f, 0.4f, 0.6f, 0.8f}};
  std::vector<Rgba> want = below;
  test_over(BlendMode::Normal, want, s.content, 1, 1);
  const FxMaps none;

  std::vector<Rgba> same = below;
  ASSERT_TRUE(composite::composite_with_effects_prepared(s.layer, {s.content, s.rect},
                                                         {same, s.rect}, none, s.rect, NO_PATTERNS,
                                                         nullptr, SERVICES, 1));
  EXPECT_EQ(same, want);

  const Rgba beyond{0.37f, 0.71f, 0.13f, 0.3f};
  std::vector<Rgba> wide = below;
  wide.push_back(beyond);
  wide.push_back({0.5f, 0.5f, 0.5f, 0});
  ASSERT_TRUE(composite::composite_with_effects_prepared(s.layer, {s.content, s.rect},
                                                         {wide, {0, 0, 6, 1}}, none, s.rect,
                                                         NO_PATTERNS, nullptr, SERVICES, 1));
  want.push_back(beyond);
  want.push_back({0, 0, 0, 0});
  EXPECT_EQ(wide, want);
}

TEST(EffectPass, OneCallEqualsBandByBand) {
  // Every step of the pass is a rule per pixel, whatever the pieces it is worked in: a region
  // drawn in one call and the same region drawn band by band agree bit for bit. A disc with a
  // shadow, a glow, two strokes, a bevel and an overlay, under a half-transparent backdrop.
  Scene s;
  const std::size_t w = 150;
  const std::size_t h = 70;
  s.rect = {-10, 5, -10 + static_cast<std::int32_t>(w), 5 + static_cast<std::int32_t>(h)};
  s.content.resize(w * h);
  for (std::size_t y = 0; y < h; ++y) {
    for (std::size_t x = 0; x < w; ++x) {
      float d = std::hypot(static_cast<float>(x) - 60.0f, static_cast<float>(y) - 33.0f);
      s.content[y * w + x] = {0.2f, 0.5f, 0.7f, std::clamp(25.0f - d, 0.0f, 1.0f)};
    }
  }
  de::Shadow shadow;
  shadow.distance = 4;
  shadow.size = 6;
  de::Glow glow;
  glow.size = 5;
  de::StrokeFx wide;
  wide.size = 3;
  de::StrokeFx centre;
  centre.size = 4;
  centre.position = de::StrokePosition::Center;
  de::Bevel bevel;
  bevel.size = 5;
  s.layer.effects.items = {de::make_effect<de::EffectKind::DropShadow>(shadow),
                           de::make_effect<de::EffectKind::OuterGlow>(glow),
                           de::make_effect<de::EffectKind::Stroke>(wide),
                           de::make_effect<de::EffectKind::Stroke>(centre),
                           de::make_effect<de::EffectKind::BevelEmboss>(bevel),
                           de::make_effect<de::EffectKind::ColorOverlay>(de::ColorOverlay{
                               {true, BlendMode::Multiply, 0.5f}, Color::rgb(1, 0, 0)})};
  s.layer.opacity = 0.75f;
  std::vector<float> alpha(w * h);
  for (std::size_t i = 0; i < w * h; ++i) {
    alpha[i] = s.content[i][3];
  }
  auto maps = composite::build_maps_prepared(s.layer, Map::from_values(alpha, w, h), s.rect, {});
  ASSERT_TRUE(maps);
  std::vector<Rgba> back(w * h);
  for (std::size_t i = 0; i < back.size(); ++i) {
    back[i] = {0.1f * static_cast<float>(i % 7), 0.5f, 0.25f,
               0.5f + 0.05f * static_cast<float>(i % 5)};
  }
  std::vector<Rgba> whole = back;
  ASSERT_TRUE(composite::composite_with_effects_prepared(s.layer, {s.content, s.rect},
                                                         {whole, s.rect}, *maps, s.rect,
                                                         NO_PATTERNS, nullptr, SERVICES, 1));
  std::vector<Rgba> banded = back;
  for (std::size_t y0 = 0; y0 < h; y0 += 9) {
    std::size_t rows = std::min<std::size_t>(9, h - y0);
    Rect band{s.rect.x0, s.rect.y0 + static_cast<std::int32_t>(y0), s.rect.x1,
              s.rect.y0 + static_cast<std::int32_t>(y0 + rows)};
    std::span<Rgba> content(s.content.data() + y0 * w, rows * w);
    std::span<Rgba> target(banded.data() + y0 * w, rows * w);
    ASSERT_TRUE(composite::composite_with_effects_prepared(s.layer, {content, band}, {target, band},
                                                           *maps, s.rect, NO_PATTERNS, nullptr,
                                                           SERVICES, 1));
  }
  EXPECT_EQ(whole, banded);
  EXPECT_NE(whole, back);
}

TEST(EffectPass, Queries) {
  Scene s;
  EXPECT_FALSE(composite::premerges_layer(s.layer));
  s.layer.effects.items = {de::make_effect<de::EffectKind::ColorOverlay>(
      de::ColorOverlay{{true, BlendMode::Multiply, 1}, Color::rgb(0, 0, 1)})};
  EXPECT_TRUE(composite::premerges_layer(s.layer));
  s.layer.advanced.blend_interior = true;
  EXPECT_FALSE(composite::premerges_layer(s.layer));
  s.layer.advanced.blend_interior = false;
  s.layer.effects.items = {de::make_effect<de::EffectKind::DropShadow>([] {
    de::Shadow d;
    d.common.blend = BlendMode::Multiply;
    return d;
  }())};
  EXPECT_FALSE(composite::premerges_layer(s.layer));  // shadows lie below the layer
  s.layer.blend = BlendMode::Screen;
  EXPECT_TRUE(composite::premerges_layer(s.layer));
  EXPECT_EQ(composite::shadow_see_through(s.layer), 1.0f);
  s.layer.blend = BlendMode::Normal;
  s.layer.fill_opacity = 0.25f;
  EXPECT_EQ(composite::shadow_see_through(s.layer), 0.75f);
  EXPECT_EQ(composite::relative_to_shape(0.3f, 0.5f / 255.0f), 0.0f);
  EXPECT_EQ(composite::relative_to_shape(0.9f, 0.5f), 1.0f);
  EXPECT_FLOAT_EQ(composite::relative_to_shape(0.2f, 0.5f), 0.4f);
}

}  // namespace

namespace {

TEST(EffectPass, PatternOverlayAndGradientOverlayWithoutARender) {
  ostrel::raster::Surface px({ostrel::color::ColorMode::Rgb, ostrel::color::SampleType::F32, true});
  ASSERT_TRUE(px.write_region({0, 0, 1, 1}, std::vector<float>{0, 1, 0, 1}));
  std::vector<doc::pattern::Pattern> patterns{
      doc::pattern::Pattern::create("green", std::move(px), 1, 1)};
  Scene s;
  s.content = {Rgba{1, 0, 0, 1}, Rgba{1, 0, 0, 1}, Rgba{0, 0, 0, 0}};
  s.rect = {0, 0, 3, 1};
  de::PatternOverlay overlay;
  overlay.name = "green";
  overlay.common.opacity = 0.5f;
  s.layer.effects.items = {de::make_effect<de::EffectKind::PatternOverlay>(overlay)};
  Map shape = Map::from_values({1, 1, 0}, 3, 1);
  auto maps = composite::build_maps(s.layer, shape, s.rect, {}, patterns);
  ASSERT_TRUE(maps);
  std::vector<Rgba> back(3, Rgba{1, 1, 1, 1});
  ASSERT_TRUE(composite::composite_with_effects(s.layer, {s.content, s.rect}, {back, s.rect}, *maps,
                                                s.rect, patterns, nullptr, SERVICES, 1));
  expect_px(back[0], {0.5f, 0.5f, 0, 1}, "half green over red", 0);
  expect_px(back[2], {1, 1, 1, 1}, "outside the shape", 2);

  // A black-to-white gradient overlay across a four-pixel frame at angle 0.
  de::GradientOverlay g;
  g.gradient.angle = 0;
  s.layer.effects.items = {de::make_effect<de::EffectKind::GradientOverlay>(g)};
  s.content.assign(4, Rgba{1, 0, 0, 1});
  s.rect = {0, 0, 4, 1};
  std::vector<Rgba> got = draw(s);
  const float t[] = {0, 0.25f, 0.5f, 0.75f};
  for (std::size_t i = 0; i < 4; ++i) {
    expect_px(got[i], {t[i], t[i], t[i], 1}, "gradient overlay", i);
  }
}

TEST(EffectPass, StrokeFloorsChangeNoBit) {
  // A disc near the left of a 200 x 40 strip: the distance blocks right of it lie wholly beyond
  // a 3 px stroke, the block holding the disc straddles its reach. Strokes drawn with the planes'
  // block floors must equal, bit for bit, the same strokes drawn reading every distance, also
  // where a plane holds a NaN in a block that would otherwise be skipped.
  struct Case {
    const char* what;
    de::StrokePosition position;
    float size;
    std::ptrdiff_t nan_at;  // index into the outside (or inside) plane; -1 for none
  };
  const std::vector<Case> cases = {
      {"outside", de::StrokePosition::Outside, 3, -1},
      {"centre", de::StrokePosition::Center, 6, -1},
      {"inside", de::StrokePosition::Inside, 3, -1},
      {"outside, NaN far off", de::StrokePosition::Outside, 3, 5 * 200 + 150},
      {"inside, NaN in the disc", de::StrokePosition::Inside, 3, 20 * 200 + 30},
  };
  const std::size_t w = 200;
  const std::size_t h = 40;
  for (const Case& c : cases) {
    Scene s;
    s.rect = {-3, 2, -3 + static_cast<std::int32_t>(w), 2 + static_cast<std::int32_t>(h)};
    s.content.resize(w * h);
    std::vector<float> alpha(w * h);
    for (std::size_t y = 0; y < h; ++y) {
      for (std::size_t x = 0; x < w; ++x) {
        float d = std::hypot(static_cast<float>(x) - 30.0f, static_cast<float>(y) - 20.0f);
        alpha[y * w + x] = std::clamp(12.0f - d, 0.0f, 1.0f);
        s.content[y * w + x] = {0.2f, 0.5f, 0.7f, alpha[y * w + x]};
      }
    }
    de::StrokeFx stroke;
    stroke.size = c.size;
    stroke.position = c.position;
    s.layer.effects.items = {de::make_effect<de::EffectKind::Stroke>(stroke)};
    auto maps = composite::build_maps_prepared(s.layer, Map::from_values(alpha, w, h), s.rect, {});
    ASSERT_TRUE(maps) << c.what;
    const bool in = c.position == de::StrokePosition::Inside;
    ASSERT_TRUE(in ? maps->inside.has_value() : maps->outside.has_value()) << c.what;
    auto& plane = in ? *maps->inside : *maps->outside;
    if (c.nan_at >= 0) {
      plane[static_cast<std::size_t>(c.nan_at)] = std::nanf("");
      maps->summarize_distances();
    }
    const PlaneFloors* floors = nullptr;
    for (const PlaneFloors& f : maps->floors) {
      floors = f.of == plane.data() ? &f : floors;
    }
    // Four block columns by three block rows; outside, the blocks right of the disc's lie beyond
    // the reach, except the one holding the NaN.
    ASSERT_NE(floors, nullptr) << c.what;
    ASSERT_EQ(floors->least.size(), 12u) << c.what;
    if (!in) {
      EXPECT_LT(floors->least[0], 3.5f) << c.what;
      EXPECT_GE(floors->least[1], 4.5f) << c.what;
      EXPECT_EQ(std::isnan(floors->least[2]), c.nan_at >= 0) << c.what;
    }
    FxMaps plain = *maps;
    plain.floors.clear();
    std::vector<Rgba> back(w * h, Rgba{1.0f, 1.0f, 1.0f, 1.0f});
    std::vector<Rgba> fast = back;
    std::vector<Rgba> full = back;
    ASSERT_TRUE(composite::composite_with_effects_prepared(s.layer, {s.content, s.rect},
                                                           {fast, s.rect}, *maps, s.rect,
                                                           NO_PATTERNS, nullptr, SERVICES, 1));
    ASSERT_TRUE(composite::composite_with_effects_prepared(s.layer, {s.content, s.rect},
                                                           {full, s.rect}, plain, s.rect,
                                                           NO_PATTERNS, nullptr, SERVICES, 1));
    EXPECT_EQ(std::memcmp(fast.data(), full.data(), fast.size() * sizeof(Rgba)), 0) << c.what;
    EXPECT_NE(std::memcmp(fast.data(), back.data(), fast.size() * sizeof(Rgba)), 0) << c.what;
  }
}

}  // namespace
