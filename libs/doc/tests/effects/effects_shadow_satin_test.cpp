// Shadow and satin records: every key required, the array form, unknown keys skipped.
#include <gtest/gtest.h>

#include <cmath>

#include "effects_fixtures.hpp"
#include "format/finite.hpp"

using namespace effects_fixtures;

namespace {

const std::string COMMON = R"({"enabled":true,"blend":"Multiply","opacity":0.75})";
const std::string BLACK = R"({"mode":"Rgb","c":[0.0,0.0,0.0,0.0],"alpha":1.0})";
const std::string SHADOW = R"({"common":)" + COMMON + R"(,"color":)" + BLACK +
                           R"(,"angle":120.0,"use_global_light":true,"distance":5.0,)"
                           R"("spread":0.0,"size":5.0,"contour":"Linear","anti_alias":false,)"
                           R"("noise":0.0,"knocks_out":true})";

TEST(Shadow, SavedFormInDeclarationOrder) {
  EXPECT_EQ(json::to_text(drop_shadow()).value(), SHADOW);
  EXPECT_EQ(json::from_text<fx::Shadow>(SHADOW).value(), drop_shadow());
  // The array of the eleven values reads as the object does.
  const std::string array =
      "[" + COMMON + "," + BLACK + R"(,120,true,5,0,5,"Linear",false,0,true])";
  EXPECT_EQ(json::from_text<fx::Shadow>(array).value(), drop_shadow());
  // A shadow using the global light keeps its own angle.
  auto own_angle = drop_shadow();
  own_angle.angle = 33.0f;
  EXPECT_EQ(round_trip(own_angle).angle, 33.0f);
}

TEST(Shadow, Refusals) {
  auto without = [](std::string_view key) {
    auto object = json::parse_value(SHADOW).value();
    object.erase(std::string(key));
    return object.dump();
  };
  struct Case {
    std::string text;
    std::string_view message;
  };
  auto both = json::parse_value(SHADOW).value();
  both.erase("color");
  both.erase("noise");
  auto extra = json::parse_value(SHADOW).value();
  extra["version"] = {{"nested", {1, 2}}};
  extra["useGlobalLight"] = false;
  EXPECT_EQ(json::from_value<fx::Shadow>(extra).value(), drop_shadow());
  const Case cases[] = {
      {without("knocks_out"), "missing field `knocks_out`"},
      {both.dump(), "missing field `color`"},
      {SHADOW.substr(0, SHADOW.size() - 1) + R"(,"size":1})", "duplicate field `size`"},
      {std::string(R"([)") + COMMON + "," + BLACK + R"(,120,true,5,0,5,"Linear",false,0])",
       "invalid length 10, expected struct Shadow with 11 elements"},
      {"\"x\"", "invalid type: string \"x\", expected struct Shadow"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_error<fx::Shadow>(c.text), c.message) << c.text;
  }
  auto text = SHADOW;
  text.replace(text.find(R"("distance":5.0)"), 14, R"("distance":"5")");
  EXPECT_EQ(read_error<fx::Shadow>(text), "invalid type: string \"5\", expected f32");
  text = SHADOW;
  text.replace(text.find(R"("anti_alias":false)"), 18, R"("anti_alias":1)");
  EXPECT_EQ(read_error<fx::Shadow>(text), "invalid type: integer `1`, expected a boolean");
}

TEST(Shadow, NumbersBeyondFloatRangeBecomeInfiniteAndFailTheCheck) {
  auto text = SHADOW;
  text.replace(text.find(R"("noise":0.0)"), 11, R"("noise":1e39)");
  auto shadow = json::from_text<fx::Shadow>(text).value();
  EXPECT_TRUE(std::isinf(shadow.noise));
  EXPECT_EQ(ostrel::format::finite::check(shadow).error().text, "noise");
  EXPECT_EQ(json::to_value(shadow).value()["noise"], nullptr);
}

TEST(Satin, SavedFormAndRefusals) {
  const auto s = satin();
  const std::string text = json::to_text(s).value();
  EXPECT_TRUE(text.starts_with(R"({"common":)")) << text;
  EXPECT_TRUE(text.ends_with(R"("anti_alias":true,"invert":true})")) << text;
  EXPECT_EQ(round_trip(s), s);
  auto zero = s;
  zero.distance = 0.0f;  // drawn as 1, kept as 0
  EXPECT_EQ(round_trip(zero).distance, 0.0f);

  auto object = json::parse_value(text).value();
  object["use_global_light"] = true;
  EXPECT_EQ(json::from_value<fx::Satin>(object).value(), s);
  auto array = json::Value::array();
  for (const char* key :
       {"common", "color", "angle", "distance", "size", "contour", "anti_alias", "invert"}) {
    array.push_back(object[key]);
  }
  EXPECT_EQ(json::from_value<fx::Satin>(array).value(), s);
  array.push_back(1);
  EXPECT_EQ(json::from_value<fx::Satin>(array).error().message,
            "invalid length 9, expected fewer elements in array");
  array.erase(8);
  array.erase(7);
  EXPECT_EQ(json::from_value<fx::Satin>(array).error().message,
            "invalid length 7, expected struct Satin with 8 elements");
  object.erase("invert");
  EXPECT_EQ(json::from_value<fx::Satin>(object).error().message, "missing field `invert`");
  object.erase("angle");
  object.erase("size");
  EXPECT_EQ(json::from_value<fx::Satin>(object).error().message, "missing field `angle`");
}

}  // namespace
