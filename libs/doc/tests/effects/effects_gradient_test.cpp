// Effect gradients, their baking record and the paints of glows and strokes.
#include <gtest/gtest.h>

#include <cmath>

#include "doc/effects/paint.hpp"
#include "effects_fixtures.hpp"
#include "format/finite.hpp"

using namespace effects_fixtures;
using fx::FxPaint;
using fx::Gradient;
using fx::GradientInterpolation;
using fx::GradientStyle;
using fx::PatternPaint;

namespace {

const std::string BLACK = R"({"mode":"Rgb","c":[0.0,0.0,0.0,0.0],"alpha":1.0})";
const std::string WHITE = R"({"mode":"Rgb","c":[1.0,1.0,1.0,0.0],"alpha":1.0})";
const std::string DEFAULT_GRADIENT =
    R"({"stops":[[0.0,)" + BLACK + "],[1.0," + WHITE +
    R"(]],"opacity_stops":[],"style":"Linear","angle":90.0,)"
    R"("scale":1.0,"reverse":false,"align":true,"offset":[0.0,0.0]})";

TEST(Gradient, DefaultAndSavedForm) {
  const Gradient g;
  ASSERT_EQ(g.stops.size(), 2u);
  EXPECT_EQ(g.stops[1], (ostrel::color::GradientStop{
                            1.0f, Color{ostrel::color::ColorMode::Rgb, {1, 1, 1, 0}, 1.0f}}));
  EXPECT_EQ(json::to_text(g).value(), DEFAULT_GRADIENT);
  EXPECT_EQ(json::from_text<Gradient>(DEFAULT_GRADIENT).value(), g);

  Gradient unsorted;
  unsorted.stops = {{1.5f, Color::rgb(1, 0, 0)}, {0.25f, Color::rgb(0, 1, 0)}};
  unsorted.opacity_stops = {{1.0f, 0.0f}, {0.0f, 1.0f}};
  unsorted.style = GradientStyle::Diamond;
  unsorted.offset = {0.1f, -0.2f};
  EXPECT_EQ(round_trip(unsorted), unsorted);
  Gradient swapped = unsorted;
  std::swap(swapped.stops[0], swapped.stops[1]);
  EXPECT_NE(swapped, unsorted);
}

TEST(Gradient, Reading) {
  const std::string head = R"({"stops":[],"opacity_stops":[],"style":)";
  const std::string tail =
      R"(,"angle":0,"scale":1,"reverse":false,"align":true,"offset":[0.1,0.2]})";
  auto read = json::from_text<Gradient>(head + R"({"Radial":null})" + tail).value();
  EXPECT_EQ(read.style, GradientStyle::Radial);
  EXPECT_EQ(read.offset, (std::pair{0.1f, 0.2f}));
  EXPECT_TRUE(read.stops.empty());
  EXPECT_EQ(json::from_text<Gradient>(head + R"("Linear","dither":true)" + tail).value().style,
            GradientStyle::Linear);
  EXPECT_EQ(json::from_text<Gradient>(R"([[],[[0.5,0.25]],"Angle",45,2,true,false,[1,2]])")
                .value()
                .opacity_stops,
            (std::vector<fx::OpacityStop>{{0.5f, 0.25f}}));

  struct Bad {
    std::string text;
    std::string_view message;
  };
  const Bad bad[] = {
      {R"({"stops":[]})", "missing field `opacity_stops`"},
      {R"({"stops":[],"opacity_stops":[],"angle":0,"scale":1,"reverse":false,"align":true})",
       "missing field `style`"},
      {head + R"("Linear","angle":0,"scale":1,"reverse":false,"align":true})",
       "missing field `offset`"},
      {head + R"("linear")" + tail,
       "unknown variant `linear`, expected one of `Linear`, `Radial`, `Angle`, `Reflected`, "
       "`Diamond`"},
      {head + "3" + tail, "invalid type: integer `3`, expected string or map"},
      {head + R"("Linear","angle":0,"scale":1,"reverse":false,"align":true,"offset":[0.1]})",
       "invalid length 1, expected a tuple of size 2"},
      {R"({"stops":[[0.5]],"opacity_stops":[],"style":"Linear","angle":0,"scale":1,)"
       R"("reverse":false,"align":true,"offset":[0,0]})",
       "invalid length 1, expected a tuple of size 2"},
      {R"({"stops":[],"opacity_stops":[[0,1,2]],"style":"Linear","angle":0,"scale":1,)"
       R"("reverse":false,"align":true,"offset":[0,0]})",
       "invalid length 3, expected a tuple of size 2"},
      {head + R"("Linear","angle":null,"scale":1,"reverse":false,"align":true,"offset":[0,0]})",
       "invalid type: null, expected f32"},
      {R"([[],[],"Linear",90,1,false,true])",
       "invalid length 7, expected struct Gradient with 8 elements"},
      {R"([[],[],"Linear",90,1,false,true,[0,0],1])",
       "invalid length 9, expected fewer elements in array"},
      {"true", "invalid type: boolean `true`, expected struct Gradient"},
  };
  for (const auto& c : bad) {
    EXPECT_EQ(read_error<Gradient>(c.text), c.message) << c.text;
  }
}

TEST(GradientInterpolation, SavedForm) {
  const GradientInterpolation bake{"Perceptual", 50.0f, {{0.0f, Color::rgb(0, 0, 1)}}};
  EXPECT_EQ(json::to_text(bake).value(),
            R"({"method":"Perceptual","smoothness":50.0,"stops":[[0.0,{"mode":"Rgb",)"
            R"("c":[0.0,0.0,1.0,0.0],"alpha":1.0}]]})");
  EXPECT_EQ(round_trip(bake), bake);
  EXPECT_EQ(read_error<GradientInterpolation>(R"({"method":"x","stops":[]})"),
            "missing field `smoothness`");
  EXPECT_EQ(read_error<GradientInterpolation>(R"(["x",1])"),
            "invalid length 2, expected struct GradientInterpolation with 3 elements");
  EXPECT_EQ(read_error<GradientInterpolation>("null"),
            "invalid type: null, expected struct GradientInterpolation");
}

TEST(FxPaint, Reading) {
  struct Good {
    std::string text;
    FxPaint paint;
  };
  const Good good[] = {
      {R"({"Color":)" + WHITE + "}", Color::rgb(1, 1, 1)},
      {R"({"Gradient":)" + DEFAULT_GRADIENT + "}", Gradient{}},
      {R"({"Pattern":{"name":"A","id":"A","scale":1}})", PatternPaint{"A", "A", 1.0f}},
      {R"({"Pattern":{"scale":0.5,"id":"","name":"B","extra":null}})", PatternPaint{"B", "", 0.5f}},
      {R"({"Pattern":["C","c-7",2]})", PatternPaint{"C", "c-7", 2.0f}},
  };
  for (const auto& c : good) {
    EXPECT_EQ(json::from_text<FxPaint>(c.text).value(), c.paint) << c.text;
    EXPECT_EQ(round_trip(c.paint), c.paint);
  }
  struct Bad {
    std::string text;
    std::string_view message;
  };
  const Bad bad[] = {
      {R"({"Pattern":{"name":"A","scale":1}})", "missing field `id`"},
      {R"({"Color":)" + WHITE + R"(,"Gradient":)" + DEFAULT_GRADIENT + "}",
       "invalid value: map, expected map with a single key"},
      {R"("Pattern")", "invalid type: unit variant, expected struct variant"},
      {R"("Color")", "invalid type: unit variant, expected newtype variant"},
      {R"("Gradient")", "invalid type: unit variant, expected newtype variant"},
      {R"({"color":)" + WHITE + "}",
       "unknown variant `color`, expected one of `Color`, `Gradient`, `Pattern`"},
      {R"({"Pattern":7})", "invalid type: integer `7`, expected struct variant"},
      {R"({"Pattern":["A","A"]})",
       "invalid length 2, expected struct variant FxPaint::Pattern with 3 elements"},
      {R"({"Color":null})", "invalid type: null, expected struct Color"},
      {"5", "invalid type: integer `5`, expected string or map"},
  };
  for (const auto& c : bad) {
    EXPECT_EQ(read_error<FxPaint>(c.text), c.message) << c.text;
  }
}

TEST(FxPaint, ColoursChangeModeAndPatternsStay) {
  FxPaint colour = Color::rgb(1, 0, 0);
  fx::paint_in_mode(colour, ostrel::color::ColorMode::Grayscale);
  EXPECT_EQ(std::get<Color>(colour).mode, ostrel::color::ColorMode::Grayscale);
  FxPaint gradient = Gradient{};
  fx::paint_in_mode(gradient, ostrel::color::ColorMode::Cmyk);
  for (const auto& stop : std::get<Gradient>(gradient).stops) {
    EXPECT_EQ(stop.second.mode, ostrel::color::ColorMode::Cmyk);
  }
  EXPECT_EQ(std::get<Gradient>(gradient).stops[1].first, 1.0f);
  FxPaint pattern = PatternPaint{"A", "a", 1.0f};
  fx::paint_in_mode(pattern, ostrel::color::ColorMode::Lab);
  EXPECT_EQ(pattern, FxPaint(PatternPaint{"A", "a", 1.0f}));
}

TEST(Gradient, NonFiniteNumbers) {
  Gradient g;
  g.angle = NAN;
  EXPECT_EQ(ostrel::format::finite::check(g).error().text, "angle");
  g.angle = 0;
  g.stops[1].second.c[2] = INFINITY;
  EXPECT_EQ(ostrel::format::finite::check(g).error().text, "stops[1][1].c[2]");
  // The in-memory writer puts null in place, which the reader then refuses.
  auto value = json::to_value(g).value();
  EXPECT_TRUE(value["stops"][1][1]["c"][2].is_null());
  EXPECT_EQ(json::from_value<Gradient>(value).error().message, "invalid type: null, expected f32");
}

}  // namespace
