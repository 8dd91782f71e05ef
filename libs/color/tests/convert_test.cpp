// HSB, Lab and grey formulas against hand-computed values and the round trips they promise.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "color/convert.hpp"

namespace {

using namespace ostrel::color::convert;

void expect_near3(const std::array<float, 3>& got, const std::array<float, 3>& want, float tol) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(got[i], want[i], tol) << "component " << i;
  }
}

TEST(Convert, HsbToRgbWrapsHue) {
  struct Case {
    Vec3 hsb;
    Rgb rgb;
  };
  const Case cases[] = {
      {{480.0f, 1.0f, 1.0f}, {0.0f, 1.0f, 0.0f}},   {{-120.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 1.0f}},
      {{-1e-6f, 1.0f, 1.0f}, {1.0f, 0.0f, 0.0f}},  // wraps to 360, the last sector
      {{30.0f, 1.0f, 1.0f}, {1.0f, 0.5f, 0.0f}},    {{300.0f, 0.5f, 0.8f}, {0.8f, 0.4f, 0.8f}},
      {{0.0f, 0.0f, 0.25f}, {0.25f, 0.25f, 0.25f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hsb[0]);
    expect_near3(hsb_to_rgb(c.hsb), c.rgb, 1e-6f);
  }
  Rgb nan_hue = hsb_to_rgb({std::numeric_limits<float>::quiet_NaN(), 1.0f, 1.0f});
  EXPECT_EQ(nan_hue[2], 0.0f);  // a NaN sector is sector 0
}

TEST(Convert, RgbToHsb) {
  expect_near3(rgb_to_hsb({1.0f, 1.0f, 1.0f}), {0.0f, 0.0f, 1.0f}, 0.0f);
  expect_near3(rgb_to_hsb({0.0f, 0.0f, 0.0f}), {0.0f, 0.0f, 0.0f}, 0.0f);
  expect_near3(rgb_to_hsb({1.0f, 0.0f, 1.0f}), {300.0f, 1.0f, 1.0f}, 0.0f);  // red branch
  expect_near3(rgb_to_hsb({0.2f, 0.8f, 0.4f}), {140.0f, 0.75f, 0.8f}, 1e-4f);
  expect_near3(rgb_to_hsb({0.1f, 0.2f, 0.6f}), {228.0f, 0.8333333f, 0.6f}, 1e-4f);
  // A NaN component is ignored by the maximum and minimum.
  Vec3 with_nan = rgb_to_hsb({std::numeric_limits<float>::quiet_NaN(), 0.5f, 0.25f});
  EXPECT_EQ(with_nan[2], 0.5f);
  EXPECT_EQ(with_nan[1], 0.5f);
}

TEST(Convert, HsbRoundTrip) {
  for (Rgb rgb : {Rgb{0.9f, 0.3f, 0.1f}, Rgb{0.1f, 0.7f, 0.2f}, Rgb{0.3f, 0.3f, 0.95f}}) {
    expect_near3(hsb_to_rgb(rgb_to_hsb(rgb)), rgb, 1e-6f);
  }
}

TEST(Convert, GreyIsWeightedLeftToRight) {
  EXPECT_EQ(rgb_to_gray({1.0f, 0.0f, 0.0f}), 0.299f);
  EXPECT_EQ(rgb_to_gray({0.5f, 0.5f, 0.5f}), (0.299f * 0.5f + 0.587f * 0.5f) + 0.114f * 0.5f);
  EXPECT_EQ(rgb_to_gray({2.0f, -1.0f, 0.0f}), 0.299f * 2.0f - 0.587f);  // unclamped
}

TEST(Convert, LabKnownValues) {
  expect_near3(srgb_to_lab({1.0f, 0.0f, 0.0f}), {54.29f, 80.81f, 69.89f}, 0.01f);
  Vec3 white = srgb_to_lab({1.0f, 1.0f, 1.0f});
  expect_near3(white, {100.0f, 0.0f, 0.0f}, 2e-3f);
  expect_near3(srgb_to_lab({0.0f, 0.0f, 0.0f}), {0.0f, 0.0f, 0.0f}, 1e-5f);
  expect_near3(lab_to_srgb({50.0f, 0.0f, 0.0f}), {0.466f, 0.466f, 0.466f}, 1e-3f);
  // Outside the sRGB gamut the linear values are clamped before encoding; an encoded 1 comes out
  // as 1.055 - 0.055 in f32.
  const float one = 1.055f * 1.0f - 0.055f;
  EXPECT_EQ(lab_to_srgb({90.0f, -120.0f, 120.0f}), (Rgb{0.0f, one, 0.0f}));
  EXPECT_EQ(lab_to_srgb({50.0f, 127.0f, 127.0f}), (Rgb{one, 0.0f, 0.0f}));
}

TEST(Convert, LabRoundTrip) {
  for (Rgb rgb : {Rgb{0.2f, 0.4f, 0.6f}, Rgb{0.9f, 0.1f, 0.5f}, Rgb{0.02f, 0.03f, 0.01f},
                  Rgb{0.5f, 0.5f, 0.5f}}) {
    expect_near3(lab_to_srgb(srgb_to_lab(rgb)), rgb, 2e-4f);
  }
}

TEST(Convert, BuildingBlocks) {
  EXPECT_EQ(srgb_to_linear(0.04045f), 0.04045f / 12.92f);
  EXPECT_NEAR(srgb_to_linear(0.5f), 0.214041f, 1e-6f);
  EXPECT_EQ(srgb_to_linear(-0.5f), -0.5f / 12.92f);  // not clamped
  Mat3 m = {{{1.0f, 2.0f, 3.0f}, {0.0f, 1.0f, 0.0f}, {-1.0f, 0.0f, 0.5f}}};
  EXPECT_EQ(mat3_mul(m, {1.0f, 2.0f, 4.0f}), (Vec3{17.0f, 2.0f, 1.0f}));
}

}  // namespace
