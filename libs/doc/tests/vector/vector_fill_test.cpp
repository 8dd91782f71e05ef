// Fills: the saved form of the three kinds with their defaults and errors, equality, gradient
// construction, conversion into a colour mode and the finiteness walk.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "doc/fill.hpp"
#include "doc/tests/adjust/json_case.hpp"
#include "format/finite.hpp"

namespace {

using namespace ostrel::doc;
using namespace ostrel::doc::testing;
using ostrel::color::Color;
using ostrel::color::ColorMode;
using ostrel::doc::effects::GradientStyle;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr std::string_view BLACK = R"({"mode":"Rgb","c":[0,0,0,0],"alpha":1})";

// A pattern fill with the reading defaults after name and scale.
Fill::Pattern pattern_of(std::string name, float scale) {
  Fill::Pattern p;
  p.name = std::move(name);
  p.scale = scale;
  return p;
}

Fill two_stop() {
  return Fill::gradient({{0.0f, Color::rgb(0, 0, 0)}, {1.0f, Color::rgb(1, 1, 1)}},
                        GradientStyle::Linear, false, 90.0f, 1.0f);
}

std::string gradient_text(std::string_view extra) {
  return std::string(R"({"Gradient": {"stops": [[0, )") + std::string(BLACK) +
         R"(], [1, {"mode":"Rgb","c":[1,1,1,0],"alpha":1}]], "angle": 90, "scale": 1)" +
         std::string(extra) + "}}";
}

TEST(VectorFill, WritesEveryKeyInOrder) {
  EXPECT_EQ(compact(two_stop()),
            R"({"Gradient":{"stops":[[0.0,{"mode":"Rgb","c":[0.0,0.0,0.0,0.0],"alpha":1.0}],)"
            R"([1.0,{"mode":"Rgb","c":[1.0,1.0,1.0,0.0],"alpha":1.0}]],"angle":90.0,"scale":1.0,)"
            R"("style":"Linear","reverse":false,"opacity_stops":[],"midpoints":[],)"
            R"("offset":[0.0,0.0],"dither":false,"align":true}})");
  EXPECT_EQ(compact(Fill{pattern_of("Stripes", 0.5f)}),
            R"({"Pattern":{"name":"Stripes","scale":0.5,"id":"","angle":0.0,"link":true,)"
            R"("phase":[0.0,0.0]}})");
  EXPECT_EQ(compact(Fill{Color::rgb(1, 0, 0)}),
            R"({"Solid":{"mode":"Rgb","c":[1.0,0.0,0.0,0.0],"alpha":1.0}})");
  EXPECT_EQ(compact(Fill::gradient({}, GradientStyle::Diamond, true, 0, 2)).substr(0, 23),
            R"({"Gradient":{"stops":[])");
}

TEST(VectorFill, ReadsDefaultsForAbsentKeys) {
  EXPECT_EQ(read_ok<Fill>(gradient_text(R"(, "style": "Linear", "reverse": false)")), two_stop());
  EXPECT_EQ(read_ok<Fill>(gradient_text(R"(, "reverse": false, "style": "Linear", "x": {"a": 1})")),
            two_stop());
  EXPECT_EQ(read_ok<Fill>(R"({"Pattern": {"name": "Stripes", "scale": 2}})"),
            (Fill{Fill::Pattern{"Stripes", 2.0f, "", 0.0f, true, {0.0f, 0.0f}}}));
  // The array form of a kind's content: the required fields, then defaults.
  EXPECT_EQ(read_ok<Fill>(R"({"Pattern": ["Stripes", 2]})"), (Fill{pattern_of("Stripes", 2.0f)}));
  EXPECT_EQ(read_ok<Fill>(R"({"Pattern": ["S", 1, "id-1", 45, false, [3, 4]]})"),
            (Fill{Fill::Pattern{"S", 1.0f, "id-1", 45.0f, false, {3.0f, 4.0f}}}));
  EXPECT_EQ(read_ok<Fill>(std::string(R"({"Solid": )") + std::string(BLACK) + "}"),
            Fill{Color::rgb(0, 0, 0)});
  auto gradient = std::get<Fill::Gradient>(
      read_ok<Fill>(gradient_text(R"(, "style": "Radial", "reverse": true, "opacity_stops": [[0, 1],
          [1, 0.5]], "midpoints": [0.25], "offset": [0.1, -0.2], "dither": true, "align": false)"))
          .value);
  EXPECT_EQ(gradient.opacity_stops, (std::vector<std::pair<float, float>>{{0, 1}, {1, 0.5f}}));
  EXPECT_EQ(gradient.midpoints, std::vector<float>{0.25f});
  EXPECT_EQ(gradient.offset, (std::pair<float, float>{0.1f, -0.2f}));
  EXPECT_TRUE(gradient.dither);
  EXPECT_FALSE(gradient.align);
}

TEST(VectorFill, ReadErrors) {
  std::string black(BLACK);
  expect_errors<Fill>({
      {R"("Solid")", "invalid type: unit variant, expected newtype variant"},
      {"{}", "invalid value: map, expected map with a single key"},
      {R"({"Solid": )" + black + R"(, "Pattern": {"name": "a", "scale": 1}})",
       "invalid value: map, expected map with a single key"},
      {R"({"solid": )" + black + "}",
       "unknown variant `solid`, expected one of `Solid`, `Gradient`, `Pattern`"},
      {"[1]", "invalid type: sequence, expected string or map"},
      {gradient_text(R"(, "reverse": false)"), "missing field `style`"},
      {gradient_text(R"(, "style": "Linear")"), "missing field `reverse`"},
      {gradient_text(R"(, "style": "linear", "reverse": false)"),
       "unknown variant `linear`, expected one of `Linear`, `Radial`, `Angle`, `Reflected`, "
       "`Diamond`"},
      {gradient_text(R"(, "style": "Linear", "reverse": false, "offset": [1])"),
       "invalid length 1, expected a tuple of size 2"},
      {gradient_text(R"(, "style": "Linear", "reverse": false, "dither": 0)"),
       "invalid type: integer `0`, expected a boolean"},
      {gradient_text(R"(, "style": "Linear", "reverse": false, "angle": 1)"),
       "duplicate field `angle`"},
      {R"({"Pattern": {"name": "Stripes"}})", "missing field `scale`"},
      {R"({"Pattern": ["Stripes"]})",
       "invalid length 1, expected struct variant Fill::Pattern with 6 elements"},
      {R"({"Gradient": [[], 90, 1, "Linear"]})",
       "invalid length 4, expected struct variant Fill::Gradient with 10 elements"},
      {R"({"Pattern": ["S", 1, "", 0, true, [0, 0], 7]})",
       "invalid length 7, expected fewer elements in array"},
  });
}

TEST(VectorFill, Equality) {
  Fill a = two_stop();
  Fill b = a;
  EXPECT_EQ(a, b);
  std::get<Fill::Gradient>(b.value).midpoints = {0.5f};
  EXPECT_NE(a, b);
  Fill swapped = Fill::gradient({{1.0f, Color::rgb(1, 1, 1)}, {0.0f, Color::rgb(0, 0, 0)}},
                                GradientStyle::Linear, false, 90.0f, 1.0f);
  EXPECT_NE(a, swapped);
  Fill nan = Fill::gradient({}, GradientStyle::Linear, false, NaN, 1.0f);
  EXPECT_NE(nan, nan);
  EXPECT_NE(Fill{Color::rgb(0, 0, 0)}, (Fill{pattern_of("", 1.0f)}));
}

TEST(VectorFill, InMode) {
  Fill pattern{Fill::Pattern{"Stripes", 1.0f, "id", 30.0f, false, {1.0f, 2.0f}}};
  EXPECT_EQ(pattern.in_mode(ColorMode::Cmyk), pattern);
  Fill solid{Color::rgb(0.2f, 0.4f, 0.6f)};
  EXPECT_EQ(solid.in_mode(ColorMode::Rgb), solid);
  EXPECT_EQ(solid.in_mode(ColorMode::Indexed), solid);

  Fill g = Fill::gradient({{0.0f, Color::rgb(1, 0, 0)},
                           {0.5f, Color::rgb(0, 1, 0)},
                           {1.0f, Color::rgba(1, 1, 1, 0.5f)}},
                          GradientStyle::Angle, true, 10.0f, 2.0f);
  std::get<Fill::Gradient>(g.value).opacity_stops = {{0.0f, 1.0f}, {1.0f, 0.0f}};
  std::get<Fill::Gradient>(g.value).midpoints = {0.3f, 0.7f};
  Fill grey = g.in_mode(ColorMode::Grayscale);
  const auto& before = std::get<Fill::Gradient>(g.value);
  const auto& after = std::get<Fill::Gradient>(grey.value);
  ASSERT_EQ(after.stops.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(after.stops[i].first, before.stops[i].first);
    EXPECT_EQ(after.stops[i].second, before.stops[i].second.in_mode(ColorMode::Grayscale));
    EXPECT_EQ(after.stops[i].second.mode, ColorMode::Grayscale);
  }
  EXPECT_EQ(after.stops[2].second.alpha, 0.5f);
  EXPECT_EQ(after.opacity_stops, before.opacity_stops);
  EXPECT_EQ(after.midpoints, before.midpoints);
  EXPECT_EQ(after.angle, 10.0f);
  EXPECT_TRUE(after.reverse);
}

TEST(VectorFill, FinitenessWalk) {
  Fill g = two_stop();
  EXPECT_TRUE(ostrel::format::finite::check(g).has_value());
  std::get<Fill::Gradient>(g.value).stops[1].second.c[2] = NaN;
  EXPECT_EQ(ostrel::format::finite::check(g).error().text, "Gradient.stops[1][1].c[2]");
  std::get<Fill::Gradient>(g.value).angle = NaN;
  EXPECT_EQ(ostrel::format::finite::check(g).error().text, "Gradient.stops[1][1].c[2]");
  Fill p{Fill::Pattern{"a", 1.0f, "", 0.0f, true, {0.0f, std::numeric_limits<float>::infinity()}}};
  EXPECT_EQ(ostrel::format::finite::check(p).error().text, "Pattern.phase[1]");
  Fill s{Color::rgba(0, 0, 0, NaN)};
  EXPECT_EQ(ostrel::format::finite::check(s).error().text, "Solid.alpha");
}

}  // namespace
