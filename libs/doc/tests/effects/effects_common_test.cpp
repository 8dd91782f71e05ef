// The shared switch, blend mode and opacity block of effects, and the diagnostic text of records.
#include <gtest/gtest.h>

#include "doc/effects/debug_text.hpp"
#include "effects_fixtures.hpp"

using namespace effects_fixtures;

namespace {

TEST(FxCommon, MakeAndSavedForm) {
  const auto common = fx::FxCommon::make(BlendMode::Multiply, 0.75f);
  EXPECT_TRUE(common.enabled);
  EXPECT_EQ(json::to_text(common).value(), R"({"enabled":true,"blend":"Multiply","opacity":0.75})");
  EXPECT_EQ(json::to_value(common).value().dump(),
            R"({"blend":"Multiply","enabled":true,"opacity":0.75})");
  EXPECT_EQ(round_trip(common), common);
}

TEST(FxCommon, Reading) {
  struct Good {
    std::string_view text;
    fx::FxCommon common;
  };
  const Good good[] = {
      {R"({"enabled":true,"blend":"Multiply","opacity":1})", {true, BlendMode::Multiply, 1.0f}},
      {R"({"opacity":0.5,"fill":{"x":[1]},"blend":"Screen","enabled":false})",
       {false, BlendMode::Screen, 0.5f}},
      {R"([false,"Normal",0.5])", {false, BlendMode::Normal, 0.5f}},
      {R"([true,"Normal",1])", {true, BlendMode::Normal, 1.0f}},
  };
  for (const auto& c : good) {
    EXPECT_EQ(json::from_text<fx::FxCommon>(c.text).value(), c.common) << c.text;
  }
  struct Bad {
    std::string_view text;
    std::string_view message;
  };
  const Bad bad[] = {
      {R"({"enabled":true,"blend":"Multiply","opacity":"1"})",
       "invalid type: string \"1\", expected f32"},
      {R"({"enabled":true})", "missing field `blend`"},
      {R"({"enabled":true,"blend":"Normal"})", "missing field `opacity`"},
      {R"({"enabled":true,"enabled":false,"blend":"Normal","opacity":1})",
       "duplicate field `enabled`"},
      {R"({"enabled":1,"blend":"Normal","opacity":1})",
       "invalid type: integer `1`, expected a boolean"},
      {R"([true,"Normal"])", "invalid length 2, expected struct FxCommon with 3 elements"},
      {R"([true,"Normal",1,2])", "invalid length 4, expected fewer elements in array"},
      {R"("Normal")", "invalid type: string \"Normal\", expected struct FxCommon"},
      {R"({"enabled":true,"blend":"normal","opacity":1})", ""},  // the blend reader's own error
  };
  for (const auto& c : bad) {
    auto message = read_error<fx::FxCommon>(c.text);
    if (c.message.empty()) {
      EXPECT_TRUE(message.starts_with("unknown variant `normal`, expected one of `PassThrough`"))
          << message;
    } else {
      EXPECT_EQ(message, c.message) << c.text;
    }
  }
}

TEST(DebugText, NamesRecordsFieldsAndAlternatives) {
  EXPECT_EQ(fx::debug_text(fx::FxCommon::make(BlendMode::Multiply, 0.75f)),
            "FxCommon { enabled: true, blend: Multiply, opacity: 0.75 }");
  EXPECT_EQ(fx::debug_text(fx::Contour(fx::LinearContour{})), "Linear");
  EXPECT_EQ(fx::debug_text(fx::Contour(fx::CustomContour{"A", {{0.0f, 1.0f}}, {}})),
            "Custom { name: \"A\", points: [CurvePoint { input: 0.0, output: 1.0 }] }");
  EXPECT_EQ(fx::debug_text(fx::FxPaint(Color::rgb(1, 0, 0))),
            "Color(Color { mode: Rgb, c: [1.0, 0.0, 0.0, 0.0], alpha: 1.0 })");
  fx::BevelTexture texture{"Bubbles", "b-1", NAN, -1.0f, false, true, {0.0f, 2.5f}};
  EXPECT_EQ(
      fx::debug_text(texture),
      "BevelTexture { name: \"Bubbles\", id: \"b-1\", scale: NaN, depth: -1.0, invert: false, "
      "link: true, phase: [0.0, 2.5] }");
  EXPECT_EQ(fx::debug_text(fx::GlowTechnique::Precise), "Precise");
  auto b = bevel();
  EXPECT_TRUE(fx::debug_text(b).ends_with("contour: None, texture: None }")) << fx::debug_text(b);
}

}  // namespace
