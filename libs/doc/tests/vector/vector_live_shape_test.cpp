// Live shapes: the saved form tagged inside by "kind", its defaults, its errors and its finiteness
// walk.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "doc/tests/adjust/json_case.hpp"
#include "doc/vector/live_shape.hpp"
#include "format/finite.hpp"

namespace {

using namespace ostrel::doc::vector;
using namespace ostrel::doc::testing;
using Shape = LiveShape;

TEST(VectorLiveShape, WritesTheKindFirstAndEveryField) {
  EXPECT_EQ(compact(Shape{Shape::Rect{{40, 30, 200, 120}, {12, 12, 0, 0}}}),
            R"({"kind":"rect","rect":[40.0,30.0,200.0,120.0],"radii":[12.0,12.0,0.0,0.0]})");
  EXPECT_EQ(compact(Shape{Shape::Ellipse{{0, 0, 64, 64}}}),
            R"({"kind":"ellipse","rect":[0.0,0.0,64.0,64.0]})");
  EXPECT_EQ(compact(Shape{Shape::Polygon{{10, 10, 100, 100}, 5, 0.5, 0}}),
            R"({"kind":"polygon","rect":[10.0,10.0,100.0,100.0],"sides":5,"star_ratio":0.5,)"
            R"("corner_radius":0.0})");
  EXPECT_EQ(compact(Shape{Shape::Line{{0, 0}, {120, 40}, 3}}),
            R"({"kind":"line","from":[0.0,0.0],"to":[120.0,40.0],"weight":3.0})");
}

TEST(VectorLiveShape, Reads) {
  struct Case {
    std::string_view text;
    Shape shape;
  };
  const Case cases[] = {
      {R"({"kind": "polygon", "rect": [0, 0, 100, 100], "sides": 6, "star_ratio": 1.0})",
       {Shape::Polygon{{0, 0, 100, 100}, 6, 1.0, 0.0}}},
      {R"({"rect": [0, 0, 10, 10], "kind": "ellipse"})", {Shape::Ellipse{{0, 0, 10, 10}}}},
      {R"({"kind": 3, "from": [0, 0], "to": [10, 0], "weight": 2})",
       {Shape::Line{{0, 0}, {10, 0}, 2}}},
      {R"({"kind": 2, "rect": [1, 2, 3, 4], "sides": 0, "star_ratio": 0.5, "corner_radius": 2})",
       {Shape::Polygon{{1, 2, 3, 4}, 0, 0.5, 2}}},
      {R"({"kind": "ellipse", "rect": [0, 0, 5, 5], "radii": [1, 1, 1, 1], "sides": 7})",
       {Shape::Ellipse{{0, 0, 5, 5}}}},
      {R"({"kind": "line", "from": [0, 0], "to": [1, 1], "weight": -4})",
       {Shape::Line{{0, 0}, {1, 1}, -4}}},
      {R"(["polygon", [0, 0, 8, 8], 5, 0.4])", {Shape::Polygon{{0, 0, 8, 8}, 5, 0.4, 0}}},
      {R"([0, [1, 1, 2, 2], [0, 0, 0, 0]])", {Shape::Rect{{1, 1, 2, 2}, {0, 0, 0, 0}}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_ok<Shape>(c.text), c.shape) << c.text;
    // Written and read back, the same shape.
    EXPECT_EQ(read_ok<Shape>(compact(c.shape)), c.shape) << c.text;
  }
}

TEST(VectorLiveShape, ReadErrors) {
  expect_errors<Shape>({
      {R"({"rect": [0, 0, 1, 1]})", "missing field `kind`"},
      {R"({"kind": "rect", "rect": [0, 0, 1, 1]})", "missing field `radii`"},
      {R"({"kind": "polygon", "rect": [0, 0, 1, 1], "sides": 6})", "missing field `star_ratio`"},
      {R"({"kind": "line", "from": [0, 0], "to": [1, 1]})", "missing field `weight`"},
      {R"({"kind": "Rect", "rect": [0, 0, 1, 1], "radii": [0, 0, 0, 0]})",
       "unknown variant `Rect`, expected one of `rect`, `ellipse`, `polygon`, `line`"},
      {R"({"kind": 4, "rect": [0, 0, 1, 1]})",
       "invalid value: integer `4`, expected variant index 0 <= i < 4"},
      {R"({"kind": 1.0, "rect": [0, 0, 1, 1]})",
       "invalid type: floating point `1.0`, expected variant identifier"},
      {R"({"kind": "ellipse", "kind": "line"})", "duplicate field `kind`"},
      {R"({"kind": "ellipse", "rect": [0, 0, 1]})",
       "invalid length 3, expected an array of length 4"},
      {R"({"kind": "line", "from": [0], "to": [1, 1], "weight": 1})",
       "invalid length 1, expected an array of length 2"},
      {R"({"kind": "polygon", "rect": [0, 0, 1, 1], "sides": 2.5, "star_ratio": 1})",
       "invalid type: floating point `2.5`, expected u32"},
      {R"({"kind": "polygon", "rect": [0, 0, 1, 1], "sides": 5.0, "star_ratio": 1})",
       "invalid type: floating point `5.0`, expected u32"},
      {R"({"kind": "polygon", "rect": [0, 0, 1, 1], "sides": -1, "star_ratio": 1})",
       "invalid value: integer `-1`, expected u32"},
      {R"(["polygon", [0, 0, 8, 8], 5])",
       "invalid length 2, expected struct variant LiveShape::Polygon with 4 elements"},
      {R"("rect")", "invalid type: string \"rect\", expected internally tagged enum LiveShape"},
  });
}

TEST(VectorLiveShape, FinitenessWalk) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(ostrel::format::finite::check(Shape{Shape::Rect{{0, 0, nan, 1}, {}}}).error().text,
            "rect[2]");
  EXPECT_EQ(ostrel::format::finite::check(Shape{Shape::Polygon{{}, 5, 0.5, nan}}).error().text,
            "corner_radius");
  EXPECT_EQ(ostrel::format::finite::check(Shape{Shape::Line{{0, 0}, {0, nan}, 1}}).error().text,
            "to[1]");
  EXPECT_TRUE(ostrel::format::finite::check(Shape{Shape::Ellipse{{0, 0, 1, 1}}}).has_value());
}

}  // namespace
