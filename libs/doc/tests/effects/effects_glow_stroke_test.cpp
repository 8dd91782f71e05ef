// Glow and stroke records: their choices, the one defaulted key, the array forms, stroke widths.
#include <gtest/gtest.h>

#include "effects_fixtures.hpp"
#include "format/finite.hpp"

using namespace effects_fixtures;

namespace {

TEST(Glow, SavedFormAndRefusals) {
  const auto glow = outer_glow();
  const auto text = json::to_text(glow).value();
  EXPECT_TRUE(text.starts_with(R"({"common":{"enabled":true,"blend":"Screen","opacity":0.75},)"
                               R"("paint":{"Color":{"mode":"Rgb",)"))
      << text;
  EXPECT_TRUE(text.ends_with(R"("technique":"Softer","spread":0.0,"size":5.0,"contour":"Linear",)"
                             R"("anti_alias":false,"range":0.5,"jitter":0.0,"noise":0.0,)"
                             R"("source":"Edge"})"))
      << text;
  EXPECT_EQ(round_trip(glow), glow);
  auto zero_range = glow;
  zero_range.range = 0.0f;  // drawn as 0.01, kept as 0
  EXPECT_EQ(round_trip(zero_range).range, 0.0f);

  auto object = json::parse_value(text).value();
  auto edited = [&](const char* key, json::Value v) {
    auto copy = object;
    if (v.is_discarded()) {
      copy.erase(key);
    } else {
      copy[key] = std::move(v);
    }
    return copy;
  };
  const json::Value gone(json::Value::value_t::discarded);
  EXPECT_EQ(json::from_value<fx::Glow>(edited("choke", 0.5)).value(), glow);
  EXPECT_EQ(
      json::from_value<fx::Glow>(edited("technique", {{"Precise", nullptr}})).value().technique,
      fx::GlowTechnique::Precise);
  struct Case {
    json::Value value;
    std::string_view message;
  };
  const Case cases[] = {
      {edited("source", gone), "missing field `source`"},
      {edited("spread", gone), "missing field `spread`"},
      {edited("technique", "precise"), "unknown variant `precise`, expected `Softer` or `Precise`"},
      {edited("technique", "softer"), "unknown variant `softer`, expected `Softer` or `Precise`"},
      {edited("source", "edge"), "unknown variant `edge`, expected `Center` or `Edge`"},
      {edited("technique", 1), "invalid type: integer `1`, expected string or map"},
      {edited("paint", "Color"), "invalid type: unit variant, expected newtype variant"},
  };
  for (const auto& c : cases) {
    auto result = json::from_value<fx::Glow>(c.value);
    ASSERT_FALSE(result.has_value()) << c.value.dump();
    EXPECT_EQ(result.error().message, c.message) << c.value.dump();
  }
  auto array = json::Value::array();
  for (const char* key : {"common", "paint", "technique", "spread", "size", "contour", "anti_alias",
                          "range", "jitter", "noise", "source"}) {
    array.push_back(object[key]);
  }
  EXPECT_EQ(json::from_value<fx::Glow>(array).value(), glow);
  array.erase(10);
  EXPECT_EQ(json::from_value<fx::Glow>(array).error().message,
            "invalid length 10, expected struct Glow with 11 elements");
}

TEST(StrokeFx, OverprintDefaultsAndArrayForm) {
  const std::string common = R"({"enabled":true,"blend":"Normal","opacity":1.0})";
  const std::string paint = R"({"Color":{"mode":"Rgb","c":[1.0,0.0,0.0,0.0],"alpha":1.0}})";
  const std::string object = R"({"common":)" + common +
                             R"(,"size":3.0,"position":"Outside",)"
                             R"("paint":)" +
                             paint + "}";
  const auto s = stroke();
  EXPECT_EQ(json::from_text<fx::StrokeFx>(object).value(), s);
  EXPECT_EQ(json::to_text(s).value(),
            object.substr(0, object.size() - 1) + R"(,"overprint":false})");
  EXPECT_EQ(json::from_text<fx::StrokeFx>("[" + common + R"(,3,"Outside",)" + paint + "]").value(),
            s);
  auto over = s;
  over.overprint = true;
  over.position = fx::StrokePosition::Center;
  EXPECT_EQ(round_trip(over), over);
  EXPECT_EQ(
      json::from_text<fx::StrokeFx>("[" + common + R"(,3,{"Center":null},)" + paint + ",true]")
          .value(),
      over);

  struct Case {
    std::string text;
    std::string_view message;
  };
  const Case cases[] = {
      {R"({"common":)" + common + R"(,"size":3,"paint":)" + paint + "}",
       "missing field `position`"},
      {R"({"common":)" + common + R"(,"position":"Inside"})", "missing field `size`"},
      {object.substr(0, object.size() - 1) + R"(,"overprint":null})",
       "invalid type: null, expected a boolean"},
      {"[" + common + R"(,3,"Outside"])",
       "invalid length 3, expected struct StrokeFx with 5 elements"},
      {"[" + common + R"(,3,"Outside",)" + paint + ",false,1]",
       "invalid length 6, expected fewer elements in array"},
      {"[" + common + R"(,3,"center",)" + paint + "]",
       "unknown variant `center`, expected one of `Outside`, `Inside`, `Center`"},
      {"[" + common + R"(,3,{},)" + paint + "]",
       "invalid value: map, expected map with a single key"},
      {"[" + common + R"(,3,2,)" + paint + "]",
       "invalid type: integer `2`, expected string or map"},
      {"7", "invalid type: integer `7`, expected struct StrokeFx"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_error<fx::StrokeFx>(c.text), c.message) << c.text;
  }
}

TEST(StrokeFx, WidthsAndNonFiniteSize) {
  EXPECT_EQ(fx::stroke_widths(fx::StrokePosition::Center, 3.0f), (fx::StrokeWidths{1.5f, 1.5f}));
  EXPECT_EQ(fx::stroke_widths(fx::StrokePosition::Center, 5.0f), (fx::StrokeWidths{2.5f, 2.5f}));
  EXPECT_EQ(fx::stroke_widths(fx::StrokePosition::Inside, 5.0f), (fx::StrokeWidths{5.0f, 0.0f}));
  EXPECT_EQ(fx::stroke_widths(fx::StrokePosition::Outside, 5.0f), (fx::StrokeWidths{0.0f, 5.0f}));
  auto s = stroke();
  s.size = INFINITY;
  EXPECT_EQ(json::to_value(s).value()["size"], nullptr);
  EXPECT_EQ(ostrel::format::finite::check(fx::make_effect<fx::EffectKind::Stroke>(s)).error().text,
            "Stroke.size");
}

}  // namespace
