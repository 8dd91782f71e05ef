// Channel-space kernels: legacy brightness/contrast, stored-value operations and the routing
// predicates.
#include <gtest/gtest.h>

#include <vector>

#include "compose/adjust/channels.hpp"

namespace {

using namespace ostrel::compose::adjust;
using namespace ostrel::compose::adjust::channels;
namespace da = ostrel::doc::adjust;
using ostrel::color::ColorMode;
using ostrel::color::SampleType;

TEST(LegacyBrightnessContrast, Parameters) {
  LegacyBc up = legacy_brightness_contrast(51, 100);  // contrast 100 acts as 99
  EXPECT_NEAR(up.gain, 100.0f, 1e-3f);
  EXPECT_FLOAT_EQ(up.pre, 0.2f);
  EXPECT_EQ(up.post, 0.0f);
  LegacyBc flat = legacy_brightness_contrast(51, -100);
  EXPECT_EQ(flat.gain, 0.0f);
  EXPECT_FLOAT_EQ(legacy_brightness_contrast_at(flat, 0.9f), 128.0f / 255.0f + 0.2f);
  LegacyBc hdr = legacy_brightness_contrast_hdr(0, 0);
  EXPECT_EQ(legacy_brightness_contrast_hdr_at(hdr, 2.5f), 2.5f);
  auto ink = ink_brightness_contrast_lut(true, 0, 0);
  EXPECT_NEAR(ink[2048], 2048.0f / 4095.0f, 1e-6f);
  EXPECT_EQ(ink_brightness_contrast_lut(false, 30, 10), tone::modern_lut(30, 10));
}

TEST(StoredChannels, InvertPosterizeThreshold) {
  da::Adjustment invert{da::Invert{}};
  std::vector<float> lab16{0.25f, 0.6f, 0.1f};
  stored_channels(invert, ColorMode::Lab, SampleType::U16, lab16);
  EXPECT_FLOAT_EQ(lab16[0], 0.75f);
  EXPECT_FLOAT_EQ(lab16[1], 256.0f / 255.0f - 0.6f);
  stored_channels(invert, ColorMode::Lab, SampleType::U16, lab16);
  EXPECT_NEAR(lab16[1], 0.6f, 1e-6f);
  std::vector<float> lab8{0.25f, 0.6f, 0.1f};
  stored_channels(invert, ColorMode::Lab, SampleType::U8, lab8);
  EXPECT_FLOAT_EQ(lab8[1], 0.4f);

  // CMYK posterizes the light value 1 - ink.
  std::vector<float> inks{0.3f, 0.0f, 1.0f, 0.51f};
  stored_channels(da::Adjustment{da::Posterize{2}}, ColorMode::Cmyk, SampleType::U8, inks);
  EXPECT_EQ(inks, (std::vector<float>{0.0f, 0.0f, 1.0f, 1.0f}));

  std::vector<float> lab{0.7f, 0.2f, 0.9f};
  stored_channels(da::Adjustment{da::Threshold{0.5f}}, ColorMode::Lab, SampleType::U8, lab);
  EXPECT_EQ(lab, (std::vector<float>{1.0f, 128.0f / 255.0f, 128.0f / 255.0f}));

  std::vector<float> dark{0.9f, 0.9f, 0.9f, 0.2f};
  stored_channels(da::Adjustment{da::Threshold{0.5f}}, ColorMode::Cmyk, SampleType::U8, dark);
  EXPECT_EQ(dark, (std::vector<float>{0, 0, 0, 1}));
  std::vector<float> light{0.1f, 0.0f, 0.0f, 0.0f};
  stored_channels(da::Adjustment{da::Threshold{0.5f}}, ColorMode::Cmyk, SampleType::U8, light);
  EXPECT_EQ(light, (std::vector<float>{0, 0, 0, 0}));
}

TEST(LabStoredOp, KindsWithALabForm) {
  da::Curves rgb_curves;
  EXPECT_FALSE(lab_stored_op(da::Adjustment{rgb_curves}, SampleType::U8));
  EXPECT_FALSE(lab_stored_op(da::Adjustment{da::Exposure{}}, SampleType::U8));
  EXPECT_FALSE(lab_stored_op(da::Adjustment{da::Vibrance{}}, SampleType::U8));
  auto th = lab_stored_op(da::Adjustment{da::Threshold{0.5f}}, SampleType::U8);
  ASSERT_TRUE(th);
  Lab3 v{0.4f, 0.9f, 0.1f};
  (*th)(v);
  EXPECT_EQ(v, (Lab3{0.0f, 128.0f / 255.0f, 128.0f / 255.0f}));

  da::Levels lab_levels;
  lab_levels.space = tone::ToneSpace::Lab;
  lab_levels.per_channel[0] = {0, 0.5f, 1, 0, 1};
  auto lv = lab_stored_op(da::Adjustment{lab_levels}, std::nullopt);
  ASSERT_TRUE(lv);
  Lab3 w{0.25f, 0.5f, 0.5f};
  (*lv)(w);
  EXPECT_NEAR(w[0], 0.5f, 1e-6f);
  EXPECT_NEAR(w[1], 0.5f, 1e-6f);

  auto bc = lab_stored_op(da::Adjustment{da::BrightnessContrast{0, 0, true}}, SampleType::U8);
  ASSERT_TRUE(bc);
  Lab3 x{0.3f, 0.5f, 0.5f};
  (*bc)(x);
  EXPECT_FLOAT_EQ(x[0], 0.3f);
}

TEST(ChannelPredicates, Routing) {
  da::HueSaturation plain;
  da::HueSaturation colorize;
  colorize.colorize = true;
  EXPECT_TRUE(cmy_adjustment(da::Adjustment{plain}));
  EXPECT_FALSE(cmy_adjustment(da::Adjustment{colorize}));
  EXPECT_FALSE(cmyk_channel_adjustment(da::Adjustment{colorize}));
  EXPECT_TRUE(cmyk_channel_adjustment(da::Adjustment{da::Threshold{}}));
  EXPECT_TRUE(lab_channel_adjustment(da::Adjustment{da::GradientMap{}}));
  EXPECT_FALSE(lab_channel_adjustment(da::Adjustment{da::ColorBalance{}}));
  EXPECT_TRUE(stored_channel_adjustment(da::Adjustment{da::Posterize{}}));
  // 16-bit: 0.5 quantises below the level 128 / 255, 0.51 above it.
  EXPECT_FALSE(threshold_white({0.5f, 0.5f, 0.5f}, SampleType::U16, 0.5f));
  EXPECT_TRUE(threshold_white({0.51f, 0.51f, 0.51f}, SampleType::U16, 0.5f));
  EXPECT_EQ(ink_luma(std::vector<float>{0.5f, 0.0f, 1.0f, 0.5f}), (Rgb{0.25f, 0.5f, 0.0f}));
}

}  // namespace
