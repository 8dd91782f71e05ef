// Flattening: piece counts from the cubic bound, the straight-segment test, duplicate suppression,
// closing, and the path-wide scale factor, against counts worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "vector/flatten.hpp"

namespace {

using namespace ostrel::vector::flatten;
using ostrel::doc::vector::Knot;
using ostrel::doc::vector::Path;
using ostrel::doc::vector::Segment;
using ostrel::doc::vector::Subpath;
using ostrel::geom::Point;

Segment seg(Point a, Point b, Point c, Point d) { return {a, b, c, d}; }

TEST(Flatten, PieceCounts) {
  // D = |(100, -100)| = 141.42, L = 300: ceil(sqrt(0.75 * 141.42 / 0.01)) = 103.
  EXPECT_EQ(pieces(seg({0, 0}, {0, 100}, {100, 100}, {100, 0}), 0.01), 103u);
  // A tiny curve: the tolerance is capped at 0.1 % of L, then floored at 0.0001.
  // D = |(1e-3, -1e-3)| = 1.414e-3, t = 0.0001: ceil(sqrt(0.75 * 14.14)) = 4.
  EXPECT_EQ(pieces(seg({0, 0}, {0, 1e-3}, {1e-3, 1e-3}, {1e-3, 0}), 0.01), 4u);
  EXPECT_EQ(pieces(seg({0, 0}, {0, 1e12}, {1e12, 1e12}, {1e12, 0}), 0.01), 65536u);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(pieces(seg({0, 0}, {nan, 1}, {1, 1}, {1, 0}), 0.01), 1u);
}

TEST(Flatten, StraightSegments) {
  struct Case {
    Segment s;
    bool line;
  };
  const Case cases[] = {
      {seg({0, 0}, {1, 0}, {2, 0}, {3, 0}), true},
      {seg({0, 0}, {0, 0}, {3, 0}, {3, 0}), true},
      {seg({0, 0}, {-1, 0}, {2, 0}, {3, 0}), false},  // on the chord line but beyond an end
      {seg({0, 0}, {1, 1e-6}, {2, 0}, {3, 0}), false},
      {seg({5, 5}, {5, 5}, {5, 5}, {5, 5}), true},  // all four points coincide
      {seg({5, 5}, {5, 6}, {5, 5}, {5, 5}), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_line(c.s), c.line);
  }
}

TEST(Flatten, SubpathShapes) {
  Polyline empty = flatten_subpath(Subpath{}, 0.01);
  EXPECT_TRUE(empty.points.empty());

  Polyline one = flatten_subpath(Subpath{false, {Knot::corner(3, 4)}}, 0.01);
  ASSERT_EQ(one.points.size(), 1u);
  EXPECT_EQ(one.points[0], (std::array<double, 2>{3, 4}));
  EXPECT_TRUE(one.is_anchor[0]);

  // Closed, two straight segments: the closing end repeats the first point and is removed.
  Polyline two = flatten_subpath(Subpath{true, {Knot::corner(0, 0), Knot::corner(10, 0)}}, 0.01);
  EXPECT_EQ(two.points.size(), 2u);
  EXPECT_TRUE(two.closed);

  // A degenerate cubic adds nothing but marks the previous point as an anchor.
  Knot a = Knot::corner(0, 0);
  Knot b = Knot::make_smooth({10, 0}, {5, 5}, {10, 0});
  Knot c = Knot::corner(10, 0);
  Polyline dup = flatten_subpath(Subpath{false, {a, b, c}}, 0.01);
  ASSERT_GE(dup.points.size(), 3u);
  EXPECT_EQ(dup.points.back(), (std::array<double, 2>{10, 0}));
  EXPECT_TRUE(dup.is_anchor.back());
  for (std::size_t i = 1; i + 1 < dup.points.size(); ++i) {
    EXPECT_FALSE(dup.is_anchor[i]);
  }

  // The curve of the piece-count example flattens to 103 pieces after its first point.
  Knot s = Knot::make_smooth({0, 0}, {0, 0}, {0, 100});
  Knot e = Knot::make_smooth({100, 0}, {100, 100}, {100, 0});
  Polyline curve = flatten_subpath(Subpath{false, {s, e}}, 0.01);
  EXPECT_EQ(curve.points.size(), 104u);
  EXPECT_EQ(curve.points.back(), (std::array<double, 2>{100, 0}));
}

TEST(Flatten, PathWideScaleCutsEveryCurve) {
  // Each segment has D = 2350 * sqrt 2 = 3323.4: ceil(sqrt(0.75 * 3323.4 / 0.01)) = 500 pieces.
  // 3000 segments count 1 + 1,500,000 points, over 2^20: each curve keeps
  // floor(500 * 1048576 / 1500001) = 349 pieces.
  Subpath sp;
  for (int k = 0; k <= 3000; ++k) {
    double x = 2350.0 * k;
    sp.knots.push_back(Knot::make_smooth({x, 0}, {x, 2350}, {x, 2350}));
  }
  ASSERT_EQ(pieces(sp.segments()[0], 0.01), 500u);
  Path path{{sp}};
  auto lines = flatten_path(path, 0.01);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].points.size(), 1u + 3000u * 349u);
}

}  // namespace
