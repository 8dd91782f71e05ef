// The band scanline rasterizer: exact areas of squares and crossing edges, fill rules and
// component operations, inversion, dropped non-finite points, and parallel chunks agreeing with
// one sequential pass.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "vector/raster.hpp"

namespace {

using namespace ostrel::vector::raster;
using ostrel::geom::Rect;

Polygon square(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

Polygon reversed(Polygon p) { return {p.rbegin(), p.rend()}; }

float at(const std::vector<float>& v, const Rect& r, int x, int y) {
  return v[static_cast<std::size_t>(y - r.y0) * r.width() + static_cast<std::size_t>(x - r.x0)];
}

TEST(Rasterizer, EmptyAndInverted) {
  Rasterizer plain;
  plain.sort_edges();
  Rect r{0, 0, 3, 2};
  EXPECT_EQ(plain.render(r), std::vector<float>(6, 0.0f));
  EXPECT_FALSE(plain.pixel_bounds());
  Rasterizer inv(true);
  inv.sort_edges();
  EXPECT_EQ(inv.render(r), std::vector<float>(6, 1.0f));
  EXPECT_TRUE(plain.render(Rect{}).empty());
}

TEST(Rasterizer, SquareAreas) {
  Rasterizer unit;
  unit.add_component(std::vector<Polygon>{square(0, 0, 1, 1)}, PathOp::Combine, FillRule::NonZero);
  Rect r{-1, -1, 2, 2};
  auto v = unit.render(r);
  for (int y = -1; y < 2; ++y) {
    for (int x = -1; x < 2; ++x) {
      EXPECT_FLOAT_EQ(at(v, r, x, y), x == 0 && y == 0 ? 1.0f : 0.0f) << x << "," << y;
    }
  }
  Rasterizer half;
  half.add_component(std::vector<Polygon>{square(0.5, 0.5, 1.5, 1.5)}, PathOp::Combine,
                     FillRule::NonZero);
  Rect q{0, 0, 3, 3};
  auto w = half.render(q);
  const float expected[3][3] = {{0.25f, 0.25f, 0}, {0.25f, 0.25f, 0}, {0, 0, 0}};
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) {
      EXPECT_NEAR(at(w, q, x, y), expected[y][x], 1e-6) << x << "," << y;
    }
  }
  EXPECT_EQ(half.pixel_bounds(), (Rect{0, 0, 3, 3}));
  // Inverted: the complement.
  Rasterizer inv(true);
  inv.add_component(std::vector<Polygon>{square(0.5, 0.5, 1.5, 1.5)}, PathOp::Combine,
                    FillRule::NonZero);
  auto iv = inv.render(q);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) {
      EXPECT_NEAR(at(iv, q, x, y), 1.0f - expected[y][x], 1e-6);
    }
  }
}

// Two squares overlapping in the pixel (1, 1): a = (0,0)-(2,2), b = (1,1)-(3,3).
struct OpCase {
  const char* name;
  bool one_component;
  bool b_reversed;
  FillRule rule;
  PathOp op;
  float only_a;   // pixel (0, 0)
  float overlap;  // pixel (1, 1)
  float only_b;   // pixel (2, 2)
};

TEST(Rasterizer, FillRulesAndOperations) {
  const OpCase cases[] = {
      {"nonzero same direction", true, false, FillRule::NonZero, PathOp::Combine, 1, 1, 1},
      {"evenodd same direction", true, false, FillRule::EvenOdd, PathOp::Combine, 1, 0, 1},
      {"nonzero opposite", true, true, FillRule::NonZero, PathOp::Combine, 1, 0, 1},
      {"evenodd opposite", true, true, FillRule::EvenOdd, PathOp::Combine, 1, 0, 1},
      {"combine", false, false, FillRule::NonZero, PathOp::Combine, 1, 1, 1},
      {"subtract", false, false, FillRule::NonZero, PathOp::Subtract, 1, 0, 0},
      {"intersect", false, false, FillRule::NonZero, PathOp::Intersect, 0, 1, 0},
      {"exclude", false, false, FillRule::NonZero, PathOp::Exclude, 1, 0, 1},
  };
  Rect r{0, 0, 3, 3};
  for (const auto& c : cases) {
    Polygon a = square(0, 0, 2, 2);
    Polygon b = square(1, 1, 3, 3);
    if (c.b_reversed) {
      b = reversed(b);
    }
    Rasterizer ras;
    if (c.one_component) {
      ras.add_component(std::vector<Polygon>{a, b}, PathOp::Combine, c.rule);
    } else {
      ras.push_component(std::vector<Polygon>{a}, PathOp::Combine, c.rule);
      ras.push_component(std::vector<Polygon>{b}, c.op, c.rule);
      ras.sort_edges();
    }
    auto v = ras.render(r);
    EXPECT_FLOAT_EQ(at(v, r, 0, 0), c.only_a) << c.name;
    EXPECT_FLOAT_EQ(at(v, r, 1, 1), c.overlap) << c.name;
    EXPECT_FLOAT_EQ(at(v, r, 2, 2), c.only_b) << c.name;
  }
}

TEST(Rasterizer, SubtractedHoleHasAntialiasedEdges) {
  Rasterizer ras;
  ras.push_component(std::vector<Polygon>{square(0, 0, 4, 4)}, PathOp::Combine, FillRule::NonZero);
  ras.push_component(std::vector<Polygon>{square(1.5, 1, 3, 3)}, PathOp::Subtract,
                     FillRule::NonZero);
  ras.sort_edges();
  Rect r{0, 0, 4, 4};
  auto v = ras.render(r);
  EXPECT_FLOAT_EQ(at(v, r, 0, 1), 1.0f);
  EXPECT_NEAR(at(v, r, 1, 1), 0.5f, 1e-6);  // the hole's left edge at x = 1.5
  EXPECT_FLOAT_EQ(at(v, r, 2, 1), 0.0f);
  EXPECT_FLOAT_EQ(at(v, r, 2, 3), 1.0f);
}

TEST(Rasterizer, SamePolygonTwiceCombinesToOne) {
  Rasterizer ras;
  ras.push_component(std::vector<Polygon>{square(0, 0, 2, 2)}, PathOp::Combine, FillRule::NonZero);
  ras.push_component(std::vector<Polygon>{square(0, 0, 2, 2)}, PathOp::Combine, FillRule::NonZero);
  ras.sort_edges();
  EXPECT_EQ(ras.render(Rect{0, 0, 2, 2}), std::vector<float>(4, 1.0f));
}

TEST(Rasterizer, CrossingEdgesSplitAtTheCrossing) {
  // A bow tie whose sides cross at (1, 0.5): a triangle of area 0.5 in each of the two pixels.
  Rasterizer ras;
  ras.add_component(std::vector<Polygon>{{{0, 0}, {2, 1}, {2, 0}, {0, 1}}}, PathOp::Combine,
                    FillRule::NonZero);
  auto v = ras.render(Rect{0, 0, 2, 1});
  EXPECT_NEAR(v[0], 0.5f, 1e-6);
  EXPECT_NEAR(v[1], 0.5f, 1e-6);
}

TEST(Rasterizer, NonFinitePointsDropTheirSides) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The square (0,0)-(2,2) with a NaN point between its last two corners: the two sides through
  // the NaN point are lost (one of them would have been the horizontal bottom), the left and right
  // sides remain, so the square still fills.
  Rasterizer ras;
  ras.add_component(std::vector<Polygon>{{{0, 0}, {2, 0}, {2, 2}, {nan, 1}, {0, 2}}},
                    PathOp::Combine, FillRule::NonZero);
  auto v = ras.render(Rect{-2, 0, 4, 2});
  const std::vector<float> row{0, 0, 1, 1, 0, 0};
  EXPECT_EQ(std::vector<float>(v.begin(), v.begin() + 6), row);
  EXPECT_EQ(std::vector<float>(v.begin() + 6, v.end()), row);
  EXPECT_EQ(ras.bounds(), (std::array<double, 4>{0, 0, 2, 2}));
}

TEST(Rasterizer, ParallelChunksMatchOneSequentialPass) {
  Rasterizer ras;
  Polygon star;
  for (int k = 0; k < 10; ++k) {
    double angle = k * 3.14159265358979 / 5.0;
    double radius = k % 2 == 0 ? 140.0 : 55.0;
    star.push_back({150 + radius * std::cos(angle), 150 + radius * std::sin(angle)});
  }
  ras.add_component(std::vector<Polygon>{star}, PathOp::Combine, FillRule::EvenOdd);
  Rect r{0, 0, 300, 300};
  std::vector<float> one(90000, 0.0f);
  ras.render_into(r, one);
  EXPECT_EQ(ras.render(r), one);
  double area = 0;
  for (float c : one) {
    area += c;
  }
  // Shoelace area of the star polygon.
  double shoelace = 0;
  for (std::size_t i = 0; i < star.size(); ++i) {
    const auto& p = star[i];
    const auto& q = star[(i + 1) % star.size()];
    shoelace += p[0] * q[1] - q[0] * p[1];
  }
  EXPECT_NEAR(area, std::fabs(shoelace) / 2.0, 1e-2);
}

}  // namespace
