// Outlines built from live shapes: knot positions, handles, clamping of the stored numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "doc/vector/live_outline.hpp"

namespace {

using namespace ostrel::doc::vector;
using ostrel::geom::Point;
using Shape = LiveShape;

// Handle length of a quarter circle of radius 1.
const double K = 4.0 / 3.0 * (std::sqrt(2.0) - 1.0);

const Subpath& only_subpath(const Path& path) {
  EXPECT_EQ(path.subpaths.size(), 1u);
  EXPECT_TRUE(path.subpaths.at(0).closed);
  EXPECT_EQ(path.subpaths.at(0).op, PathOp::Combine);
  return path.subpaths.at(0);
}

std::vector<Point> anchors(const Path& path) {
  std::vector<Point> out;
  for (const Knot& k : only_subpath(path).knots) {
    out.push_back(k.anchor);
  }
  return out;
}

void expect_near(const Point& actual, const Point& expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-9) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-9) << what;
}

void expect_knots(const Path& path, const std::vector<Knot>& expected) {
  const auto& knots = only_subpath(path).knots;
  ASSERT_EQ(knots.size(), expected.size());
  for (std::size_t i = 0; i < knots.size(); ++i) {
    SCOPED_TRACE(i);
    expect_near(knots[i].anchor, expected[i].anchor, "anchor");
    expect_near(knots[i].in_ctrl, expected[i].in_ctrl, "in");
    expect_near(knots[i].out_ctrl, expected[i].out_ctrl, "out");
    EXPECT_EQ(knots[i].smooth, expected[i].smooth);
  }
}

Knot corner(double x, double y) { return Knot::corner(x, y); }

TEST(VectorLiveOutline, RectanglesNormaliseTheBoxAndScaleOverrunningRadii) {
  const std::vector<Point> plain = {{0, 0}, {100, 0}, {100, 50}, {0, 50}};
  EXPECT_EQ(anchors(live_shape_path(Shape{Shape::Rect{{0, 0, 100, 50}, {}}})), plain);
  EXPECT_EQ(anchors(live_shape_path(Shape{Shape::Rect{{100, 50, -100, -50}, {-3, -1, 0, -7}}})),
            plain);

  // 60 + 60 on a side of 100: every radius scaled by 100 / 120, so the top side is all arc and
  // its two arcs meet in one knot.
  const double h = 50 * K;
  expect_knots(
      live_shape_path(Shape{Shape::Rect{{0, 0, 100, 100}, {60, 60, 0, 0}}}),
      {Knot{{0, 50}, {0, 50}, {0, 50 - h}, true}, Knot{{50, 0}, {50 - h, 0}, {50 + h, 0}, true},
       Knot{{100, 50}, {100, 50 - h}, {100, 50}, true}, corner(100, 100), corner(0, 100)});

  // One rounded corner keeps its radius where it fits.
  expect_knots(
      live_shape_path(Shape{Shape::Rect{{10, 20, 100, 80}, {0, 0, 8, 0}}}),
      {corner(10, 20), corner(110, 20), Knot{{110, 92}, {110, 92}, {110, 92 + 8 * K}, true},
       Knot{{102, 100}, {102 + 8 * K, 100}, {102, 100}, true}, corner(10, 100)});
}

TEST(VectorLiveOutline, EllipseIsFourSmoothQuarterArcsFromTheTop) {
  const double hx = 30 * K;
  const double hy = 10 * K;
  expect_knots(live_shape_path(Shape{Shape::Ellipse{{60, 20, -60, 20}}}),
               {Knot{{30, 20}, {30 - hx, 20}, {30 + hx, 20}, true},
                Knot{{60, 30}, {60, 30 - hy}, {60, 30 + hy}, true},
                Knot{{30, 40}, {30 + hx, 40}, {30 - hx, 40}, true},
                Knot{{0, 30}, {0, 30 + hy}, {0, 30 - hy}, true}});
}

TEST(VectorLiveOutline, PolygonCornersStartAtTheTopAndRunClockwise) {
  struct Case {
    std::uint32_t sides;
    double star_ratio;
    std::vector<Point> corners;
  };
  const double s = std::sin(std::numbers::pi / 3) * 50;  // a corner of a triangle at 30 degrees
  const double c36 = std::cos(std::numbers::pi / 5);
  const double s36 = std::sin(std::numbers::pi / 5);
  const Case cases[] = {
      {4, 1.0, {{50, 0}, {100, 50}, {50, 100}, {0, 50}}},
      // Too few sides build a triangle; a ratio of 0 or 1 is no star.
      {0, 0.0, {{50, 0}, {50 + s, 75}, {50 - s, 75}}},
      {2, 1.0, {{50, 0}, {50 + s, 75}, {50 - s, 75}}},
      // A five-pointed star: ten corners, every second one on the half-size ellipse.
      {5,
       0.5,
       {{50, 0},
        {50 + 25 * s36, 50 - 25 * c36},
        {50 + 50 * std::cos(-std::numbers::pi / 10), 50 + 50 * std::sin(-std::numbers::pi / 10)},
        {50 + 25 * std::cos(std::numbers::pi / 10), 50 + 25 * std::sin(std::numbers::pi / 10)},
        {50 + 50 * s36, 50 + 50 * c36},
        {50, 75},
        {50 - 50 * s36, 50 + 50 * c36},
        {50 - 25 * std::cos(std::numbers::pi / 10), 50 + 25 * std::sin(std::numbers::pi / 10)},
        {50 - 50 * std::cos(-std::numbers::pi / 10), 50 + 50 * std::sin(-std::numbers::pi / 10)},
        {50 - 25 * s36, 50 - 25 * c36}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sides);
    Path path = live_shape_path(Shape{Shape::Polygon{{0, 0, 100, 100}, c.sides, c.star_ratio, 0}});
    std::vector<Knot> expected;
    for (const Point& p : c.corners) {
      expected.push_back(Knot::corner(p.x, p.y));
    }
    expect_knots(path, expected);
  }
  // The first corner is exactly the top centre of the box.
  EXPECT_EQ(anchors(live_shape_path(Shape{Shape::Polygon{{3, 7, 10, 20}, 7, 1.0, 0}}))[0],
            (Point{8, 7}));
  EXPECT_EQ(
      only_subpath(live_shape_path(Shape{Shape::Polygon{{0, 0, 1, 1}, 500, 1.0, 0}})).knots.size(),
      100u);
}

TEST(VectorLiveOutline, PolygonCornersRoundWithinHalfOfEachEdge) {
  // A diamond with right-angled corners: a radius of 10 starts each arc 10 along both edges.
  const double d = 10 / std::sqrt(2.0);
  const double h = 10 * K / std::sqrt(2.0);
  Path rounded = live_shape_path(Shape{Shape::Polygon{{0, 0, 100, 100}, 4, 1.0, 10}});
  const auto& knots = only_subpath(rounded).knots;
  ASSERT_EQ(knots.size(), 8u);
  expect_near(knots[0].anchor, {50 - d, d}, "arc start");
  expect_near(knots[0].out_ctrl, {50 - d + h, d - h}, "start handle");
  expect_near(knots[1].anchor, {50 + d, d}, "arc end");
  expect_near(knots[1].in_ctrl, {50 + d - h, d - h}, "end handle");

  // A radius beyond half an edge is cut back: neighbouring arcs meet at the edge midpoints.
  Path circle = live_shape_path(Shape{Shape::Polygon{{0, 0, 100, 100}, 4, 1.0, 1000}});
  const auto& mid = only_subpath(circle).knots;
  ASSERT_EQ(mid.size(), 4u);
  const Point midpoints[] = {{25, 25}, {75, 25}, {75, 75}, {25, 75}};
  for (std::size_t i = 0; i < 4; ++i) {
    expect_near(mid[i].anchor, midpoints[i], "midpoint");
    EXPECT_TRUE(mid[i].smooth);
  }
}

TEST(VectorLiveOutline, LinesAreFourCornersAroundTheSegment) {
  EXPECT_EQ(anchors(live_shape_path(Shape{Shape::Line{{0, 0}, {10, 0}, 2}})),
            (std::vector<Point>{{0, -1}, {10, -1}, {10, 1}, {0, 1}}));
  // A negative weight is no thickness.
  EXPECT_EQ(anchors(live_shape_path(Shape{Shape::Line{{0, 0}, {0, 10}, -4}})),
            (std::vector<Point>{{0, 0}, {0, 10}, {0, 10}, {0, 0}}));
  Path diagonal = live_shape_path(Shape{Shape::Line{{0, 0}, {3, 4}, 10}});
  expect_knots(diagonal, {corner(4, -3), corner(7, 1), corner(-1, 7), corner(-4, 3)});
}

}  // namespace
