// The adjustment applier: every kind on small hand-computed pixels, by depth and colour mode.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "color/cmyk.hpp"
#include "compose/adjust/apply.hpp"
#include "compose/adjust/channels.hpp"
#include "compose/adjust/color.hpp"
#include "compose/adjust/tone.hpp"
#include "raster/memory.hpp"

namespace {

using namespace ostrel::compose::adjust;
namespace da = ostrel::doc::adjust;
using ostrel::color::ColorMode;
using ostrel::color::SampleType;

struct Buffer {
  std::vector<Rgba> pixels;
  ostrel::geom::Rect rect;
};

Buffer one(Rgba p) { return {{p}, {0, 0, 1, 1}}; }

Transfer transfer_for(Depth depth) {
  return depth == SampleType::F32 ? Transfer::gamma(1.0f) : Transfer::srgb();
}

struct Case {
  std::string name;
  da::AdjustmentKind kind;
  Depth depth;
  Rgba in;
  Rgba want;
  float tol = 1e-6f;
};

da::ChannelMixer mixer(std::array<float, 4> r, std::array<float, 4> g) {
  return {{r, g, std::array<float, 4>{0, 0, 1, 0}}, false};
}

da::ColorLookup lookup(std::vector<float> samples, std::uint32_t size) {
  da::ColorLookup cl;
  cl.lut = da::LutSamples(std::move(samples));
  cl.size = size;
  return cl;
}

da::HueSaturation hue_shift(float degrees) {
  da::HueSaturation hs;
  hs.hue = degrees;
  return hs;
}

da::Curves curves(std::vector<ostrel::doc::adjust::CurvePoint> master) {
  da::Curves c;
  c.master = std::move(master);
  return c;
}

da::GradientMap black_to_red(bool reverse) {
  return {{{0.0f, {0, 0, 0}}, {1.0f, {1, 0, 0}}}, reverse, false};
}

TEST(ApplyDepth, KindsOnOnePixel) {
  const float e22 = std::pow(2.0f, 1.0f / 2.2f);
  const std::vector<Case> cases = {
      {"invert 8-bit", da::Invert{}, SampleType::U8, {0.2f, 0.5f, 1, 1}, {0.8f, 0.5f, 0, 1}},
      {"invert float keeps range",
       da::Invert{},
       SampleType::F32,
       {1.5f, -0.25f, 0, 1},
       {-0.5f, 1.25f, 1, 1}},
      {"transparent pixel untouched",
       da::Invert{},
       SampleType::U8,
       {0.2f, 0.3f, 0.4f, 0},
       {0.2f, 0.3f, 0.4f, 0}},
      {"exposure float gamma 2 keeps sign",
       da::Exposure{0, 0, 2},
       SampleType::F32,
       {-0.25f, 4, 0.25f, 1},
       {-0.5f, 2, 0.5f, 1}},
      {"exposure float +1 stop doubles",
       da::Exposure{1, 0, 1},
       SampleType::F32,
       {0.75f, 2, 0, 1},
       {1.5f, 4, 0, 1}},
      {"exposure 8-bit +1 stop under gamma 2.2",
       da::Exposure{1, 0, 1},
       SampleType::U8,
       {0.5f, 0.8f, 0, 0.5f},
       {0.5f * e22, 1, 0, 0.5f},
       1e-5f},
      {"exposure identity float",
       da::Exposure{0, 0, 1},
       SampleType::F32,
       {1.7f, 0.3f, -2, 1},
       {1.7f, 0.3f, -2, 1}},
      {"mixer float quantises the row",
       mixer({1, 0, 0, 1}, {0, 0.3f, 0, 0}),
       SampleType::F32,
       {0.2f, 1, 0.5f, 1},
       {0.2f + 0.498046875f, 307.0f / 1024.0f, 0.5f, 1}},
      {"mixer 8-bit clamps",
       mixer({1, 0, 0, 1}, {0, 0.3f, 0, 0}),
       SampleType::U8,
       {0.2f, 1, 0.5f, 1},
       {1, 0.3f, 0.5f, 1}},
      // Red at 0.5 lies under the tint's luminosity 0.3: shifted by 0.2 to (1.2, 0.2, 0.2), then
      // pulled toward 0.5 by (1 - 0.5) / (1.2 - 0.5) to fit under 1.
      {"black and white tint 8-bit clips toward the grey",
       da::BlackWhite{{40, 60, 40, 60, 20, 80}, da::Rgb{1, 0, 0}},
       SampleType::U8,
       {0.5f, 0.5f, 0.5f, 1},
       {1, 2.0f / 7.0f, 2.0f / 7.0f, 1},
       1e-6f},
      {"black and white tint float has no upper clip",
       da::BlackWhite{{40, 60, 40, 60, 20, 80}, da::Rgb{1, 0, 0}},
       SampleType::F32,
       {2, 2, 2, 1},
       {2.7f, 1.7f, 1.7f, 1},
       1e-6f},
      // Below: (0.8, -0.2, -0.2) has luminosity 0.1 and is pulled up by 0.1 / (0.1 + 0.2).
      {"black and white tint float dark grey clips at 0",
       da::BlackWhite{{40, 60, 40, 60, 20, 80}, da::Rgb{1, 0, 0}},
       SampleType::F32,
       {0.1f, 0.1f, 0.1f, 1},
       {1.0f / 3.0f, 0, 0, 1},
       1e-6f},
      // Pure red through reds 40: grey 0.4; a blue tint shifted by 0.29 to (0.29, 0.29, 1.29)
      // comes back under 1 by (1 - 0.4) / (1.29 - 0.4).
      {"black and white weights then blue tint 8-bit",
       da::BlackWhite{{40, 60, 40, 60, 20, 80}, da::Rgb{0, 0, 1}},
       SampleType::U8,
       {1, 0, 0, 1},
       {0.4f - 0.066f / 0.89f, 0.4f - 0.066f / 0.89f, 1, 1},
       1e-6f},
      {"black and white weights then blue tint float",
       da::BlackWhite{{40, 60, 40, 60, 20, 80}, da::Rgb{0, 0, 1}},
       SampleType::F32,
       {1, 0, 0, 1},
       {0.29f, 0.29f, 1.29f, 1},
       1e-6f},
      {"black and white float limit",
       da::BlackWhite{{100, 100, 100, 100, 100, 100}, {}},
       SampleType::F32,
       {20, 20, 20, 1},
       {16, 16, 16, 1}},
      // The straight curve (0, 0)-(1, 0.5) halves every value; float documents continue its end
      // slopes beyond 0..1.
      {"curves float halve and extend",
       curves({{0, 0}, {1, 0.5f}}),
       SampleType::F32,
       {1.5f, -0.5f, 0.5f, 1},
       {0.75f, -0.25f, 0.25f, 1},
       1e-6f},
      {"curves 8-bit halve",
       curves({{0, 0}, {1, 0.5f}}),
       SampleType::U8,
       {0.5f, 1, 0, 1},
       {0.25f, 0.5f, 0, 1},
       1e-6f},
      {"gradient map reversed", black_to_red(true), SampleType::U8, {0, 0, 0, 1}, {1, 0, 0, 1}},
      {"gradient map without stops",
       da::GradientMap{},
       SampleType::U8,
       {0.5f, 0.2f, 0.1f, 1},
       {0.279f, 0.279f, 0.279f, 1}},
      {"gradient map without stops reversed",
       da::GradientMap{{}, true, false},
       SampleType::U8,
       {0.5f, 0.2f, 0.1f, 1},
       {0.721f, 0.721f, 0.721f, 1}},
      {"threshold float uses the unclamped luma",
       da::Threshold{0.5f},
       SampleType::F32,
       {1.7f, 0, 0, 1},
       {1, 1, 1, 1}},
      {"threshold 8-bit clamps first",
       da::Threshold{0.5f},
       SampleType::U8,
       {1.7f, 0, 0, 1},
       {0, 0, 0, 1}},
      {"threshold 8-bit grey 128 is white",
       da::Threshold{128.0f / 255.0f},
       SampleType::U8,
       {128.0f / 255, 128.0f / 255, 128.0f / 255, 1},
       {1, 1, 1, 1}},
      {"threshold 8-bit grey 127 is black",
       da::Threshold{128.0f / 255.0f},
       SampleType::U8,
       {127.0f / 255, 127.0f / 255, 127.0f / 255, 1},
       {0, 0, 0, 1}},
      {"posterize two levels",
       da::Posterize{2},
       SampleType::U8,
       {0.49f, 0.51f, 1, 1},
       {0, 1, 1, 1}},
      {"lookup of size 1 does nothing",
       lookup({0, 0, 0}, 1),
       SampleType::U8,
       {0.3f, 0.6f, 0.9f, 1},
       {0.3f, 0.6f, 0.9f, 1}},
      {"lookup too short does nothing",
       lookup(std::vector<float>(23, 0.0f), 2),
       SampleType::U8,
       {0.3f, 0.6f, 0.9f, 1},
       {0.3f, 0.6f, 0.9f, 1}},
      {"levels float identity untouched",
       da::Levels{},
       SampleType::F32,
       {1.7f, -0.2f, 0.5f, 1},
       {1.7f, -0.2f, 0.5f, 1},
       0},
      {"modern contrast float clips to the table",
       da::BrightnessContrast{0, 0, false},
       SampleType::F32,
       {1.7f, -0.2f, 0.5f, 1},
       {1, 0, 0.5f, 1}},
      {"legacy zero is the identity",
       da::BrightnessContrast{0, 0, true},
       SampleType::U8,
       {0.1f, 0.5f, 0.9f, 1},
       {0.1f, 0.5f, 0.9f, 1}},
      {"legacy float zero is the identity",
       da::BrightnessContrast{0, 0, true},
       SampleType::F32,
       {1.5f, 0.5f, -0.5f, 1},
       {1.5f, 0.5f, -0.5f, 1}},
      {"legacy contrast -100 gives the pivot",
       da::BrightnessContrast{0, -100, true},
       SampleType::U8,
       {0.1f, 0.5f, 0.9f, 1},
       {128.0f / 255, 128.0f / 255, 128.0f / 255, 1}},
      {"photo filter density 0",
       da::PhotoFilter{{1, 0.5f, 0}, 0, false},
       SampleType::U8,
       {0.3f, 0.6f, 0.9f, 1},
       {0.3f, 0.6f, 0.9f, 1},
       1e-5f},
      {"selective colour of zeros",
       da::SelectiveColor{},
       SampleType::U8,
       {0.3f, 0.6f, 0.9f, 1},
       {0.3f, 0.6f, 0.9f, 1}},
      // Float documents work on the values themselves. Each colour below has max 0.5 and min 0.25:
      // S = 0.5, room 0.5, w = 0.5 x 0.5 x 0.5 x 0.5 x 1.75 = 0.109375, max' = 0.5 + w v / 4 =
      // 0.513671875 for v = 0.5. The boost takes a = v (1 - p) + 0.64 p v^1.6 by the skin
      // protection p of the hue; the channels are then spread between min' = max' (1 - S') and
      // max'.
      {"vibrance hue 20 fully protected",
       da::Vibrance{50, 0},
       SampleType::F32,
       {0.5f, 1.0f / 3.0f, 0.25f, 1},
       {0.513671875f, 0.3308275f, 0.2394053f, 1},
       2e-6f},
      {"vibrance hue 50 unprotected",
       da::Vibrance{50, 0},
       SampleType::F32,
       {0.5f, 0.4583333f, 0.25f, 1},
       {0.513671875f, 0.4630879f, 0.2101680f, 1},
       2e-6f},
      {"vibrance hue 330 half protected",
       da::Vibrance{50, 0},
       SampleType::F32,
       {0.5f, 0.25f, 0.375f, 1},
       {0.513671875f, 0.2256143f, 0.3696431f, 1},
       2e-6f},
      // v = -0.5: S' = (1 - 1/8) x 0.5 x (0.5 + 0.25 x 0.5 x 1.5) = 0.30078125, max' = max + w v.
      {"vibrance negative",
       da::Vibrance{-50, 0},
       SampleType::F32,
       {0.5f, 0.4583333f, 0.25f, 1},
       {0.4453125f, 0.4229889f, 0.3113708f, 1},
       2e-6f},
      {"vibrance keeps grey",
       da::Vibrance{80, 0},
       SampleType::U8,
       {0.4f, 0.4f, 0.4f, 1},
       {0.4f, 0.4f, 0.4f, 1}},
      {"hue shift 120", hue_shift(120), SampleType::U8, {1, 0, 0, 1}, {0, 1, 0, 1}},
      {"colour balance of zeros",
       da::ColorBalance{},
       SampleType::U8,
       {0.3f, 0.6f, 0.9f, 1},
       {0.3f, 0.6f, 0.9f, 1}},
      {"unsupported does nothing",
       da::Unsupported{},
       SampleType::U8,
       {0.3f, 0.6f, 0.9f, 1},
       {0.3f, 0.6f, 0.9f, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Buffer b = one(c.in);
    apply_depth(da::Adjustment{c.kind}, b, transfer_for(c.depth), c.depth);
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(b.pixels[0][k], c.want[k], c.tol) << "channel " << k;
    }
  }
}

TEST(ApplyDepth, HueRangesActOnTheirHues) {
  da::HueSaturation hs;
  hs.ranges[0].hue = 120;          // reds turn green
  hs.ranges[2].saturation = -100;  // greens lose their colour
  hs.ranges[4].lightness = 100;    // blues go white
  Buffer b{{Rgba{1, 0, 0, 1}, Rgba{0, 1, 0, 1}, Rgba{0, 0, 1, 1}, Rgba{0.5f, 0.5f, 0.5f, 1}},
           {0, 0, 4, 1}};
  apply_depth(da::Adjustment{hs}, b, Transfer::srgb(), SampleType::U8);
  const Rgba want[] = {{0, 1, 0, 1}, {0.5f, 0.5f, 0.5f, 1}, {1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 1}};
  for (std::size_t i = 0; i < 4; ++i) {
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(b.pixels[i][k], want[i][k], 1e-6f) << i << " " << k;
    }
  }
}

TEST(ApplyDepth, PhotoFilterPreservesLuma) {
  Buffer b = one({0.3f, 0.6f, 0.9f, 1});
  apply_depth(da::Adjustment{da::PhotoFilter{{1, 0.5f, 0}, 1, true}}, b, Transfer::srgb(),
              SampleType::U8);
  const Rgba& p = b.pixels[0];
  EXPECT_NEAR(0.3f * p[0] + 0.59f * p[1] + 0.11f * p[2], 0.3f * 0.3f + 0.59f * 0.6f + 0.11f * 0.9f,
              1e-5f);
  EXPECT_GT(p[0], 0.3f);
}

TEST(ApplyDepth, GradientMapDitherFollowsTheBayerPattern) {
  Buffer b{std::vector<Rgba>(16, Rgba{0.5f, 0.5f, 0.5f, 1}), {4, 8, 8, 12}};
  da::GradientMap gm = black_to_red(false);
  gm.dither = true;
  apply(da::Adjustment{gm}, b);
  for (std::size_t i = 0; i < 16; ++i) {
    auto x = static_cast<std::int32_t>(4 + i % 4);
    auto y = static_cast<std::int32_t>(8 + i / 4);
    float d = ostrel::compose::adjust::color::bayer4(x, y) / 255.0f;
    EXPECT_FLOAT_EQ(b.pixels[i][0], 0.5f + d) << i;
    EXPECT_FLOAT_EQ(b.pixels[i][1], d < 0 ? 0.0f : d) << i;
  }
}

TEST(ApplyDepth, LevelsInEightBitUseTheQuantisedTables) {
  da::Levels lv;
  lv.master.gamma = 2.0f;
  Buffer b = one({0.25f, 0.5f, 0.75f, 1});
  apply_depth(da::Adjustment{lv}, b, Transfer::srgb(), SampleType::U8);
  auto tables = tone::tone_luts_depth(da::Adjustment{lv}, SampleType::U8);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(b.pixels[0][k], tone::lut(tables[k], 0.25f * static_cast<float>(k + 1)));
  }
}

TEST(ApplyIn, CmykRoutes) {
  using namespace ostrel::color::convert;
  Rgba px{0.3f, 0.6f, 0.9f, 1};
  Rgb rgb{px[0], px[1], px[2]};

  // Brightness/contrast goes through the ink table, not through the RGB table.
  da::BrightnessContrast bc{40, 20, false};
  Buffer b = one(px);
  ASSERT_TRUE(apply_in(da::Adjustment{bc}, b, Transfer::srgb(), SampleType::U8, ColorMode::Cmyk));
  auto t = channels::ink_brightness_contrast_lut(false, 40, 20);
  Cmyk inks = rgb_to_cmyk(rgb);
  for (float& ink : inks) {
    ink = channels::ink_through(t, ink);
  }
  Rgb want = cmyk_to_rgb(inks);
  for (int k = 0; k < 3; ++k) {
    EXPECT_FLOAT_EQ(b.pixels[0][k], want[k]);
  }

  // Threshold leaves pure black ink or none.
  Buffer th{{px, Rgba{0.05f, 0.05f, 0.05f, 1}}, {0, 0, 2, 1}};
  ASSERT_TRUE(apply_in(da::Adjustment{da::Threshold{0.5f}}, th, Transfer::srgb(), SampleType::U8,
                       ColorMode::Cmyk));
  Rgb none = cmyk_to_rgb({0, 0, 0, 0});
  Rgb black = cmyk_to_rgb({0, 0, 0, 1});
  EXPECT_EQ(th.pixels[0][0], none[0]);
  EXPECT_EQ(th.pixels[1][0], black[0]);

  // Colour balance keeps the black ink.
  da::ColorBalance cb;
  cb.midtones = {50, 0, 0};
  Buffer bal = one(px);
  ASSERT_TRUE(apply_in(da::Adjustment{cb}, bal, Transfer::srgb(), SampleType::U8, ColorMode::Cmyk));
  Cmyk after = rgb_to_cmyk({bal.pixels[0][0], bal.pixels[0][1], bal.pixels[0][2]});
  EXPECT_NEAR(after[3], rgb_to_cmyk(rgb)[3], 1e-4f);
  EXPECT_NE(bal.pixels[0][0], px[0]);

  // Kinds without an ink form fall back to the RGB kernels.
  Buffer inv = one(px);
  ASSERT_TRUE(apply_in(da::Adjustment{da::Exposure{0, 0, 1}}, inv, Transfer::srgb(), SampleType::U8,
                       ColorMode::Cmyk));
  EXPECT_NEAR(inv.pixels[0][1], 0.6f, 1e-5f);
}

TEST(ApplyIn, CmyCopyThatCannotBeAllocatedIsAnError) {
  Buffer b = one({0.3f, 0.6f, 0.9f, 1});
  da::ColorBalance cb;
  cb.midtones = {50, 0, 0};
  ostrel::raster::ScopedAllocationFailure fail(0);
  auto r = apply_in(da::Adjustment{cb}, b, Transfer::srgb(), SampleType::U8, ColorMode::Cmyk);
  ASSERT_FALSE(r);
  EXPECT_EQ(b.pixels[0], (Rgba{0.3f, 0.6f, 0.9f, 1}));
}

TEST(ApplyIn, LabRoutes) {
  Buffer th{{Rgba{0.9f, 0.8f, 0.7f, 1}, Rgba{0.1f, 0.2f, 0.1f, 1}}, {0, 0, 2, 1}};
  ASSERT_TRUE(apply_in(da::Adjustment{da::Threshold{0.5f}}, th, Transfer::srgb(), SampleType::U8,
                       ColorMode::Lab));
  EXPECT_EQ(th.pixels[0], (Rgba{1, 1, 1, 1}));
  EXPECT_EQ(th.pixels[1], (Rgba{0, 0, 0, 1}));

  Buffer inv = one({0.2f, 0.4f, 0.6f, 1});
  ASSERT_TRUE(apply_in(da::Adjustment{da::Invert{}}, inv, Transfer::srgb(), SampleType::U16,
                       ColorMode::Lab));
  ASSERT_TRUE(apply_in(da::Adjustment{da::Invert{}}, inv, Transfer::srgb(), SampleType::U16,
                       ColorMode::Lab));
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(inv.pixels[0][k], 0.2f * static_cast<float>(k + 1), 2e-3f);
  }
}

TEST(TransferCurves, ConstructorsAndEdges) {
  EXPECT_EQ(Transfer::for_document(ColorMode::Grayscale, SampleType::U8), Transfer::gamma(1.732f));
  EXPECT_EQ(Transfer::for_document(ColorMode::Rgb, SampleType::U16), Transfer::srgb());
  EXPECT_EQ(Transfer::for_document(ColorMode::Lab, SampleType::F32), Transfer::gamma(1.0f));
  EXPECT_EQ(Transfer::for_exposure(Transfer::srgb()), Transfer::gamma(2.2f));
  EXPECT_EQ(Transfer::for_exposure(Transfer::gamma(1.732f)), Transfer::gamma(1.732f));
  for (Transfer t : {Transfer::srgb(), Transfer::gamma(1.0f), Transfer::gamma(2.2f)}) {
    EXPECT_EQ(t.decode(-0.5f), 0.0f);
    EXPECT_EQ(t.encode(NAN), 0.0f);
  }
  EXPECT_EQ(Transfer::gamma(1.0f).decode(1.7f), 1.7f);
  EXPECT_FLOAT_EQ(Transfer::srgb().decode(0.04f), 0.04f / 12.92f);
  EXPECT_NEAR(Transfer::srgb().encode(Transfer::srgb().decode(0.7f)), 0.7f, 1e-6f);
}

}  // namespace
