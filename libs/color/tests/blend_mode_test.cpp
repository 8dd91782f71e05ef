// The blend mode catalogue: labels, PSD keys, the layer list, separability and the JSON form.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/json/codec.hpp"
#include "base/json/writer.hpp"
#include "color/blend_mode.hpp"

namespace {

using namespace ostrel::color::blend;
namespace json = ostrel::base::json;

TEST(BlendModeCatalogue, PsdKeys) {
  EXPECT_EQ(from_psd_key(psd_key_of("norm")), BlendMode::Normal);
  EXPECT_EQ(from_psd_key(psd_key_of("pass")), BlendMode::PassThrough);
  EXPECT_EQ(from_psd_key(psd_key_of("mul ")), BlendMode::Multiply);
  EXPECT_EQ(from_psd_key(psd_key_of("Norm")), std::nullopt);
  EXPECT_EQ(from_psd_key(psd_key_of("mul_")), std::nullopt);
  EXPECT_EQ(from_psd_key(PsdKey{'m', 'u', 'l', 0}), std::nullopt);

  EXPECT_EQ(psd_key(BlendMode::Xor), psd_key_of("norm"));
  EXPECT_FALSE(has_psd_equivalent(BlendMode::Xor));
  EXPECT_TRUE(has_psd_equivalent(BlendMode::PassThrough));
  EXPECT_EQ(psd_key(BlendMode::ColorDodge), psd_key_of("div "));
  for (std::uint8_t i = 0; i < BLEND_MODE_COUNT; ++i) {
    auto mode = static_cast<BlendMode>(i);
    SCOPED_TRACE(std::string(to_string(mode)));
    EXPECT_EQ(has_psd_equivalent(mode), i <= 27);
    EXPECT_EQ(from_psd_key(psd_key(mode)), i <= 27 ? mode : BlendMode::Normal);
  }
}

TEST(BlendModeCatalogue, LabelsAndLayerList) {
  EXPECT_EQ(label(BlendMode::LinearDodge), "Linear Dodge (Add)");
  EXPECT_EQ(label(BlendMode::Xor), "XOR");
  EXPECT_EQ(label(BlendMode::PaintNetColorBurn), "Color Burn (Paint.NET)");
  EXPECT_EQ(to_string(BlendMode::Xor), "Xor");

  auto modes = layer_modes();
  ASSERT_EQ(modes.size(), 33u);
  EXPECT_EQ(modes.front(), BlendMode::Normal);
  EXPECT_EQ(modes[26], BlendMode::Luminosity);
  EXPECT_EQ(modes.back(), BlendMode::PaintNetColorDodge);
  for (BlendMode m : modes) {
    EXPECT_NE(m, BlendMode::PassThrough);
  }

  EXPECT_TRUE(is_separable(BlendMode::PassThrough));
  EXPECT_TRUE(is_separable(BlendMode::Dissolve));
  int whole_colour = 0;
  for (std::uint8_t i = 0; i < BLEND_MODE_COUNT; ++i) {
    whole_colour += is_separable(static_cast<BlendMode>(i)) ? 0 : 1;
  }
  EXPECT_EQ(whole_colour, 6);
  EXPECT_FALSE(is_separable(BlendMode::Hue));
  EXPECT_FALSE(is_separable(BlendMode::DarkerColor));
}

TEST(BlendModeCatalogue, JsonForm) {
  EXPECT_EQ(json::to_text(BlendMode::PaintNetColorDodge).value(), R"("PaintNetColorDodge")");
  EXPECT_EQ(json::to_value(BlendMode::LinearDodge).value(), json::Value("LinearDodge"));
  for (std::uint8_t i = 0; i < BLEND_MODE_COUNT; ++i) {
    auto mode = static_cast<BlendMode>(i);
    EXPECT_EQ(json::from_text<BlendMode>(json::to_text(mode).value()), mode);
  }
  EXPECT_EQ(json::from_text<BlendMode>(R"({"Normal":null})"), BlendMode::Normal);
  EXPECT_EQ(json::from_text<std::optional<BlendMode>>("null").value(), std::nullopt);
  EXPECT_EQ(json::to_text(std::optional<BlendMode>{}).value(), "null");

  auto lower = json::from_text<BlendMode>(R"("paintnetcolordodge")");
  ASSERT_FALSE(lower);
  EXPECT_TRUE(lower.error().message.starts_with(
      "unknown variant `paintnetcolordodge`, expected one of `PassThrough`, `Normal`, "));
  EXPECT_TRUE(lower.error().message.ends_with("`PaintNetColorBurn`, `PaintNetColorDodge`"));
  EXPECT_EQ(json::from_text<BlendMode>("{}").error().message,
            "invalid value: map, expected map with a single key");
  EXPECT_EQ(json::from_text<BlendMode>(R"({"Normal":null,"Screen":null})").error().message,
            "invalid value: map, expected map with a single key");
  EXPECT_EQ(json::from_text<BlendMode>("null").error().message,
            "invalid type: null, expected string or map");
}

}  // namespace
