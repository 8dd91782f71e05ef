// Shape strokes: the limits of a usable stroke, the saved form with its defaults, and shape layer
// content.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "doc/tests/adjust/json_case.hpp"
#include "doc/vector/shape_layer.hpp"
#include "doc/vector/stroke.hpp"
#include "format/finite.hpp"

namespace {

using namespace ostrel::doc::vector;
using namespace ostrel::doc::testing;
using ostrel::color::Color;
using ostrel::doc::Fill;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

constexpr std::string_view WIDTH = "stroke width must be finite and between 0 and 1000000 px";
constexpr std::string_view OPACITY = "stroke opacity must be between 0 and 100%";
constexpr std::string_view MITER = "miter limit must be between 1 and 500";
constexpr std::string_view OFFSET = "dash offset must be finite and within ±1000000 widths";
constexpr std::string_view PATTERN =
    "dash pattern must contain at most 32 finite lengths between 0 and 10000 widths";
constexpr std::string_view TOTAL = "dash pattern total must be at least 0.01 widths";

TEST(VectorStroke, Validate) {
  struct Case {
    ShapeStroke stroke;
    std::string_view message;  // empty: passes
  };
  auto with = [](auto change) {
    ShapeStroke s;
    change(s);
    return s;
  };
  const Case cases[] = {
      {ShapeStroke{}, ""},
      {with([](auto& s) { s.width = 0; }), ""},
      {with([](auto& s) { s.width = 1000000; }), ""},
      {with([](auto& s) { s.width = 1000000.1f; }), WIDTH},
      {with([](auto& s) { s.width = NaN; }), WIDTH},
      {with([](auto& s) { s.width = -0.5f; }), WIDTH},
      {with([](auto& s) { s.opacity = 1.01f; }), OPACITY},
      {with([](auto& s) { s.opacity = NaN; }), OPACITY},
      {with([](auto& s) { s.miter_limit = 1; }), ""},
      {with([](auto& s) { s.miter_limit = 500; }), ""},
      {with([](auto& s) { s.miter_limit = 0.5f; }), MITER},
      {with([](auto& s) { s.miter_limit = 501; }), MITER},
      // Only the first broken limit is reported.
      {with([](auto& s) { s.width = Inf, s.miter_limit = 0; }), WIDTH},
      {with([](auto& s) { s.dash_offset = -1000000; }), ""},
      {with([](auto& s) { s.dash_offset = Inf; }), OFFSET},
      {with([](auto& s) { s.dashes = std::vector<float>(32, 1.0f); }), ""},
      {with([](auto& s) { s.dashes = std::vector<float>(33, 1.0f); }), PATTERN},
      {with([](auto& s) {
         s.dashes = {4.0f, -1.0f};
       }),
       PATTERN},
      {with([](auto& s) {
         s.dashes = {4.0f, NaN};
       }),
       PATTERN},
      {with([](auto& s) { s.dashes = {10000.5f}; }), PATTERN},
      {with([](auto& s) {
         s.dashes = {-0.0f, 0.5f};
       }),
       ""},
      {with([](auto& s) {
         s.dashes = {0.0f, 0.0f};
       }),
       TOTAL},
      {with([](auto& s) {
         s.dashes = {0.004f, 0.004f, 0.004f};
       }),
       ""},
      {with([](auto& s) {
         s.dashes = {0.004f, 0.005f};
       }),
       TOTAL},
  };
  for (const auto& c : cases) {
    auto result = c.stroke.validate();
    if (c.message.empty()) {
      EXPECT_TRUE(result.has_value()) << result.error().message;
    } else {
      ASSERT_FALSE(result.has_value()) << c.message;
      EXPECT_EQ(result.error().message, c.message);
    }
  }
}

TEST(VectorStroke, JsonForm) {
  ShapeStroke defaults;
  EXPECT_EQ(defaults.paint, Fill{Color::rgb(0, 0, 0)});
  EXPECT_EQ(read_ok<ShapeStroke>("{}"), defaults);
  EXPECT_EQ(compact(defaults),
            R"({"width":3.0,"paint":{"Solid":{"mode":"Rgb","c":[0.0,0.0,0.0,0.0],"alpha":1.0}},)"
            R"("opacity":1.0,"align":"Center","cap":"Butt","join":"Miter","miter_limit":100.0,)"
            R"("dashes":[],"dash_offset":0.0})");
  ShapeStroke wide = defaults;
  wide.width = 5;
  EXPECT_EQ(read_ok<ShapeStroke>(R"({"width": 5, "colour": "red"})"), wide);
  wide.width = 2.5f;
  EXPECT_EQ(read_ok<ShapeStroke>("[2.5]"), wide);
  // Out-of-limit values load unchanged.
  auto loose = read_ok<ShapeStroke>(
      R"({"width": -3, "opacity": 4, "cap": {"Round": null}, "join": "Bevel", "align": "Inside",
          "dashes": [1, 2, 3], "dash_offset": 0.5, "miter_limit": 0})");
  EXPECT_EQ(loose.width, -3.0f);
  EXPECT_EQ(loose.opacity, 4.0f);
  EXPECT_EQ(loose.cap, LineCap::Round);
  EXPECT_EQ(loose.join, LineJoin::Bevel);
  EXPECT_EQ(loose.align, StrokeAlign::Inside);
  EXPECT_EQ(loose.dashes, (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(read_ok<ShapeStroke>(compact(loose)), loose);

  expect_errors<ShapeStroke>({
      {R"({"align": "center"})",
       "unknown variant `center`, expected one of `Inside`, `Center`, `Outside`"},
      {R"({"align": 2})", "invalid type: integer `2`, expected string or map"},
      {R"({"cap": "round"})", "unknown variant `round`, expected one of `Butt`, `Round`, `Square`"},
      {R"({"width": "3"})", "invalid type: string \"3\", expected f32"},
      {R"({"width": 1, "width": 2})", "duplicate field `width`"},
      {R"([1, {"Solid": ["Rgb", [0, 0, 0, 0], 1]}, 1, "Center", "Butt", "Miter", 100, [], 0, 5])",
       "invalid length 10, expected fewer elements in array"},
      {"true", "invalid type: boolean `true`, expected struct ShapeStroke"},
  });
}

TEST(VectorStroke, FinitenessWalk) {
  ShapeStroke s;
  s.dashes = {1.0f, NaN};
  EXPECT_EQ(ostrel::format::finite::check(s).error().text, "dashes[1]");
  ShapeStroke p;
  std::get<Color>(p.paint.value).c[0] = Inf;
  EXPECT_EQ(ostrel::format::finite::check(p).error().text, "paint.Solid.c[0]");
}

TEST(VectorShapeLayer, DefaultsAndSoftMask) {
  ShapeLayer layer;
  EXPECT_TRUE(layer.path.is_empty());
  EXPECT_EQ(layer.path.fill_rule, FillRule::NonZero);
  EXPECT_FALSE(layer.fill || layer.stroke || layer.live || layer.cache || layer.psd_raw);
  EXPECT_EQ(layer.density, 1.0f);
  EXPECT_EQ(layer.feather, 0.0f);

  struct Case {
    float density, feather;
    bool soft;
  };
  const Case cases[] = {{1, 0, false},    {0.99f, 0, true}, {1.5f, 0, false}, {NaN, 0, false},
                        {-Inf, 0, false}, {1, 0.5f, true},  {1, -2, false},   {1, Inf, false}};
  for (const auto& c : cases) {
    layer.density = c.density;
    layer.feather = c.feather;
    EXPECT_EQ(layer.has_soft_mask(), c.soft) << c.density << " " << c.feather;
  }
}

TEST(VectorShapeLayer, CopiesShareRawBytesAndCompareByContent) {
  ShapeLayer a;
  a.psd_raw = ostrel::doc::SharedBytes({1, 2, 3});
  a.live = LiveShape{LiveShape::Ellipse{{0, 0, 4, 4}}};
  a.stroke = ShapeStroke{};
  ShapeLayer b = a;
  EXPECT_TRUE(a.psd_raw->same_buffer(*b.psd_raw));
  EXPECT_EQ(a, b);
  b.psd_raw = ostrel::doc::SharedBytes({1, 2, 3});
  EXPECT_EQ(a, b);
  b.stroke->dashes = {1.0f};
  EXPECT_NE(a, b);
}

}  // namespace
