// Golden stacks in CMYK, worked out by hand on inks: the native ink stack, the CMYK buffer
// compositor (blend modes on light values, ink adjustments with rounding, pass-through groups,
// clipping) and the route through RGB substitutes, each written into CMYK surfaces.
#include <gtest/gtest.h>

#include <cmath>

#include "compose/cmyk/ink_stack.hpp"
#include "compose/cmyk/split.hpp"
#include "compose/native.hpp"
#include "compose/render.hpp"
#include "fixtures.hpp"

namespace {

using namespace ostrel;
using namespace ostrel::compose;
using namespace ostrel::compose::testing;
using M = color::blend::BlendMode;

const color::PixelFormat CMYKA{ColorMode::Cmyk, SampleType::F32, true};
const color::PixelFormat CMYK{ColorMode::Cmyk, SampleType::F32, false};

doc::Document cmyk_doc(SampleType depth = SampleType::F32) {
  return document(ColorMode::Cmyk, depth, 2, 1);
}

void expect_inks(const std::vector<float>& got, const std::vector<float>& want, float tol) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i], want[i], tol) << i;
  }
}

TEST(CmykStack, NativeFlatten) {
  doc::Document d = cmyk_doc();
  d.layers.push_back(solid(d, d.bounds(), {0.2f, 0.4f, 0, 0, 1}));
  d.layers.push_back(solid(d, Rect{0, 0, 1, 1}, {0.8f, 0, 0, 0, 0.5f}));
  // w = 0.5 over alpha 1: (0.5 x 0.8 + 0.5 x 0.2) / 1 = 0.5 cyan, 0.2 magenta.
  auto s = native::flatten_cmyk(d, d.bounds(), CMYKA, false);
  ASSERT_TRUE(s);
  expect_inks(s->pixel(0, 0), {0.5f, 0.2f, 0, 0, 1}, 1e-6f);
  expect_inks(s->pixel(1, 0), {0.2f, 0.4f, 0, 0, 1}, 1e-6f);
  // Over white paper: full cyan at alpha 0.5 becomes cyan 0.5 at alpha 1.
  doc::Document h = cmyk_doc();
  h.layers.push_back(solid(h, Rect{0, 0, 1, 1}, {1, 0, 0, 0, 0.5f}));
  expect_inks(native::flatten_cmyk(h, h.bounds(), CMYK, true)->pixel(0, 0), {0.5f, 0, 0, 0}, 1e-6f);
  // The same through the surface entry point, which offers the native stack first.
  expect_inks(render::flatten_to_surface(h, CMYK, Rgb{1, 1, 1}).pixel(0, 0), {0.5f, 0, 0, 0},
              1e-6f);
  // A pixel-only stack is not rendered natively to RGB.
  EXPECT_FALSE(native::render_cmyk(d, d.bounds(), 256));
  // A Multiply layer refuses the native stack.
  d.layers.back().blend = M::Multiply;
  EXPECT_FALSE(native::flatten_cmyk(d, d.bounds(), CMYKA, false));
}

TEST(CmykStack, NativeAdjustments) {
  // Invert at the top of an 8-bit CMYK stack: cyan 0.2 -> 0.8, the empty inks -> full.
  doc::Document d = cmyk_doc(SampleType::U8);
  d.layers.push_back(solid(d, d.bounds(), {0.2f, 0, 0, 0, 1}));
  d.layers.push_back(
      doc::Layer("invert", doc::LayerContent{doc::adjust::Adjustment{doc::adjust::Invert{}}}));
  auto s = native::flatten_cmyk(d, d.bounds(), CMYKA, false);
  ASSERT_TRUE(s);
  expect_inks(s->pixel(0, 0), {0.8f, 1, 1, 1, 1}, 1e-6f);
  EXPECT_TRUE(native::render_cmyk(d, d.bounds(), 256));
  // At opacity 0 nothing changes but every ink is still rounded to 1/255 (the float layer's
  // cyan 0.1234 lies between steps).
  d.layers.back().opacity = 0.0f;
  doc::Document f = cmyk_doc(SampleType::U8);
  f.layers.push_back(doc::Layer::raster("f", CMYKA));
  const float odd[] = {0.1234f, 0, 0, 0, 1};
  (void)f.layers.back().surface_mut()->fill_rect(f.bounds(), odd);
  f.layers.push_back(d.layers.back());
  auto r = native::flatten_cmyk(f, f.bounds(), CMYKA, false);
  ASSERT_TRUE(r);
  const float light = (1.0f - r->pixel(0, 0)[0]) * 255.0f;
  EXPECT_NEAR(light, std::round(light), 1e-3);
  // An adjustment inside a Normal group refuses the stack; inside a Pass Through group it does not.
  doc::Document g = cmyk_doc(SampleType::U8);
  g.layers.push_back(solid(g, g.bounds(), {0.2f, 0, 0, 0, 1}));
  std::vector<doc::Layer> kids;
  kids.push_back(
      doc::Layer("invert", doc::LayerContent{doc::adjust::Adjustment{doc::adjust::Invert{}}}));
  g.layers.push_back(group(std::move(kids)));
  EXPECT_TRUE(native::flatten_cmyk(g, g.bounds(), CMYKA, false));
  g.layers.back().blend = M::Normal;
  EXPECT_FALSE(native::flatten_cmyk(g, g.bounds(), CMYKA, false));
}

TEST(CmykStack, BufferCompositorGoldens) {
  struct Case {
    const char* name;
    std::function<doc::Document()> make;
    std::vector<float> left;
    float tol;
  };
  const Case cases[] = {
      // Light values multiply: 0.8 x 0.5 = 0.4, cyan 0.6; zero inks stay exactly 0.
      {"multiply",
       [] {
         doc::Document d = cmyk_doc();
         d.layers.push_back(solid(d, d.bounds(), {0.5f, 0, 0, 0, 1}));
         d.layers.push_back(solid(d, d.bounds(), {0.2f, 0, 0, 0, 1}));
         d.layers.back().blend = M::Multiply;
         return d;
       },
       {0.6f, 0, 0, 0, 1},
       1e-6f},
      // Invert on light values in an 8-bit document: cyan 0.2 -> 0.8, the empty inks -> full,
      // all rounded to 1/255.
      {"invert, rounded",
       [] {
         doc::Document d = cmyk_doc(SampleType::U8);
         d.layers.push_back(solid(d, d.bounds(), {0.2f, 0, 0, 0, 1}));
         d.layers.push_back(doc::Layer(
             "invert", doc::LayerContent{doc::adjust::Adjustment{doc::adjust::Invert{}}}));
         return d;
       },
       {0.8f, 1, 1, 1, 1},
       1e-6f},
      // Invert at opacity 0.5 moves each ink halfway: 0.2 -> 0.5, 0 -> 0.5 (rounded to 1/255:
      // light 0.5 rounds half up to 128/255, ink 127/255).
      {"invert at half opacity",
       [] {
         doc::Document d = cmyk_doc(SampleType::U8);
         d.layers.push_back(solid(d, d.bounds(), {0.2f, 0, 0, 0, 1}));
         d.layers.push_back(doc::Layer(
             "invert", doc::LayerContent{doc::adjust::Adjustment{doc::adjust::Invert{}}}));
         d.layers.back().opacity = 0.5f;
         return d;
       },
       {127 / 255.0f, 127 / 255.0f, 127 / 255.0f, 127 / 255.0f, 1},
       1e-6f},
      // Posterize in 4 levels on light values, 8-bit: light 0.8 (code 204) falls in the top
      // level (1), 0.4 (code 102) in the second (85/255), 0.6 (code 153) in the third (170/255),
      // 1 stays 1.
      {"posterize",
       [] {
         doc::Document d = cmyk_doc(SampleType::U8);
         d.layers.push_back(solid(d, d.bounds(), {0.2f, 0.6f, 0, 0.4f, 1}));
         d.layers.push_back(doc::Layer(
             "posterize", doc::LayerContent{doc::adjust::Adjustment{doc::adjust::Posterize{4}}}));
         return d;
       },
       {0, 170 / 255.0f, 0, 85 / 255.0f, 1},
       1e-6f},
      // Levels in the CMYK tone space, 8-bit: the cyan channel's white input at 0.5 doubles the
      // light value (0.2 -> 0.4, cyan 0.6); black's output floor 0.2 lifts light 0.4 to
      // 0.2 + 0.4 x 0.8 = 0.52 (black 0.48, to the nearest 1/255); magenta is untouched.
      {"levels on inks",
       [] {
         doc::Document d = cmyk_doc(SampleType::U8);
         d.layers.push_back(solid(d, d.bounds(), {0.8f, 0.2f, 0, 0.6f, 1}));
         doc::adjust::Levels levels;
         levels.space = doc::adjust::ToneSpace::Cmyk;
         levels.per_channel[0].in_white = 0.5f;
         levels.black.out_black = 0.2f;
         d.layers.push_back(
             doc::Layer("levels", doc::LayerContent{doc::adjust::Adjustment{levels}}));
         return d;
       },
       {0.6f, 0.2f, 0, 0.48f, 1},
       0.6f / 255.0f},
      // Pass-through group at opacity 0.5 holding Multiply: halfway between before and after.
      {"pass-through group at half opacity",
       [] {
         doc::Document d = cmyk_doc();
         d.layers.push_back(solid(d, d.bounds(), {0.5f, 0, 0, 0, 1}));
         std::vector<doc::Layer> kids;
         kids.push_back(solid(d, d.bounds(), {0.2f, 0, 0, 0, 1}));
         kids.back().blend = M::Multiply;
         d.layers.push_back(group(std::move(kids)));
         d.layers.back().opacity = 0.5f;
         return d;
       },
       {0.55f, 0, 0, 0, 1},
       1e-6f},
      // A solid fill made in inks at opacity 0.5 over cyan 0.5: every ink halfway.
      {"solid fill in inks",
       [] {
         doc::Document d = cmyk_doc();
         d.layers.push_back(solid(d, d.bounds(), {0.5f, 0, 0, 0, 1}));
         const color::Color inks{ColorMode::Cmyk, {0, 0.4f, 0, 0.2f}, 1.0f};
         d.layers.push_back(doc::Layer("fill", doc::LayerContent{doc::Fill{inks}}));
         d.layers.back().opacity = 0.5f;
         return d;
       },
       {0.25f, 0.2f, 0, 0.1f, 1},
       1e-6f},
      // A clipped layer changes only the inks where its base has alpha 0.4.
      {"clipped layer keeps the base alpha",
       [] {
         doc::Document d = cmyk_doc();
         d.layers.push_back(solid(d, d.bounds(), {0.1f, 0, 0, 0, 0.4f}));
         d.layers.push_back(solid(d, d.bounds(), {0, 0.7f, 0, 0, 1}));
         d.layers.back().clipped = true;
         return d;
       },
       {0, 0.7f, 0, 0, 0.4f},
       1e-6f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    doc::Document d = c.make();
    ASSERT_TRUE(cmyk::supports(d));
    // The ink bands come from the buffer compositor even where the native stack would take the
    // document.
    std::vector<cmyk::Ink> inks;
    ASSERT_TRUE(cmyk::render_cmyk_bands_with(d, d.bounds(), 256, [&](cmyk::CmykBuffer&& band) {
      inks.insert(inks.end(), band.pixels.begin(), band.pixels.end());
      return true;
    }));
    ASSERT_FALSE(inks.empty());
    expect_inks(std::vector<float>(inks[0].begin(), inks[0].end()), c.left, c.tol);
  }
}

TEST(CmykStack, AcceptanceAndRefusals) {
  doc::Document d = cmyk_doc();
  d.layers.push_back(solid(d, d.bounds(), {0.5f, 0, 0, 0, 1}));
  EXPECT_TRUE(cmyk::supports(d));
  doc::Document rgb_pixels = d;
  rgb_pixels.layers.push_back(
      doc::Layer::raster("rgb", color::PixelFormat{ColorMode::Rgb, SampleType::U8, true}));
  EXPECT_FALSE(cmyk::supports(rgb_pixels));
  doc::Document hue = d;
  hue.layers.back().blend = M::Hue;
  EXPECT_FALSE(cmyk::supports(hue));
  hue.layers.back().visible = false;
  EXPECT_TRUE(cmyk::supports(hue));
  // 64 nested groups pass, 65 do not.
  auto nest = [&](int levels) {
    doc::Document n = cmyk_doc(SampleType::U8);
    doc::Layer inner = group({});
    for (int k = 1; k < levels; ++k) {
      std::vector<doc::Layer> kids;
      kids.push_back(std::move(inner));
      inner = group(std::move(kids));
    }
    n.layers.push_back(std::move(inner));
    return n;
  };
  for (const auto& [levels, accepted] : {std::pair{64, true}, {65, false}, {66, false}}) {
    const doc::Document n = nest(levels);
    EXPECT_EQ(cmyk::supports(n), accepted) << levels;
    EXPECT_EQ(cmyk::split::supports(n), accepted) << levels;
  }
  EXPECT_TRUE(cmyk::separable(M::Multiply));
  EXPECT_FALSE(cmyk::separable(M::PassThrough));
  EXPECT_FALSE(cmyk::separable(M::Luminosity));
}

TEST(CmykStack, KnockoutGoesThroughSubstitutes) {
  // The buffer compositor refuses knockout; the substitutes render it. A shallow knockout at the
  // top level reveals transparency by the layer's alpha 0.6 (leaving cyan 0.5 at alpha 0.4); the
  // layer then lands over that: alpha 0.76, cyan 0.5 x 0.16 / 0.76, magenta 0.5 x 0.6 / 0.76,
  // black 0.2 x 0.6 / 0.76.
  doc::Document d = cmyk_doc(SampleType::U8);
  d.layers.push_back(solid(d, d.bounds(), {0.5f, 0, 0, 0, 1}));
  d.layers.push_back(solid(d, Rect{0, 0, 1, 1}, {0, 0.5f, 0, 0.2f, 0.6f}));
  d.layers.back().advanced.knockout = doc::advanced::Knockout::Shallow;
  EXPECT_FALSE(cmyk::supports(d));
  ASSERT_TRUE(cmyk::split::supports(d));
  raster::Surface s = render::flatten_to_surface(d, CMYKA, std::nullopt);
  expect_inks(s.pixel(0, 0), {0.08f / 0.76f, 0.3f / 0.76f, 0, 0.12f / 0.76f, 0.76f}, 1.5f / 255.0f);
  expect_inks(s.pixel(1, 0), {0.5f, 0, 0, 0, 1}, 1.5f / 255.0f);
  // Float documents are never substituted.
  d.depth = SampleType::F32;
  EXPECT_FALSE(cmyk::split::supports(d));
}

TEST(CmykStack, BandsStopAtTheConsumersError) {
  doc::Document d = document(ColorMode::Cmyk, SampleType::U8, 10, 700);
  d.layers.push_back(solid(d, d.bounds(), {0.5f, 0, 0, 0, 1}));
  int bands = 0;
  auto r = cmyk::render_cmyk_bands<int>(
      d, d.bounds(), 256, [&](cmyk::CmykBuffer&&) -> std::expected<void, int> {
        return ++bands == 2 ? std::expected<void, int>(std::unexpect, 7)
                            : std::expected<void, int>();
      });
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, (std::expected<void, int>(std::unexpect, 7)));
  EXPECT_EQ(bands, 2);
  doc::Document rgb = document(ColorMode::Rgb, SampleType::U8, 10, 10);
  EXPECT_FALSE(cmyk::render_cmyk_bands<int>(
      rgb, rgb.bounds(), 0, [](cmyk::CmykBuffer&&) -> std::expected<void, int> { return {}; }));
}

}  // namespace
