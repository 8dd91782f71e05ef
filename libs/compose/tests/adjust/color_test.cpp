// Colour adjustment kernels on single colours.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "compose/adjust/color.hpp"

namespace {

using namespace ostrel::compose::adjust;
using namespace ostrel::compose::adjust::color;
using ostrel::color::SampleType;

void expect_rgb(Rgb got, Rgb want, float tol) {
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(got[k], want[k], tol) << "channel " << k;
  }
}

TEST(BalanceCurve, NeutralAndMidtoneToe) {
  BalanceCurve id = BalanceCurve::make({}, false, 0);
  EXPECT_EQ(id.black, 0.0f);
  EXPECT_EQ(id.white, 1.0f);
  EXPECT_EQ(id.power, 1.0f);
  EXPECT_EQ(id.toe, 0u);
  for (float v : {0.0f, 0.3f, 1.0f}) {
    EXPECT_EQ(id.eval(v), v);
  }
  Balance mid{};
  mid[1][0] = 100.0f;
  BalanceCurve red = BalanceCurve::make(mid, false, 0);
  EXPECT_FLOAT_EQ(red.power, 0.5f);
  EXPECT_EQ(red.toe, 1u);
  EXPECT_EQ(red.eval(0.0f), 0.0f);
  EXPECT_NEAR(red.eval(1e-4f) / 1e-4f, 4.0f, 0.01f);  // slope 2^2 at black
  // Shadows towards cyan lift the red black point without preservation.
  Balance shadows{};
  shadows[0][0] = -51.0f;
  EXPECT_FLOAT_EQ(BalanceCurve::make(shadows, false, 0).black, 51.0f / 255.0f);
  EXPECT_EQ(BalanceCurve::make(shadows, false, 0).eval(0.1f), 0.0f);
}

TEST(Hsl, ConversionsAndHueRgb) {
  Hsl grey = rgb_to_hsl({0.4f, 0.4f, 0.4f});
  EXPECT_EQ(grey.h, 0.0f);
  EXPECT_EQ(grey.s, 0.0f);
  EXPECT_FLOAT_EQ(grey.l, 0.4f);
  Hsl red = rgb_to_hsl({1, 0, 0});
  EXPECT_EQ(red.h, 0.0f);
  EXPECT_EQ(red.s, 1.0f);
  EXPECT_EQ(red.l, 0.5f);
  EXPECT_FLOAT_EQ(rgb_to_hsl({0, 0, 1}).h, 4.0f / 6.0f);
  expect_rgb(hue_rgb(1.0f / 3.0f, 0.0f, 1.0f), {0, 1, 0}, 1e-6f);
}

TEST(HueSaturation, ColorizeRotateAndFloatChroma) {
  // Colorize with saturation 0: grey at the adjusted lightness.
  expect_rgb(hue_saturation_in({0.2f, 0.4f, 0.8f}, true, std::nullopt, 200, 0, 0),
             {0.5f, 0.5f, 0.5f}, 1e-6f);
  expect_rgb(hue_saturation_in({0.2f, 0.4f, 0.8f}, true, std::nullopt, 200, 0, 0.5f),
             {0.75f, 0.75f, 0.75f}, 1e-6f);
  // A hue shift of 120 degrees turns red into green.
  expect_rgb(hue_saturation_in({1, 0, 0}, false, SampleType::U8, 120, 0, 0), {0, 1, 0}, 1e-6f);
  // Float documents: saturation 1 scales the chroma by 32767 / 256, unclamped.
  Rgb wide = hue_saturation_in({0.6f, 0.4f, 0.4f}, false, SampleType::F32, 0, 1, 0);
  EXPECT_NEAR(wide[0], 0.5f + 0.1f * 32767.0f / 256.0f, 1e-3f);
  expect_rgb(hue_saturation_in({0.6f, 0.4f, 0.4f}, false, SampleType::F32, 0, -1, 0),
             {0.5f, 0.5f, 0.5f}, 1e-6f);
  EXPECT_FLOAT_EQ(colorize_saturation(true, SampleType::F32, 0.8f, -0.5f), 0.4f);
  EXPECT_FLOAT_EQ(colorize_saturation(true, SampleType::U8, 0.8f, -0.5f), 0.8f);
  expect_rgb(range_lightness({0.2f, 0.4f, 0.6f}, 0.5f), {0.4f, 0.5f, 0.6f}, 1e-6f);
  expect_rgb(range_lightness({0.2f, 0.4f, 0.6f}, -2.0f), {0.2f, 0.2f, 0.2f}, 1e-6f);
}

TEST(HueRangeTables, WeightedEditsOverTheCircle) {
  auto ranges = ostrel::doc::adjust::default_hue_ranges();
  ranges[2].hue = 30.0f;  // greens: full weight from 105 to 135 degrees
  ranges[2].saturation = 50.0f;
  HueTables t = hue_range_tables(ranges);
  std::size_t green = 4095 / 3;  // 120 degrees
  EXPECT_FLOAT_EQ(t[0][green], 30.0f);
  EXPECT_FLOAT_EQ(t[1][green], 0.5f);
  EXPECT_EQ(t[2][green], 0.0f);
  EXPECT_EQ(t[0][0], 0.0f);
}

TEST(Vibrance, GreysStayAndSaturationMinusOneMixesLuma) {
  Transfer srgb = Transfer::srgb();
  expect_rgb(vibrance_px({0.4f, 0.4f, 0.4f}, srgb, 0.8f, 0, 1), {0.4f, 0.4f, 0.4f}, 1e-6f);
  expect_rgb(vibrance_lin({0, 0, 0}, 1.0f), {0, 0, 0}, 0);
  Transfer linear = Transfer::gamma(1.0f);
  float luma = 0.288f * 0.8f + 0.712f * 0.3f;
  expect_rgb(vibrance_px({0.8f, 0.3f, 0.1f}, linear, 0, -1, 1), {luma, luma, luma}, 1e-6f);
}

TEST(BlackWhite, WeightsByHueSector) {
  std::array<float, 6> w{40, 60, 40, 60, 20, 80};
  EXPECT_FLOAT_EQ(black_white_gray({1, 0, 0}, w), 0.4f);
  EXPECT_FLOAT_EQ(black_white_gray({1, 1, 0}, w), 0.6f);  // yellow: secondary weight
  EXPECT_FLOAT_EQ(black_white_gray({0.5f, 0.5f, 0.5f}, w), 0.5f);
}

TEST(PhotoFilter, DensityZeroIsTheIdentity) {
  Mat3 m = photo_filter_matrix({1, 0.5f, 0}, false, 0);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      EXPECT_NEAR(m[i][j], i == j ? 1.0f : 0.0f, 1e-5f);
    }
  }
  Mat3 warm = photo_filter_matrix({1, 0.5f, 0}, false, 1);
  EXPECT_GT(warm[0][0] + warm[0][1] + warm[0][2], warm[2][0] + warm[2][1] + warm[2][2]);
}

TEST(SelectiveColor, RangesAndMethods) {
  std::array<std::array<float, 4>, 9> none{};
  expect_rgb(selective_color({0.3f, 0.6f, 0.2f}, true, none), {0.3f, 0.6f, 0.2f}, 0);
  // Neutral grey: only the neutrals row applies, with weight 1.
  std::array<std::array<float, 4>, 9> rows{};
  rows[7] = {20, 0, 0, 0};
  expect_rgb(selective_color({0.5f, 0.5f, 0.5f}, true, rows), {0.4f, 0.5f, 0.5f}, 1e-6f);
  // Absolute: +20 % cyan scaled by min(2 (1 - ink), 1) = 1.
  expect_rgb(selective_color({0.5f, 0.5f, 0.5f}, false, rows), {0.3f, 0.5f, 0.5f}, 1e-6f);
}

TEST(GradientColors, StopsAndDither) {
  using ostrel::doc::adjust::GradientMapStop;
  std::vector<GradientMapStop> one{{0.3f, {1, 0, 0}}};
  expect_rgb(gradient(one, 0.9f), {1, 0, 0}, 0);
  std::vector<GradientMapStop> two{{0.0f, {0, 0, 0}}, {0.5f, {1, 0, 0}}, {0.5f, {0, 0, 1}}};
  expect_rgb(gradient(two, 0.5f), {1, 0, 0}, 0);
  expect_rgb(gradient(two, 0.25f), {0.5f, 0, 0}, 1e-6f);
  expect_rgb(gradient({}, 0.7f), {0.7f, 0.7f, 0.7f}, 0);
  EXPECT_EQ(bayer4(0, 0), -0.46875f);
  EXPECT_EQ(bayer4(1, 0), 0.03125f);
  EXPECT_EQ(bayer4(3, 3), -0.15625f);
  EXPECT_EQ(bayer4(-1, 4), bayer4(3, 0));
}

TEST(Lut3d, TrilinearAndTetrahedral) {
  // Two points per axis, every corner black except the white far corner.
  std::vector<float> corner(24, 0.0f);
  corner[21] = corner[22] = corner[23] = 1.0f;
  Rgb c{0.2f, 0.5f, 0.7f};
  expect_rgb(lut3d_sample(corner, 2, c, false), {0.07f, 0.07f, 0.07f}, 1e-6f);
  expect_rgb(lut3d_sample(corner, 2, c, true), {0.2f, 0.2f, 0.2f}, 1e-6f);
  // An identity table gives the colour back either way.
  std::vector<float> id;
  for (int b = 0; b < 3; ++b) {
    for (int g = 0; g < 3; ++g) {
      for (int r = 0; r < 3; ++r) {
        id.insert(id.end(), {r / 2.0f, g / 2.0f, b / 2.0f});
      }
    }
  }
  expect_rgb(lut3d_sample(id, 3, c, false), c, 1e-6f);
  expect_rgb(lut3d_sample(id, 3, c, true), c, 1e-6f);
  expect_rgb(lut3d_sample(id, 3, {1.5f, -1, NAN}, true), {1, 0, 0}, 1e-6f);
  // Unusable tables leave the colour unchanged.
  EXPECT_EQ(lut3d_sample(id, 1, c, true), c);
  EXPECT_EQ(lut3d_sample(std::vector<float>(80, 0.0f), 3, c, true), c);
}

}  // namespace
