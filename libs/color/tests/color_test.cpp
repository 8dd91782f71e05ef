// Colour values: constructors, equality, conversions between modes, display bytes, debug text and
// the JSON forms of colours, gradient stops and (colour, number) pairs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "base/json/codec.hpp"
#include "base/json/writer.hpp"
#include "color/cmyk.hpp"
#include "color/color.hpp"
#include "format/finite.hpp"

namespace {

using ostrel::color::Color;
using ostrel::color::ColorMode;
using ostrel::color::GradientStops;
namespace json = ostrel::base::json;
namespace convert = ostrel::color::convert;

const float NAN_F = std::numeric_limits<float>::quiet_NaN();

TEST(Color, ConstructorsAndEquality) {
  Color orange = Color::rgb(1.0f, 0.5f, 0.0f);
  EXPECT_EQ(orange.mode, ColorMode::Rgb);
  EXPECT_EQ(orange.c, (std::array<float, 4>{1.0f, 0.5f, 0.0f, 0.0f}));
  EXPECT_EQ(orange.alpha, 1.0f);
  EXPECT_EQ(orange, Color::rgba(1.0f, 0.5f, 0.0f, 1.0f));
  EXPECT_EQ(Color::gray(0.25f), (Color{ColorMode::Grayscale, {0.25f, 0, 0, 0}, 1.0f}));

  Color indexed = orange;
  indexed.mode = ColorMode::Indexed;
  EXPECT_NE(orange, indexed);
  EXPECT_EQ(Color::rgb(0.0f, 0.0f, 0.0f), Color::rgb(-0.0f, 0.0f, 0.0f));
  Color nan = Color::rgba(0.0f, 0.0f, 0.0f, NAN_F);
  EXPECT_NE(nan, nan);
}

TEST(Color, ToRgba8ClampsAndRounds) {
  Color c{ColorMode::Rgb, {0.5f, 1.2f, -0.1f, 0.0f}, NAN_F};
  EXPECT_EQ(c.to_rgba8(), (std::array<std::uint8_t, 4>{128, 255, 0, 0}));
  EXPECT_EQ(Color::gray(1.0f / 255.0f).to_rgba8(), (std::array<std::uint8_t, 4>{1, 1, 1, 255}));
}

TEST(Color, InModeBetweenRgbLikeAndGrey) {
  Color red = Color::rgb(1.0f, 0.0f, 0.0f);
  EXPECT_EQ(red.in_mode(ColorMode::Indexed), red);  // unchanged, still tagged Rgb
  EXPECT_EQ(Color::gray(0.5f).in_mode(ColorMode::Multichannel),
            (Color{ColorMode::Rgb, {0.5f, 0.5f, 0.5f, 0.0f}, 1.0f}));
  EXPECT_EQ(red.in_mode(ColorMode::Grayscale), Color::gray(0.299f));
  Color mid = Color::rgba(0.5f, 0.5f, 0.5f, 0.25f).in_mode(ColorMode::Bitmap);
  EXPECT_EQ(mid.mode, ColorMode::Bitmap);
  EXPECT_FLOAT_EQ(mid.c[0], 0.5f);  // not thresholded
  EXPECT_EQ(mid.alpha, 0.25f);
  for (float v : {1.0f, 0.5f, 0.2f}) {
    Color back = Color::gray(v).in_mode(ColorMode::Rgb).in_mode(ColorMode::Grayscale);
    EXPECT_FLOAT_EQ(back.c[0], v);
  }
  Color duo{ColorMode::Duotone, {0.3f, 0, 0, 0}, 1.0f};
  EXPECT_EQ(duo.to_rgb(), (convert::Rgb{0.3f, 0.3f, 0.3f}));
}

TEST(Color, InModeLab) {
  Color white = Color::rgb(1.0f, 1.0f, 1.0f).in_mode(ColorMode::Lab);
  EXPECT_EQ(white.mode, ColorMode::Lab);
  EXPECT_NEAR(white.c[0], 1.0f, 1e-5f);
  EXPECT_NEAR(white.c[1], 128.0f / 255.0f, 1e-5f);
  EXPECT_NEAR(white.c[2], 128.0f / 255.0f, 1e-5f);
  EXPECT_EQ(white.c[3], 0.0f);

  Color mid_lab{ColorMode::Lab, {0.5f, 128.0f / 255.0f, 128.0f / 255.0f, 0.0f}, 1.0f};
  for (float v : mid_lab.to_rgb()) {
    EXPECT_NEAR(v, 0.466f, 1e-3f);
  }
  Color teal = Color::rgb(0.1f, 0.6f, 0.55f);
  Color back = teal.in_mode(ColorMode::Lab).in_mode(ColorMode::Rgb);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(back.c[i], teal.c[i], 2e-4f);
  }
}

// Without a profile of its own, CMYK goes through the default transforms of the built-in profiles.
TEST(Color, InModeCmykWithoutAnActiveSpace) {
  ASSERT_NE(convert::cmyk_to_srgb_transform(), nullptr);
  Color red = Color::rgba(1.0f, 0.0f, 0.0f, 0.5f).in_mode(ColorMode::Cmyk);
  convert::Cmyk inks = convert::rgb_to_cmyk({1.0f, 0.0f, 0.0f});
  EXPECT_EQ(red, (Color{ColorMode::Cmyk, {inks[0], inks[1], inks[2], inks[3]}, 0.5f}));
  Color ink{ColorMode::Cmyk, {0.0f, 0.5f, 1.0f, 0.5f}, 1.0f};
  convert::Rgb rgb = convert::cmyk_to_rgb({0.0f, 0.5f, 1.0f, 0.5f});
  EXPECT_EQ(ink.to_rgb(), rgb);
  EXPECT_EQ(ink.in_mode(ColorMode::Grayscale).c[0], convert::rgb_to_gray(rgb));
}

TEST(Color, DebugText) {
  EXPECT_EQ(to_string(Color::rgb(1.0f, 0.5f, 0.0f)),
            "Color { mode: Rgb, c: [1.0, 0.5, 0.0, 0.0], alpha: 1.0 }");
  EXPECT_EQ(to_string(Color{ColorMode::Lab, {0.1f, NAN_F, -INFINITY, 0}, 0.25f}),
            "Color { mode: Lab, c: [0.1, NaN, -inf, 0.0], alpha: 0.25 }");
}

TEST(Color, JsonForms) {
  Color c{ColorMode::Cmyk, {0.1f, 0.0f, 1.0f, 0.25f}, 0.5f};
  EXPECT_EQ(json::to_text(c).value(), R"({"mode":"Cmyk","c":[0.1,0.0,1.0,0.25],"alpha":0.5})");
  // The in-memory value widens exactly to double.
  EXPECT_EQ(json::to_value(c).value()["c"][0].get<double>(), static_cast<double>(0.1f));
  EXPECT_EQ(json::from_text<Color>(json::to_text(c).value()), c);
  EXPECT_EQ(json::from_value<Color>(json::to_value(c).value()), c);
  EXPECT_EQ(json::from_text<Color>(R"({"alpha":1,"extra":true,"c":[1,0,0,0],"mode":"Rgb"})"),
            Color::rgb(1.0f, 0.0f, 0.0f));
  EXPECT_EQ(json::from_text<Color>(R"(["Grayscale",[0.5,0,0,0],1])"), Color::gray(0.5f));

  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {R"({"mode":"Rgb","c":[1,0,0,0]})", "missing field `alpha`"},
      {R"(["Rgb",[1,0,0,0]])", "invalid length 2, expected struct Color with 3 elements"},
      {R"(["Rgb",[1,0,0,0],1,2])", "invalid length 4, expected fewer elements in array"},
      {R"("red")", "invalid type: string \"red\", expected struct Color"},
      {R"({"mode":"Rgb","c":[1,0,0],"alpha":1})",
       "invalid length 3, expected an array of length 4"},
      {R"({"mode":"Rgb","c":[1,0,0,null],"alpha":1})", "invalid type: null, expected f32"},
      {R"({"mode":"Rgb","c":[1,0,0,0],"alpha":1,"alpha":1})", "duplicate field `alpha`"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    auto r = json::from_text<Color>(k.text);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, k.message);
  }
}

TEST(Color, NonFiniteComponentsDoNotSurviveSaving) {
  Color c = Color::rgba(0.0f, INFINITY, 0.0f, 1.0f);
  EXPECT_EQ(json::to_text(c).value(), R"({"mode":"Rgb","c":[0.0,null,0.0,0.0],"alpha":1.0})");
  EXPECT_FALSE(json::from_text<Color>(json::to_text(c).value()));
  auto check = ostrel::format::finite::check(c);
  ASSERT_FALSE(check);
  EXPECT_EQ(check.error().text, "c[1]");
  Color nan_alpha = Color::rgba(0.0f, 0.0f, 0.0f, NAN_F);
  EXPECT_EQ(ostrel::format::finite::check(nan_alpha).error().text, "alpha");
  EXPECT_TRUE(ostrel::format::finite::check(Color::gray(0.5f)));
}

struct Ink {
  std::optional<std::pair<Color, float>> spot;
};
constexpr auto json_schema(std::type_identity<Ink>) {
  return json::record<Ink>("Ink", json::field("spot", &Ink::spot));
}

TEST(Color, ContainersOfColours) {
  GradientStops stops = {{0.0f, Color::rgb(0, 0, 0)}, {0.5f, Color::gray(1.0f)}};
  std::string text = json::to_text(stops).value();
  EXPECT_EQ(text, R"([[0.0,{"mode":"Rgb","c":[0.0,0.0,0.0,0.0],"alpha":1.0}],)"
                  R"([0.5,{"mode":"Grayscale","c":[1.0,0.0,0.0,0.0],"alpha":1.0}]])");
  EXPECT_EQ(json::from_text<GradientStops>(text), stops);
  EXPECT_EQ(json::from_text<GradientStops>("[]"), GradientStops{});
  EXPECT_EQ(json::from_text<GradientStops>(R"([[0.5]])").error().message,
            "invalid length 1, expected a tuple of size 2");

  Ink ink{std::pair{Color::rgb(1, 0, 1), 0.75f}};
  EXPECT_EQ(json::to_text(ink).value(),
            R"({"spot":[{"mode":"Rgb","c":[1.0,0.0,1.0,0.0],"alpha":1.0},0.75]})");
  EXPECT_EQ(json::from_text<Ink>(json::to_text(ink).value())->spot, ink.spot);
  EXPECT_EQ(json::from_text<Ink>(R"({"spot":null})")->spot, std::nullopt);
  EXPECT_EQ(json::from_text<Ink>(R"({})")->spot, std::nullopt);
  EXPECT_EQ(json::to_text(Ink{}).value(), R"({"spot":null})");
}

}  // namespace
