// CMYK documents rendered through RGB substitutes: fills and cached rasters agree with the direct
// ink compositor, and goldens worked out by hand on inks for what only the substitutes render
// (effects, knockout, clipping groups).
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "compose/cmyk/ink_stack.hpp"
#include "compose/cmyk/split.hpp"
#include "compose/effects/fx_cache.hpp"
#include "fixtures.hpp"

namespace {

using namespace ostrel;
using namespace ostrel::compose;
using namespace ostrel::compose::testing;
namespace de = ostrel::doc::effects;
using K = de::EffectKind;
using M = color::blend::BlendMode;

constexpr float TOL = 1.5f / 255.0f;

color::Color cmyk(float c, float m, float y, float k, float alpha = 1.0f) {
  return {ColorMode::Cmyk, {c, m, y, k}, alpha};
}

// Every ink pixel of the document's canvas, row-major.
std::vector<cmyk::Ink> collect(
    const std::function<void(const std::function<bool(cmyk::CmykBuffer&&)>&)>& route) {
  std::vector<cmyk::Ink> out;
  route([&](cmyk::CmykBuffer&& band) {
    out.insert(out.end(), band.pixels.begin(), band.pixels.end());
    return true;
  });
  return out;
}

std::vector<cmyk::Ink> through_substitutes(const doc::Document& d) {
  return collect(
      [&](const auto& consume) { cmyk::split::render_bands(d, d.bounds(), 256, 256, consume); });
}

std::vector<cmyk::Ink> through_ink_stack(const doc::Document& d) {
  return collect([&](const auto& consume) {
    EXPECT_TRUE(cmyk::render_cmyk_bands_with(d, d.bounds(), 256, consume));
  });
}

void expect_inks(const std::vector<cmyk::Ink>& got, const std::vector<cmyk::Ink>& want, float tol) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    for (std::size_t k = 0; k < 5; ++k) {
      EXPECT_NEAR(got[i][k], want[i][k], tol) << "pixel " << i << " sample " << k;
    }
  }
}

// A raster of the document's CMYK format holding `samples` over `area`, transparent elsewhere.
raster::Surface ink_raster(const doc::Document& d, const Rect& area, std::vector<float> samples) {
  raster::Surface s = raster::Surface::with_default(d.pixel_format(), std::vector<float>{});
  (void)s.fill_rect(area, samples);
  return s;
}

doc::Layer type_layer(const doc::Document& d, const Rect& area, std::vector<float> samples) {
  doc::TextLayer text;
  text.text = "A";
  text.cache = ink_raster(d, area, std::move(samples));
  return doc::Layer("type", doc::LayerContent{std::move(text)});
}

doc::Layer shape_layer(const doc::Document& d, const Rect& area, std::vector<float> samples) {
  doc::vector::ShapeLayer shape;
  shape.cache = ink_raster(d, area, std::move(samples));
  return doc::Layer("shape", doc::LayerContent{std::move(shape)});
}

doc::Layer fill_layer(doc::Fill fill) { return doc::Layer("fill", doc::LayerContent{fill}); }

TEST(StandInRender, FillsAndCachedRastersMatchTheInkStack) {
  struct Case {
    const char* name;
    SampleType depth;
    std::function<void(doc::Document&)> add;
    std::vector<cmyk::Ink> want;  // empty: only the two routes are compared
  };
  const std::vector<float> cyan_half{0.5f, 0, 0, 0, 1};
  const Case cases[] = {
      {"solid cyan fill",
       SampleType::U8,
       [](doc::Document& d) { d.layers.push_back(fill_layer(doc::Fill{cmyk(1, 0, 0, 0)})); },
       {{1, 0, 0, 0, 1}, {1, 0, 0, 0, 1}}},
      // Every ink halfway to the fill's.
      {"solid fill at half opacity",
       SampleType::U8,
       [](doc::Document& d) {
         d.layers.push_back(fill_layer(doc::Fill{cmyk(0, 0.4f, 0, 0.2f)}));
         d.layers.back().opacity = 0.5f;
       },
       {{0.25f, 0.2f, 0, 0.1f, 1}, {0.25f, 0.2f, 0, 0.1f, 1}}},
      {"type raster",
       SampleType::U8,
       [](doc::Document& d) {
         d.layers.push_back(type_layer(d, {0, 0, 1, 1}, {0, 0.6f, 0, 0, 1}));
       },
       {{0, 0.6f, 0, 0, 1}, {0.5f, 0, 0, 0, 1}}},
      // Half coverage: cyan 0.25, yellow 0.4, black 0.2.
      {"shape raster at half alpha",
       SampleType::U16,
       [](doc::Document& d) {
         d.layers.push_back(shape_layer(d, {0, 0, 1, 1}, {0, 0, 0.8f, 0.4f, 0.5f}));
       },
       {{0.25f, 0, 0.4f, 0.2f, 1}, {0.5f, 0, 0, 0, 1}}},
      {"gradient fill",
       SampleType::U8,
       [](doc::Document& d) {
         d.layers.push_back(
             fill_layer(doc::Fill::gradient({{0.0f, cmyk(1, 0, 0, 0)}, {1.0f, cmyk(0, 0.5f, 0, 1)}},
                                            de::GradientStyle::Linear, false, 0, 1)));
       },
       {}},
      {"gradient fill at half opacity, 16-bit",
       SampleType::U16,
       [](doc::Document& d) {
         d.layers.push_back(fill_layer(
             doc::Fill::gradient({{0.0f, cmyk(0, 1, 0, 0.2f)}, {1.0f, cmyk(0.6f, 0, 1, 0)}},
                                 de::GradientStyle::Linear, true, 0, 1)));
         d.layers.back().opacity = 0.5f;
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc::Document d = document(ColorMode::Cmyk, c.depth, 2, 1);
    d.layers.push_back(solid(d, d.bounds(), cyan_half));
    c.add(d);
    ASSERT_TRUE(cmyk::supports(d));
    ASSERT_TRUE(cmyk::split::supports(d));
    const std::vector<cmyk::Ink> direct = through_ink_stack(d);
    const std::vector<cmyk::Ink> split = through_substitutes(d);
    expect_inks(split, direct, TOL);
    if (!c.want.empty()) {
      expect_inks(direct, c.want, TOL);
      expect_inks(split, c.want, TOL);
    }
  }
}

// A hard shadow falling one pixel to the right.
de::Shadow shadow_right(const color::Color& colour, M blend) {
  de::Shadow s;
  s.color = colour;
  s.common.blend = blend;
  s.angle = 180;
  s.distance = 1;
  return s;
}

TEST(StandInRender, SubstituteGoldens) {
  struct Case {
    const char* name;
    SampleType depth;
    std::function<void(doc::Document&)> add;  // over cyan 0.5 on all four pixels
    std::vector<cmyk::Ink> want;
  };
  const Case cases[] = {
      // Light values multiply under the shadow: (0.5, 1, 1, 1) x (1, 1, 0.4, 1).
      {"drop shadow in Multiply",
       SampleType::U8,
       [](doc::Document& d) {
         d.layers.push_back(solid(d, {1, 0, 2, 1}, {0, 1, 0, 0, 1}));
         d.layers.back().effects.items = {
             de::make_effect<K::DropShadow>(shadow_right(cmyk(0, 0, 0.6f, 0), M::Multiply))};
       },
       {{0.5f, 0, 0, 0, 1}, {0, 1, 0, 0, 1}, {0.5f, 0, 0.6f, 0, 1}, {0.5f, 0, 0, 0, 1}}},
      {"drop shadow in Multiply, 16-bit",
       SampleType::U16,
       [](doc::Document& d) {
         d.layers.push_back(solid(d, {1, 0, 2, 1}, {0, 1, 0, 0, 1}));
         d.layers.back().effects.items = {
             de::make_effect<K::DropShadow>(shadow_right(cmyk(0, 0, 0.6f, 0.5f), M::Multiply))};
       },
       {{0.5f, 0, 0, 0, 1}, {0, 1, 0, 0, 1}, {0.5f, 0, 0.6f, 0.5f, 1}, {0.5f, 0, 0, 0, 1}}},
      // Clipped layers composited one by one: the base (magenta at alpha 0.5) lands first
      // (cyan 0.25, magenta 0.5); the Multiply yellow then lands within the base's alpha 0.5:
      // light (0.75, 0.5, 1, 1) x (1, 1, 0, 1), mixed halfway, gives yellow 0.5.
      {"clipping group composited one by one",
       SampleType::U8,
       [](doc::Document& d) {
         d.layers.push_back(solid(d, {0, 0, 1, 1}, {0, 1, 0, 0, 0.5f}));
         d.layers.back().advanced.blend_clipped = false;
         d.layers.push_back(solid(d, d.bounds(), {0, 0, 1, 0, 1}));
         d.layers.back().blend = M::Multiply;
         d.layers.back().clipped = true;
       },
       {{0.25f, 0.5f, 0.5f, 0, 1}, {0.5f, 0, 0, 0, 1}, {0.5f, 0, 0, 0, 1}, {0.5f, 0, 0, 0, 1}}},
      {"clipping group composited one by one, 16-bit",
       SampleType::U16,
       [](doc::Document& d) {
         d.layers.push_back(solid(d, {0, 0, 1, 1}, {0, 1, 0, 0, 0.5f}));
         d.layers.back().advanced.blend_clipped = false;
         d.layers.push_back(solid(d, d.bounds(), {0, 0, 1, 0, 1}));
         d.layers.back().blend = M::Multiply;
         d.layers.back().clipped = true;
       },
       {{0.25f, 0.5f, 0.5f, 0, 1}, {0.5f, 0, 0, 0, 1}, {0.5f, 0, 0, 0, 1}, {0.5f, 0, 0, 0, 1}}},
      // Levels on inks clipped to a one-pixel base: the cyan channel's white input at 0.5 doubles
      // light 0.2 (cyan 0.6); black's output floor 0.2 lifts light 0.4 to 0.52 (black 0.48); the
      // pixels outside the base keep the backdrop.
      {"ink Levels in a clipping group",
       SampleType::U8,
       [](doc::Document& d) {
         d.layers.push_back(solid(d, {0, 0, 1, 1}, {0.8f, 0.2f, 0, 0.6f, 1}));
         d.layers.back().advanced.blend_clipped = false;
         doc::adjust::Levels levels;
         levels.space = doc::adjust::ToneSpace::Cmyk;
         levels.per_channel[0].in_white = 0.5f;
         levels.black.out_black = 0.2f;
         d.layers.push_back(
             doc::Layer("levels", doc::LayerContent{doc::adjust::Adjustment{levels}}));
         d.layers.back().clipped = true;
       },
       {{0.6f, 0.2f, 0, 0.48f, 1}, {0.5f, 0, 0, 0, 1}, {0.5f, 0, 0, 0, 1}, {0.5f, 0, 0, 0, 1}}},
      // A solid fill in Multiply clipped to type: light (1, 0.4, 1, 1) x (1, 1, 0.4, 1).
      {"fill clipped to type",
       SampleType::U8,
       [](doc::Document& d) {
         d.layers.push_back(type_layer(d, {0, 0, 1, 1}, {0, 0.6f, 0, 0, 1}));
         d.layers.back().advanced.blend_clipped = false;
         d.layers.push_back(fill_layer(doc::Fill{cmyk(0, 0, 0.6f, 0)}));
         d.layers.back().blend = M::Multiply;
         d.layers.back().clipped = true;
       },
       {{0, 0.6f, 0.6f, 0, 1}, {0.5f, 0, 0, 0, 1}, {0.5f, 0, 0, 0, 1}, {0.5f, 0, 0, 0, 1}}},
      // Black type over a cyan fill at half opacity (cyan 0.75), its magenta shadow in Multiply
      // one pixel to the right: light (0.25, 1, 1, 1) x (1, 0.6, 1, 1).
      {"type with a shadow over a fill",
       SampleType::U8,
       [](doc::Document& d) {
         d.layers.push_back(fill_layer(doc::Fill{cmyk(1, 0, 0, 0)}));
         d.layers.back().opacity = 0.5f;
         d.layers.push_back(type_layer(d, {1, 0, 2, 1}, {0, 0, 0, 1, 1}));
         d.layers.back().effects.items = {
             de::make_effect<K::DropShadow>(shadow_right(cmyk(0, 0.4f, 0, 0), M::Multiply))};
       },
       {{0.75f, 0, 0, 0, 1}, {0, 0, 0, 1, 1}, {0.75f, 0.4f, 0, 0, 1}, {0.75f, 0, 0, 0, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc::Document d = document(ColorMode::Cmyk, c.depth, 4, 1);
    d.layers.push_back(solid(d, d.bounds(), {0.5f, 0, 0, 0, 1}));
    c.add(d);
    EXPECT_FALSE(cmyk::supports(d));
    ASSERT_TRUE(cmyk::split::supports(d));
    expect_inks(through_substitutes(d), c.want, c.depth == SampleType::U8 ? TOL : 1e-4f);
  }
}

TEST(StandInRender, PrepareBuildsTheBandsEffectMaps) {
  if (fx_cache::no_cache()) {
    GTEST_SKIP() << "effect caching is switched off";
  }
  doc::Document d = document(ColorMode::Cmyk, SampleType::U8, 4, 1);
  d.layers.push_back(solid(d, {1, 0, 2, 1}, {0, 1, 0, 0, 1}));
  d.layers.back().effects.items = {
      de::make_effect<K::DropShadow>(shadow_right(cmyk(0, 0, 0.6f, 0), M::Multiply))};
  const doc::Document a = cmyk::split::stand_in(d, cmyk::split::COLOUR_INKS);
  const cmyk::split::StandIn stand_in{cmyk::split::stand_in_context(a), &a};
  fx_cache::purge_effect_cache();
  const Rect band{0, 0, 4, 1};
  stand_in.prepare(band);
  EXPECT_EQ(stand_in.ctx.fx_clip(), band);
  EXPECT_GT(fx_cache::effect_cache_bytes(), 0u);
}

TEST(StandInRender, FillLayersOfTheSubstitute) {
  doc::Document d = document(ColorMode::Cmyk, SampleType::U8, 2, 1);
  d.layers.push_back(fill_layer(doc::Fill{cmyk(0.2f, 0.4f, 0.6f, 0.8f)}));
  d.layers.push_back(
      fill_layer(doc::Fill::gradient({{0.0f, cmyk(1, 0, 0, 0)}, {1.0f, cmyk(0, 0, 0, 1)}},
                                     de::GradientStyle::Linear, false, 0, 1)));
  const doc::Document a = cmyk::split::stand_in(d, cmyk::split::COLOUR_INKS);
  const doc::Document b = cmyk::split::stand_in(d, cmyk::split::BLACK_INK);
  // A solid fill carries the complements of its inks as an 8-bit surface stores them; it gets no
  // cache.
  const auto& solid_a =
      std::get<color::Color>(std::get<doc::Fill>(a.layers[0].content.value).value);
  EXPECT_EQ(solid_a.mode, ColorMode::Rgb);
  EXPECT_NEAR(solid_a.c[0], 0.8f, 1e-6f);
  EXPECT_NEAR(solid_a.c[1], 0.6f, 1e-6f);
  EXPECT_NEAR(solid_a.c[2], 0.4f, 1e-6f);
  EXPECT_FALSE(a.layers[0].fill_cache);
  const auto& solid_b =
      std::get<color::Color>(std::get<doc::Fill>(b.layers[0].content.value).value);
  EXPECT_NEAR(solid_b.c[0], 0.2f, 1e-6f);
  EXPECT_NEAR(solid_b.c[2], 0.2f, 1e-6f);
  // A gradient without cache gets one in substitute values, current with its converted fill.
  for (const doc::Document* s : {&a, &b}) {
    const doc::Layer& g = s->layers[1];
    ASSERT_TRUE(g.fill_cache);
    EXPECT_EQ(g.fill_cache->fill, std::get<doc::Fill>(g.content.value));
    EXPECT_EQ(g.fill_cache->surface.format().mode, ColorMode::Rgb);
  }
  // Cached rasters of type and shape layers become substitutes; hidden ones stay in inks.
  d.layers.push_back(type_layer(d, {0, 0, 1, 1}, {0.2f, 0.4f, 0.6f, 0.8f, 1}));
  d.layers.push_back(shape_layer(d, {0, 0, 1, 1}, {0.2f, 0.4f, 0.6f, 0.8f, 1}));
  d.layers.back().visible = false;
  const doc::Document c = cmyk::split::stand_in(d, cmyk::split::COLOUR_INKS);
  const raster::Surface* type_raster = c.layers[2].surface();
  ASSERT_TRUE(type_raster);
  EXPECT_EQ(type_raster->format().mode, ColorMode::Rgb);
  const std::vector<float> px = type_raster->pixel(0, 0);
  ASSERT_EQ(px.size(), 4u);
  EXPECT_NEAR(px[0], 0.8f, TOL);
  EXPECT_NEAR(px[1], 0.6f, TOL);
  EXPECT_NEAR(px[2], 0.4f, TOL);
  EXPECT_EQ(c.layers[3].surface()->format().mode, ColorMode::Cmyk);
}

TEST(StandInRender, SubstitutesDrawNoDocumentPatterns) {
  doc::Document d = document(ColorMode::Cmyk, SampleType::U8, 2, 1);
  d.patterns.push_back(
      doc::pattern::Pattern::create("dots", ink_raster(d, {0, 0, 2, 2}, {1, 0, 0, 0, 1}), 2, 2));
  const doc::Document a = cmyk::split::stand_in(d, cmyk::split::COLOUR_INKS);
  ASSERT_EQ(a.patterns.size(), 1u);
  EXPECT_TRUE(cmyk::split::stand_in_context(a).patterns().source().empty());
}

}  // namespace
