// Bevel and emboss: its two choices, optional sub-effects, defaults and the 16-to-18 array form.
#include <gtest/gtest.h>

#include <cmath>

#include "effects_fixtures.hpp"
#include "format/finite.hpp"

using namespace effects_fixtures;

namespace {

json::Value bevel_object() { return json::to_value(bevel()).value(); }

// The bevel's values in declaration order, as an array of `count` of them.
json::Value bevel_array(std::size_t count) {
  const char* keys[] = {"enabled",
                        "style",
                        "technique",
                        "depth",
                        "up",
                        "size",
                        "soften",
                        "angle",
                        "altitude",
                        "use_global_light",
                        "gloss_contour",
                        "gloss_anti_alias",
                        "highlight",
                        "highlight_color",
                        "shadow",
                        "shadow_color",
                        "contour",
                        "texture",
                        "enabled"};
  auto object = bevel_object();
  auto array = json::Value::array();
  for (std::size_t i = 0; i < count; ++i) {
    array.push_back(object[keys[i]]);
  }
  return array;
}

TEST(Bevel, SavedFormWithAndWithoutSubEffects) {
  auto b = bevel();
  const auto text = json::to_text(b).value();
  EXPECT_TRUE(text.starts_with(R"({"enabled":true,"style":"InnerBevel","technique":"Smooth",)"
                               R"("depth":1.0,"up":true,"size":5.0,"soften":0.0,"angle":120.0,)"
                               R"("altitude":30.0,"use_global_light":true,)"
                               R"("gloss_contour":"Linear","gloss_anti_alias":false,)"))
      << text;
  EXPECT_TRUE(text.ends_with(R"("contour":null,"texture":null})")) << text;
  EXPECT_EQ(round_trip(b), b);

  b.contour = fx::BevelContour{};
  b.texture = fx::BevelTexture{"Bubbles", "Bubbles", 1.0f, -2.0f, true, false, {3.0f, 4.0f}};
  EXPECT_TRUE(json::to_text(b).value().ends_with(
      R"("contour":{"contour":"Linear","range":0.5,"anti_alias":false},)"
      R"("texture":{"name":"Bubbles","id":"Bubbles","scale":1.0,"depth":-2.0,"invert":true,)"
      R"("link":false,"phase":[3.0,4.0]}})"));
  EXPECT_EQ(round_trip(b), b);
}

TEST(Bevel, AbsentKeysAndArrayForms) {
  auto object = bevel_object();
  object.erase("gloss_anti_alias");
  object.erase("contour");
  object.erase("texture");
  EXPECT_EQ(json::from_value<fx::Bevel>(object).value(), bevel());
  EXPECT_EQ(json::from_value<fx::Bevel>(bevel_array(16)).value(), bevel());
  EXPECT_EQ(json::from_value<fx::Bevel>(bevel_array(18)).value(), bevel());

  struct Case {
    json::Value value;
    std::string_view message;
  };
  auto without = [](std::initializer_list<const char*> keys) {
    auto o = bevel_object();
    for (const char* k : keys) {
      o.erase(k);
    }
    return o;
  };
  auto with = [](const char* key, json::Value v) {
    auto o = bevel_object();
    o[key] = std::move(v);
    return o;
  };
  json::Value texture = {{"name", "A"},     {"id", "A"},    {"scale", 1},  {"depth", 1},
                         {"invert", false}, {"link", true}, {"phase", {1}}};
  json::Value texture3 = texture;
  texture3["phase"] = {1, 2, 3};
  const Case cases[] = {
      {bevel_array(15), "invalid length 15, expected struct Bevel with 18 elements"},
      {bevel_array(11), "invalid length 12, expected struct Bevel with 18 elements"},
      {bevel_array(19), "invalid length 19, expected fewer elements in array"},
      {without({"enabled", "up"}), "missing field `enabled`"},
      {without({"depth"}), "missing field `depth`"},
      {with("contour", {{"contour", "Linear"}, {"range", 0.5}}), "missing field `anti_alias`"},
      {with("contour", json::Value::array({"Linear", 0.5})),
       "invalid length 2, expected struct BevelContour with 3 elements"},
      {with("texture", texture), "invalid length 1, expected a tuple of size 2"},
      {with("texture", texture3), "invalid length 3, expected a tuple of size 2"},
      {with("texture", json::Value::array({"A", "A", 1, 1, false, true})),
       "invalid length 6, expected struct BevelTexture with 7 elements"},
      {with("style", "Inner Bevel"),
       "unknown variant `Inner Bevel`, expected one of `OuterBevel`, `InnerBevel`, `Emboss`, "
       "`PillowEmboss`, `StrokeEmboss`"},
      {with("style", "inner"),
       "unknown variant `inner`, expected one of `OuterBevel`, `InnerBevel`, `Emboss`, "
       "`PillowEmboss`, `StrokeEmboss`"},
      {with("style", json::Value::object()), "invalid value: map, expected map with a single key"},
      {with("technique", 1), "invalid type: integer `1`, expected string or map"},
      {with("technique", "chiselHard"),
       "unknown variant `chiselHard`, expected one of `Smooth`, `ChiselHard`, `ChiselSoft`"},
      {with("size", nullptr), "invalid type: null, expected f32"},
      {json::Value("Bevel"), "invalid type: string \"Bevel\", expected struct Bevel"},
  };
  for (const auto& c : cases) {
    auto result = json::from_value<fx::Bevel>(c.value);
    ASSERT_FALSE(result.has_value()) << c.value.dump();
    EXPECT_EQ(result.error().message, c.message) << c.value.dump();
  }
  EXPECT_EQ(json::from_value<fx::Bevel>(with("style", {{"PillowEmboss", nullptr}})).value().style,
            fx::BevelStyle::PillowEmboss);
  EXPECT_EQ(json::from_value<fx::Bevel>(with("version", 3)).value(), bevel());
  EXPECT_EQ(read_error<fx::Bevel>(json::to_text(bevel()).value().insert(1, R"("size":1,)")),
            "duplicate field `size`");
}

TEST(Bevel, EqualityLooksAtEveryField) {
  auto a = bevel();
  auto b = bevel();
  b.angle = 45.0f;  // not consulted under the global light, still compared
  EXPECT_NE(a, b);
  b = a;
  b.angle = -0.0f;
  a.angle = 0.0f;
  EXPECT_EQ(a, b);
  a.depth = NAN;
  EXPECT_NE(a, fx::Bevel(a));
  a = bevel();
  b = bevel();
  b.contour = fx::BevelContour{};
  EXPECT_NE(a, b);
  a.contour = fx::BevelContour{fx::LinearContour{}, 0.5f, false};
  EXPECT_EQ(a, b);
}

TEST(Bevel, NonFiniteNumbers) {
  auto b = bevel();
  b.size = INFINITY;
  auto value = json::to_value(b).value();
  EXPECT_EQ(value["size"], nullptr);
  EXPECT_EQ(json::from_value<fx::Bevel>(value).error().message, "invalid type: null, expected f32");
  b = bevel();
  b.texture = fx::BevelTexture{"A", "A", 1.0f, 1.0f, false, true, {0.0f, NAN}};
  EXPECT_EQ(
      ostrel::format::finite::check(fx::make_effect<fx::EffectKind::BevelEmboss>(b)).error().text,
      "BevelEmboss.texture.phase[1]");
}

}  // namespace
