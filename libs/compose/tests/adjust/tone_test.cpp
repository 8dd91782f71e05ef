// Tone curve sampling, levels, table lookup and the brightness, contrast and posterize curves.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "compose/adjust/tone.hpp"

namespace {

using namespace ostrel::compose::adjust;
using namespace ostrel::compose::adjust::tone;
using ostrel::color::SampleType;
namespace doca = ostrel::doc::adjust;

TEST(CurveSamples, SplineCases) {
  struct Case {
    std::vector<CurvePoint> points;
    std::vector<float> want;  // five samples at 0, 0.25, 0.5, 0.75, 1
  };
  const Case cases[] = {
      {{}, {0, 0.25f, 0.5f, 0.75f, 1}},
      {{{0.3f, 0.9f}}, {0, 0.25f, 0.5f, 0.75f, 1}},
      {{{0, 0.2f}, {1, 0.8f}}, {0.2f, 0.35f, 0.5f, 0.65f, 0.8f}},
      {{{0.25f, 0.5f}, {0.75f, 0.5f}}, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f}},
      // Natural spline through (0, 0), (0.5, 1), (1, 0): M1 = -12, 0.6875 at the quarter points.
      {{{0, 0}, {0.5f, 1}, {1, 0}}, {0, 0.6875f, 1, 0.6875f, 0}},
      {{{1, 0}, {0, 0}, {0.5f, 1}}, {0, 0.6875f, 1, 0.6875f, 0}},
      // Outputs outside 0..1 are clamped.
      {{{0, -1}, {1, 1.5f}}, {0, 0, 0.25f, 0.875f, 1}},
  };
  for (const auto& c : cases) {
    Table t = curve_samples(c.points, 5);
    ASSERT_EQ(t.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
      EXPECT_NEAR(t[i], c.want[i], 1e-6f) << c.points.size() << " points, sample " << i;
    }
  }
}

TEST(CurveSamples, NearDuplicatesCountOnceAndOvershootIsClamped) {
  std::vector<CurvePoint> with_dup = {{0, 0}, {0.5f, 0.1f}, {0.5000005f, 0.9f}, {1, 1}};
  std::vector<CurvePoint> without = {{0, 0}, {0.5f, 0.1f}, {1, 1}};
  EXPECT_EQ(curve_lut(with_dup), curve_lut(without));

  Table over = curve_lut(std::vector<CurvePoint>{{0, 0}, {0.5f, 0.9f}, {1, 1}});
  EXPECT_EQ(over.front(), 0.0f);
  EXPECT_EQ(over.back(), 1.0f);
  EXPECT_EQ(over[3500], 1.0f);  // the spline rises above 1 before its end
  for (float v : over) {
    EXPECT_LE(v, 1.0f);
  }
}

TEST(CurveMapLut, PiecewiseLinearOfFinitePoints) {
  Table t = curve_map_lut(std::vector<CurvePoint>{{0.2f, 0.3f}, {NAN, 1.0f}, {0.8f, 0.9f}});
  EXPECT_EQ(t[0], 0.3f);
  EXPECT_EQ(t[4095], 0.9f);
  EXPECT_EQ(t[100], 0.3f);
  EXPECT_NEAR(t[2048], 0.3f + (2048.0f / 4095.0f - 0.2f), 1e-6f);
  Table one = curve_map_lut(std::vector<CurvePoint>{{0.4f, 0.7f}});
  for (float v : one) {
    EXPECT_EQ(v, 0.7f);
  }
  EXPECT_EQ(curve_map_lut({}), identity_table());
}

TEST(ContourCurve, CornerMakesTwoStraightSegments) {
  std::vector<CurvePoint> points = {{0, 0}, {0.5f, 1}, {1, 0}};
  Table t = contour_curve_lut(points, {false, true});
  for (std::size_t i = 0; i < TABLE_SIZE; i += 97) {
    float u = static_cast<float>(i) / 4095.0f;
    EXPECT_NEAR(t[i], u <= 0.5f ? 2 * u : 2 - 2 * u, 1e-5f) << i;
  }
  // Without corners the contour is the spline.
  EXPECT_EQ(contour_curve_lut(points, {}), curve_lut(points));
}

TEST(Levels, ThreeForms) {
  LevelsChannel id;
  EXPECT_EQ(levels(id, 0.3f), 0.3f);
  LevelsChannel toe{0, 1, 2, 0, 1};
  // Gamma 2: the toe has slope 2^2 = 4 at black, not an infinite one.
  EXPECT_NEAR(levels(toe, 1e-4f) / 1e-4f, 4.0f, 0.01f);
  LevelsChannel narrow{0.2f, 0.8f, 1, 0, 1};
  EXPECT_FLOAT_EQ(levels(narrow, 0.5f), 0.5f);
  EXPECT_EQ(levels(narrow, 0.9f), 1.0f);
  EXPECT_FLOAT_EQ(levels_float(narrow, 0.95f), 1.25f);  // unclamped
  EXPECT_FLOAT_EQ(levels_float(LevelsChannel{0, 1, 2, 0, 1}, -0.25f), -0.5f);
  for (int i = 0; i <= 100; ++i) {
    float v = levels_q(toe, 255.0f, static_cast<float>(i) / 100.0f) * 255.0f;
    EXPECT_NEAR(v, std::round(v), 1e-3f);
  }
}

TEST(ToneLuts, LevelsChannelThenMaster) {
  doca::Levels lv;
  lv.per_channel[0] = {0, 0.5f, 1, 0, 1};
  lv.master = {0, 1, 1, 0, 0.5f};
  doca::Adjustment adj{lv};
  ToneTables t = tone_luts_q(adj, std::nullopt);
  EXPECT_FLOAT_EQ(t[0][1024], std::min(1024.0f / 4095.0f * 2.0f, 1.0f) * 0.5f);
  EXPECT_FLOAT_EQ(t[1][4095], 0.5f);
  EXPECT_FLOAT_EQ(t[3][4095], 0.5f);  // identity channel, then the master
  ToneTables q = tone_luts_depth(adj, SampleType::U8);
  for (float v : q[1]) {
    EXPECT_NEAR(v * 255.0f, std::round(v * 255.0f), 1e-3f);
  }
}

TEST(ToneLuts, CurvesComposeChannelThroughMaster) {
  doca::Curves cv;
  cv.master = {{0, 1}, {1, 0}};
  cv.per_channel[2] = {{0, 0.5f}, {1, 0.5f}};
  doca::Adjustment adj{cv};
  ToneTables t = tone_luts_q(adj, 255.0f);
  EXPECT_FLOAT_EQ(t[0][0], 1.0f);
  EXPECT_FLOAT_EQ(t[2][0], 0.5f);
  EXPECT_EQ(float_tone_identity(adj, SampleType::F32), (Flags{false, false, false}));
  doca::Curves plain;
  EXPECT_EQ(float_tone_identity(doca::Adjustment{plain}, SampleType::F32),
            (Flags{true, true, true}));
  EXPECT_EQ(float_tone_identity(doca::Adjustment{plain}, SampleType::U8),
            (Flags{false, false, false}));
  EXPECT_TRUE(float_tone_extrapolates(adj, SampleType::F32, ostrel::color::ColorMode::Rgb));
  EXPECT_FALSE(float_tone_extrapolates(adj, SampleType::F32, ostrel::color::ColorMode::Lab));
}

TEST(Lookup, ClampedAndExtended) {
  Table id = identity_table();
  EXPECT_EQ(lut(id, -3.0f), 0.0f);
  EXPECT_EQ(lut(id, 7.0f), 1.0f);
  EXPECT_NEAR(lut_extended(id, -0.5f), -0.5f, 1e-5f);
  EXPECT_NEAR(lut_extended(id, 1.5f), 1.5f, 1e-5f);
  Table two = {0.0f, 0.5f};
  EXPECT_FLOAT_EQ(lut(two, 0.5f), 0.25f);
  EXPECT_FLOAT_EQ(lut_extended(two, 2.0f), 1.0f);
}

TEST(ModernBrightnessContrast, CurvesAndTable) {
  EXPECT_EQ(modern_lut(0, 0), identity_table());
  Table c = modern_lut(0, 50);
  EXPECT_EQ(c[0], 0.0f);
  EXPECT_EQ(c[4095], 1.0f);
  EXPECT_FLOAT_EQ(modern_contrast(0.5f, 50), 0.5f);
  EXPECT_LT(c[1000], 1000.0f / 4095.0f);  // an S: darker below the middle
  for (float b : {30.0f, 100.0f, 150.0f}) {
    Brightness up = Brightness::of(b);
    for (float v : {0.1f, 0.4f, 0.7f, 0.95f}) {
      EXPECT_NEAR(up.raised(modern_brightness(v, -b)), v, 1e-6f) << b << " " << v;
    }
    Table down = modern_lut(-b, 0);
    for (std::size_t i = 200; i < TABLE_SIZE; i += 400) {
      EXPECT_NEAR(up.raised(down[i]), static_cast<float>(i) / 4095.0f, 1e-4f) << b << " " << i;
    }
  }
  EXPECT_EQ(modern_brightness(0.3f, 0.0f), 0.3f);
  EXPECT_EQ(modern_brightness(0.3f, NAN), 0.3f);
  EXPECT_EQ(modern_brightness(1.0f, -40.0f), 1.0f);
}

TEST(Posterize, EightBitGrid) {
  EXPECT_EQ(posterize(2, 0.49f), 0.0f);
  EXPECT_EQ(posterize(2, 0.51f), 1.0f);
  EXPECT_EQ(posterize(0, 0.51f), 1.0f);  // fewer than 2 levels act as 2
  EXPECT_FLOAT_EQ(posterize(4, 0.5f), 170.0f / 255.0f);
  EXPECT_EQ(posterize(4, NAN), 0.0f);
  for (float v : {0.1f, 0.33f, 0.5f, 0.77f}) {
    float p = posterize_in(5, SampleType::U16, v) * 255.0f;
    EXPECT_NEAR(p, std::round(p), 1e-3f);
  }
  EXPECT_EQ(posterize_in(3, SampleType::U8, 0.7f), posterize(3, 0.7f));
}

TEST(ToneInSpace, UnchangedInksReturnThePixelBitForBit) {
  // Two-entry identity tables look values up exactly, so no Lab value changes.
  Table exact = {0.0f, 1.0f};
  ToneTables id{exact, exact, exact, exact};
  Rgb px{0.123f, 0.456f, 0.789f};
  // Inks pass through 1 - (1 - ink), which may move an ink by one unit in the last place: the
  // pixel then comes back through the profile within rounding.
  Rgb cmyk = tone_in_space(ToneSpace::Cmyk, id, px);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(cmyk[i], px[i], 1e-6f);
  }
  EXPECT_EQ(tone_in_space(ToneSpace::Lab, id, px), px);
  EXPECT_EQ(tone_in_space(ToneSpace::Rgb, id, px), px);
}

}  // namespace
