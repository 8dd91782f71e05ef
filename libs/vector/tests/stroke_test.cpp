// Stroke outlining: invalid styles, dots, corners with miter, bevel and round joins, dashes on open
// and closed polylines, and the area of a simple stroke against its true area.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "vector/raster.hpp"
#include "vector/stroke.hpp"

namespace {

using namespace ostrel::vector::stroke;
using ostrel::vector::flatten::Polyline;

Polyline line(std::vector<Point> pts, bool closed = false) {
  Polyline p;
  p.points = std::move(pts);
  p.is_anchor.assign(p.points.size(), true);
  p.closed = closed;
  return p;
}

StrokeStyle style(double width, Cap cap = Cap::Butt, Join join = Join::Miter, double miter = 4) {
  StrokeStyle s;
  s.width = width;
  s.cap = cap;
  s.join = join;
  s.miter_limit = miter;
  return s;
}

double area(const std::vector<Polygon>& polys) {
  double a = 0;
  for (const auto& p : polys) {
    a += signed_area(p) / 2.0;
  }
  return a;
}

TEST(Stroke, InvalidStylesDrawNothing) {
  const std::vector<Polyline> l{line({{0, 0}, {10, 0}})};
  for (double w : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_TRUE(stroke_polygons(l, style(w), 0.01).empty()) << w;
  }
  EXPECT_TRUE(stroke_polygons(l, style(2, Cap::Butt, Join::Miter, 0.5), 0.01).empty());
}

TEST(Stroke, Dots) {
  const std::vector<Polyline> dot{line({{5, 5}})};
  EXPECT_TRUE(stroke_polygons(dot, style(4, Cap::Butt), 0.01).empty());
  auto square = stroke_polygons(dot, style(4, Cap::Square), 0.01);
  ASSERT_EQ(square.size(), 1u);
  EXPECT_NEAR(area(square), 16.0, 1e-9);
  auto round = stroke_polygons(dot, style(4, Cap::Round), 0.01);
  ASSERT_EQ(round.size(), 1u);
  EXPECT_GE(round[0].size(), 8u);
  // The area-preserving radius: the polygon covers the circle's area.
  EXPECT_NEAR(area(round), 3.14159265358979 * 4.0, 1e-6);
}

TEST(Stroke, SegmentWithCaps) {
  const std::vector<Polyline> seg{line({{0, 0}, {10, 0}})};
  EXPECT_NEAR(area(stroke_polygons(seg, style(2, Cap::Butt), 0.01)), 20.0, 1e-9);
  // Two square caps add a 1 x 2 rectangle at each end.
  EXPECT_NEAR(area(stroke_polygons(seg, style(2, Cap::Square), 0.01)), 24.0, 1e-9);
  // A closed polyline of two points is stroked as an open segment with two caps.
  EXPECT_EQ(stroke_polygons(std::vector<Polyline>{line({{0, 0}, {10, 0}}, true)},
                            style(2, Cap::Square), 0.01)
                .size(),
            3u);
}

TEST(Stroke, CornersOfASquare) {
  const std::vector<Polyline> sq{line({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true)};
  auto miter = stroke_polygons(sq, style(2, Cap::Butt, Join::Miter, 4), 0.01);
  ASSERT_EQ(miter.size(), 8u);
  for (std::size_t i = 1; i < 8; i += 2) {
    EXPECT_EQ(miter[i].size(), 4u);  // miter quadrilaterals (1 / cos 45 = 1.414 within 4)
  }
  auto bevel = stroke_polygons(sq, style(2, Cap::Butt, Join::Miter, 1.4), 0.01);
  ASSERT_EQ(bevel.size(), 8u);
  for (std::size_t i = 1; i < 8; i += 2) {
    EXPECT_EQ(bevel[i].size(), 3u);
  }
  // The union of a mitered square outline of width 2 is the 12 x 12 square minus the 8 x 8 hole.
  ostrel::vector::raster::Rasterizer r;
  r.add_component(miter, ostrel::vector::raster::PathOp::Combine,
                  ostrel::vector::raster::FillRule::NonZero);
  double covered = 0;
  for (float c : r.render({-2, -2, 13, 13})) {
    covered += c;
  }
  EXPECT_NEAR(covered, 144.0 - 64.0, 1e-4);
}

TEST(Stroke, Reversal) {
  const std::vector<Polyline> back{line({{0, 0}, {10, 0}, {0, 0.0}})};
  // The polyline doubles back: cleaning keeps three points; with Miter the join is a degenerate
  // bevel that is dropped, with Round a half-circle fan.
  auto miter = stroke_polygons(back, style(2, Cap::Butt, Join::Miter), 0.01);
  EXPECT_EQ(miter.size(), 2u);
  auto round = stroke_polygons(back, style(2, Cap::Butt, Join::Round), 0.01);
  ASSERT_EQ(round.size(), 3u);
  EXPECT_NEAR(area({round[1]}), 3.14159265358979 / 2.0, 0.01);
}

TEST(Stroke, DashesOnAnOpenLine) {
  std::uint64_t budget = DASH_STEP_BUDGET;
  const std::vector<double> pattern{10};
  auto dashes = dash_polyline_budgeted(line({{0, 0}, {100, 0}}), pattern, 0, budget);
  ASSERT_EQ(dashes.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_NEAR(dashes[i].points.front()[0], 20.0 * i, 1e-9);
    EXPECT_NEAR(dashes[i].points.back()[0], 20.0 * i + 10, 1e-9);
  }
  budget = DASH_STEP_BUDGET;
  auto shifted = dash_polyline_budgeted(line({{0, 0}, {100, 0}}), pattern, 5, budget);
  EXPECT_NEAR(shifted[0].points.back()[0], 5.0, 1e-9);
  const std::vector<double> bad[] = {std::vector<double>(33, 1.0), {5, -1}, {0, 0}};
  for (const auto& b : bad) {
    budget = DASH_STEP_BUDGET;
    EXPECT_TRUE(dash_polyline_budgeted(line({{0, 0}, {100, 0}}), b, 0, budget).empty());
  }
  budget = DASH_STEP_BUDGET;
  EXPECT_TRUE(dash_polyline_budgeted(line({{0, 0}, {100, 0}}), pattern,
                                     std::numeric_limits<double>::quiet_NaN(), budget)
                  .empty());
}

TEST(Stroke, DashesOnAClosedSquare) {
  const Polyline sq = line({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true);
  const std::vector<double> pattern{10, 10};
  std::uint64_t budget = DASH_STEP_BUDGET;
  auto plain = dash_polyline_budgeted(sq, pattern, 0, budget);
  ASSERT_EQ(plain.size(), 20u);
  EXPECT_EQ(plain.back().points.back(), (Point{0, 10}));  // the last dash ends at 390
  budget = DASH_STEP_BUDGET;
  auto across = dash_polyline_budgeted(sq, pattern, 5, budget);
  ASSERT_EQ(across.size(), 20u);
  // The piece from 395 to 400 and the piece from 0 to 5 are one dash across the start.
  EXPECT_EQ(across.front().points.front(), (Point{0, 5}));
  EXPECT_EQ(across.front().points.back(), (Point{5, 0}));
}

TEST(Stroke, DashBudgetDrawsTheRestSolid) {
  const std::vector<double> pattern{1, 1};
  std::uint64_t budget = 10;
  auto dashes = dash_polyline_budgeted(line({{0, 0}, {100, 0}}), pattern, 0, budget);
  EXPECT_EQ(budget, 0u);
  ASSERT_FALSE(dashes.empty());
  EXPECT_EQ(dashes.back().points.back(), (Point{100, 0}));
  EXPECT_NEAR(dashes.back().points.front()[0], 10.0, 1e-9);
}

}  // namespace
