// Colour modes, sample types and pixel formats: sizes, text forms, JSON forms and their errors.
#include <gtest/gtest.h>

#include <string>

#include "base/json/codec.hpp"
#include "base/json/writer.hpp"
#include "color/format.hpp"
#include "format/finite.hpp"

namespace {

using ostrel::color::ColorMode;
using ostrel::color::PixelFormat;
using ostrel::color::SampleType;
namespace json = ostrel::base::json;

TEST(PixelFormat, ChannelsAndBytes) {
  struct Case {
    PixelFormat format;
    std::size_t channels;
    std::size_t bytes;
  };
  const Case cases[] = {
      {{ColorMode::Cmyk, SampleType::U16, true}, 5, 10},
      {{ColorMode::Lab, SampleType::F32, false}, 3, 12},
      {{ColorMode::Bitmap, SampleType::U8, false}, 1, 1},
      {{ColorMode::Indexed, SampleType::U8, true}, 4, 4},
      {{ColorMode::Duotone, SampleType::U16, true}, 2, 4},
      {{ColorMode::Multichannel, SampleType::U8, false}, 3, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(to_string(c.format));
    EXPECT_EQ(c.format.channels(), c.channels);
    EXPECT_EQ(c.format.bytes_per_pixel(), c.bytes);
  }
  PixelFormat wide = PixelFormat{ColorMode::Rgb, SampleType::U8, true}.with_sample(SampleType::F32);
  EXPECT_EQ(wide, (PixelFormat{ColorMode::Rgb, SampleType::F32, true}));
  EXPECT_EQ(wide.bytes_per_pixel(), 16u);
  EXPECT_NE(wide, (PixelFormat{ColorMode::Rgb, SampleType::F32, false}));
  EXPECT_EQ(bits(SampleType::U16), 16u);
}

TEST(PixelFormat, TextForms) {
  EXPECT_EQ(to_string(ColorMode::Multichannel), "Multichannel");
  EXPECT_EQ(to_string(SampleType::U16), "U16");
  EXPECT_EQ(to_string(PixelFormat{ColorMode::Rgb, SampleType::U8, true}),
            "PixelFormat { mode: Rgb, sample: U8, alpha: true }");
  EXPECT_EQ(to_string(PixelFormat{ColorMode::Cmyk, SampleType::U16, false}),
            "PixelFormat { mode: Cmyk, sample: U16, alpha: false }");
}

TEST(PixelFormat, WritesVariantNamesAndDeclaredKeys) {
  PixelFormat f{ColorMode::Rgb, SampleType::U8, true};
  EXPECT_EQ(json::to_text(f).value(), R"({"mode":"Rgb","sample":"U8","alpha":true})");
  EXPECT_EQ(json::to_text(ColorMode::Duotone).value(), R"("Duotone")");
  EXPECT_EQ(json::to_text(SampleType::F32).value(), R"("F32")");
  EXPECT_EQ(json::to_value(f).value(), json::Value::parse(R"({"alpha":true,"mode":"Rgb",
                                                              "sample":"U8"})"));
  for (std::uint8_t m = 0; m < 8; ++m) {
    for (std::uint8_t s = 0; s < 3; ++s) {
      PixelFormat each{static_cast<ColorMode>(m), static_cast<SampleType>(s), m % 2 == 0};
      EXPECT_EQ(json::from_text<PixelFormat>(json::to_text(each).value()), each);
      EXPECT_TRUE(ostrel::format::finite::check(each));
    }
  }
}

TEST(PixelFormat, ReadsAcceptedShapes) {
  EXPECT_EQ(json::from_text<ColorMode>(R"("Rgb")"), ColorMode::Rgb);
  EXPECT_EQ(json::from_text<ColorMode>(R"({"Rgb":null})"), ColorMode::Rgb);
  EXPECT_EQ(json::from_text<SampleType>(R"("U16")"), SampleType::U16);
  EXPECT_EQ(json::from_text<PixelFormat>(R"(["Lab","F32",false])"),
            (PixelFormat{ColorMode::Lab, SampleType::F32, false}));
  EXPECT_EQ(json::from_text<PixelFormat>(R"({"alpha":true,"extra":[1,{}],"sample":"U16",
                                             "mode":"Cmyk"})"),
            (PixelFormat{ColorMode::Cmyk, SampleType::U16, true}));
}

TEST(PixelFormat, ReadErrors) {
  struct Case {
    const char* text;
    const char* message;
  };
  const char* modes =
      "expected one of `Bitmap`, `Grayscale`, `Indexed`, `Rgb`, `Cmyk`, `Lab`, `Multichannel`, "
      "`Duotone`";
  const Case mode_cases[] = {
      {R"("rgb")", "unknown variant `rgb`, "},
      {R"("RGB")", "unknown variant `RGB`, "},
      {R"({"rgb":null})", "unknown variant `rgb`, "},
      {"3", "invalid type: integer `3`, expected string or map"},
      {"null", "invalid type: null, expected string or map"},
      {"[]", "invalid type: sequence, expected string or map"},
      {"{}", "invalid value: map, expected map with a single key"},
      {R"({"Rgb":null,"Lab":null})", "invalid value: map, expected map with a single key"},
      {R"({"Rgb":1})", "invalid type: integer `1`, expected unit"},
  };
  for (const auto& c : mode_cases) {
    SCOPED_TRACE(c.text);
    auto r = json::from_text<ColorMode>(c.text);
    ASSERT_FALSE(r);
    std::string expected = c.message;
    if (expected.starts_with("unknown")) {
      expected += modes;
    }
    EXPECT_EQ(r.error().message, expected);
  }
  EXPECT_EQ(json::from_text<SampleType>(R"("u8")").error().message,
            "unknown variant `u8`, expected one of `U8`, `U16`, `F32`");

  const Case format_cases[] = {
      {R"("Rgb")", "invalid type: string \"Rgb\", expected struct PixelFormat"},
      {R"(["Rgb","U8"])", "invalid length 2, expected struct PixelFormat with 3 elements"},
      {R"(["Rgb","U8",true,1])", "invalid length 4, expected fewer elements in array"},
      {R"({"mode":"Rgb","sample":"U8"})", "missing field `alpha`"},
      {R"({"alpha":true})", "missing field `mode`"},
      {R"({"mode":"Rgb","sample":"U8","alpha":true,"mode":"Lab"})", "duplicate field `mode`"},
      {R"({"mode":"Rgb","sample":"U8","alpha":1})",
       "invalid type: integer `1`, expected a boolean"},
      {R"({"mode":"Rgb","sample":"U32","alpha":true})",
       "unknown variant `U32`, expected one of `U8`, `U16`, `F32`"},
  };
  for (const auto& c : format_cases) {
    SCOPED_TRACE(c.text);
    auto r = json::from_text<PixelFormat>(c.text);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, c.message);
  }
}

}  // namespace
