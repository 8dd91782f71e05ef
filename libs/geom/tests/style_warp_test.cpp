// Preset style patches, the arc fan and the cylinder mesh, against worked values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "geom/warp/style_warp.hpp"

using ostrel::geom::Point;
using ostrel::geom::warp::StyleWarp;
using ostrel::geom::warp::WarpStyle;
namespace warp = ostrel::geom::warp;

namespace {

constexpr std::array<double, 4> BOX{0, 0, 200, 100};

void expect_near(Point a, Point b, double tol = 1e-12) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
}

warp::Grid grid(WarpStyle style, double bend, double h = 0, double v = 0, bool vertical = false) {
  return StyleWarp::make(style, vertical, BOX, bend, h, v).value().grid();
}

TEST(StyleWarp, Absent) {
  for (WarpStyle s : {WarpStyle::None, WarpStyle::Custom, WarpStyle::Cylinder}) {
    EXPECT_FALSE(StyleWarp::make(s, false, BOX, 50, 0, 0));
  }
  EXPECT_FALSE(StyleWarp::make(WarpStyle::Arc, false, {0, 0, 0, 100}, 50, 0, 0));
  EXPECT_FALSE(StyleWarp::make(WarpStyle::Arc, false, {0, 10, 100, 5}, 50, 0, 0));
  EXPECT_FALSE(StyleWarp::make(WarpStyle::Arc, false, {std::nan(""), 0, 100, 5}, 50, 0, 0));
  EXPECT_FALSE(StyleWarp::make(WarpStyle::Arc, false, BOX, std::nan(""), 0, 0));
  EXPECT_FALSE(StyleWarp::make(WarpStyle::Flag, false, BOX, 0, 0, -0.0));
  EXPECT_TRUE(StyleWarp::make(WarpStyle::Flag, false, BOX, 0, 1e-300, 0));
}

TEST(StyleWarp, PercentagesClamp) {
  EXPECT_EQ(grid(WarpStyle::Wave, 150), grid(WarpStyle::Wave, 100));
  EXPECT_EQ(grid(WarpStyle::Rise, -1000), grid(WarpStyle::Rise, -100));
}

TEST(StyleWarp, ArcWorkedExample) {
  auto sw = StyleWarp::make(WarpStyle::Arc, false, BOX, 50, 0, 0).value();
  const auto& p = sw.grid();
  expect_near(p[0][0], {-0.3535533905932736, 0.29289321881345254});
  expect_near(p[0][1], {0.117851130197758, -0.6499158227686105});
  expect_near(p[3][0], {0, 1});
  expect_near(p[3][1], {0.2761423749153967, 0.44771525016920644});
  expect_near(sw.apply(0, 100), {0, 100}, 1e-9);
  expect_near(sw.apply(200, 100), {200, 100}, 1e-9);
  // A negative bend passes the top row through the top corners and bows downward.
  auto down = grid(WarpStyle::Arc, -50);
  expect_near(down[0][0], {0, 0});
  expect_near(down[0][3], {1, 0});
  EXPECT_GT(down[0][1].y, 0);
}

TEST(StyleWarp, SingleArcStyles) {
  auto upper = grid(WarpStyle::ArcUpper, 100);
  EXPECT_NEAR(upper[0][1].x, 0, 1e-15);
  EXPECT_NEAR(upper[0][1].y, -4.0 / 3.0, 1e-12);
  EXPECT_NEAR(upper[0][2].x, 1, 1e-15);
  EXPECT_NEAR(upper[0][2].y, -4.0 / 3.0, 1e-12);
  EXPECT_NEAR(upper[1][1].y, upper[0][1].y + (1 - upper[0][1].y) / 3, 1e-12);  // inner blend
  auto lower = grid(WarpStyle::ArcLower, 100);
  EXPECT_NEAR(lower[3][1].y, 1 + 4.0 / 3.0, 1e-12);
  EXPECT_EQ(lower[0], warp::identity_grid()[0]);
  auto bulge = grid(WarpStyle::Bulge, 100);
  EXPECT_EQ(bulge[0][1], upper[0][1]);
  EXPECT_EQ(bulge[3][1], lower[3][1]);
  auto arch = grid(WarpStyle::Arch, 100);
  for (int r = 0; r < 4; ++r) {
    EXPECT_NEAR(arch[r][1].y, r / 3.0 - 4.0 / 3.0, 1e-12);
  }
  // Below the arc threshold the grid stays the identity, yet the warp exists.
  auto tiny = StyleWarp::make(WarpStyle::ArcLower, false, BOX, 5e-8, 0, 0);
  ASSERT_TRUE(tiny);
  EXPECT_EQ(tiny->grid(), warp::identity_grid());
}

TEST(StyleWarp, DistortionsDependOnOrientation) {
  auto h = grid(WarpStyle::Flag, 0, 30, -20, false);
  expect_near(h[0][0], {-0.07, 0.15});
  expect_near(h[3][3], {0.87, 1.15});
  auto v = grid(WarpStyle::Flag, 0, 30, -20, true);
  expect_near(v[0][0], {-0.1, 0.18});
  expect_near(v[3][3], {0.9, 1.12});
  for (auto [hd, vd] : {std::pair{30.0, 0.0}, std::pair{0.0, -20.0}}) {
    auto a = grid(WarpStyle::Flag, 0, hd, vd, false);
    auto b = grid(WarpStyle::Flag, 0, hd, vd, true);
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) {
        expect_near(a[r][c], b[r][c]);
      }
    }
  }
}

TEST(StyleWarp, InnerPointStyles) {
  auto twist = grid(WarpStyle::Twist, 30);
  expect_near(twist[1][1], {1.0 / 3.0 + 0.3, 1.0 / 3.0});
  expect_near(twist[1][2], {2.0 / 3.0, 1.0 / 3.0 + 0.3});
  expect_near(twist[2][2], {2.0 / 3.0 - 0.3, 2.0 / 3.0});
  expect_near(twist[2][1], {1.0 / 3.0, 2.0 / 3.0 - 0.3});
  auto back = grid(WarpStyle::Twist, -30);
  expect_near(back[1][1], {1.0 / 3.0, 1.0 / 3.0 + 0.3});
  expect_near(back[1][2], {2.0 / 3.0 - 0.3, 1.0 / 3.0});
  auto inflate = grid(WarpStyle::Inflate, 30);
  auto squeeze = grid(WarpStyle::Squeeze, 30);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      EXPECT_EQ(inflate[r][c].y, squeeze[r][c].y);
    }
  }
  EXPECT_NEAR(inflate[1][0].x, -0.1, 1e-15);
  EXPECT_NEAR(squeeze[1][0].x, 0.1, 1e-15);
  auto fisheye = grid(WarpStyle::Fisheye, 30);
  expect_near(fisheye[2][2], {2.0 / 3.0 + 0.2, 2.0 / 3.0 + 0.2});
  auto fish = grid(WarpStyle::Fish, 30);
  EXPECT_NEAR(fish[0][1].y, -0.6, 1e-15);
  EXPECT_NEAR(fish[3][2].y, 1 - 0.6, 1e-15);
  auto rise = grid(WarpStyle::Rise, 30);
  EXPECT_NEAR(rise[2][1].y, 2.0 / 3.0 + 0.6, 1e-15);
  EXPECT_EQ(rise[2][2].y, 2.0 / 3.0);
  auto wave = grid(WarpStyle::Wave, 30);
  EXPECT_EQ(wave[0][1].y, 0);
  EXPECT_NEAR(wave[1][1].y, 1.0 / 3.0 + 0.4, 1e-15);
  auto shell = grid(WarpStyle::ShellLower, 50);
  auto fan = warp::arc_grid(-0.5, 0.5);
  EXPECT_EQ(shell[3], fan[3]);
  EXPECT_EQ(shell[2][0], fan[2][0]);
  EXPECT_EQ(shell[0], warp::identity_grid()[0]);
}

TEST(StyleWarp, MeshAndSegments) {
  auto sw = StyleWarp::make(WarpStyle::Bulge, false, {10, 20, 210, 120}, 40, 10, 0).value();
  auto mesh = sw.mesh();
  EXPECT_EQ(mesh.us, (std::vector<double>{0, 1}));
  ASSERT_EQ(mesh.points.size(), 16u);
  for (double u : {0.0, 0.3, 1.0}) {
    for (double v : {0.0, 0.6, 1.0}) {
      expect_near(mesh.eval(u, v), sw.apply(10 + 200 * u, 20 + 100 * v), 1e-9);
    }
  }
  EXPECT_EQ(StyleWarp::make(WarpStyle::Flag, false, {0, 0, 100, 10}, 20, 0, 0)->max_segment(), 0.5);
  EXPECT_EQ(StyleWarp::make(WarpStyle::Flag, false, {0, 0, 640, 480}, 20, 0, 0)->max_segment(),
            15.0);
}

TEST(CylinderMesh, WorkedExample) {
  const std::vector<double> values{100, 300, 500, 100, 0.2, 0.3, 0.5};
  auto mesh = warp::cylinder_mesh(values).value();
  ASSERT_EQ(mesh.us.size(), 5u);
  EXPECT_NEAR(mesh.us[1], 0.039295, 1e-12);
  EXPECT_EQ(mesh.us[2], 0.5);
  EXPECT_NEAR(mesh.us[3], 0.960705, 1e-12);
  const Point top[] = {
      {100, 119.57508}, {186.418, 140.37644}, {300, 140}, {413.582, 140.37644}, {500, 119.57508}};
  for (int c = 0; c < 5; ++c) {
    expect_near(mesh.point(4 + c, 0), top[c], 1e-9);
  }
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(mesh.point(c, 0), (Point{100, 100}));
    EXPECT_EQ(mesh.point(9 + c, 0), (Point{500, 100}));
  }
  expect_near(mesh.point(6, 3), {300, 300 + 0.3 * 200}, 1e-9);
  expect_near(mesh.point(6, 1), {300, 140 + (360 - 140) / 3.0}, 1e-9);
  auto split = [&](double wrap) {
    std::vector<double> v = values;
    v[6] = wrap;
    return warp::cylinder_mesh(v).value().us[1];
  };
  EXPECT_EQ(split(1), 0.005686);
  EXPECT_EQ(split(0), 0.166169);
  EXPECT_EQ(split(-2), 0.166169);
  EXPECT_EQ(split(7), 0.005686);
}

TEST(CylinderMesh, Absent) {
  std::vector<double> ok{100, 300, 500, 100, 0.2, 0.3, 0.5};
  EXPECT_FALSE(warp::cylinder_mesh(std::vector<double>(ok.begin(), ok.end() - 1)));
  auto eight = ok;
  eight.push_back(1);
  EXPECT_FALSE(warp::cylinder_mesh(eight));
  auto nan = ok;
  nan[4] = std::nan("");
  EXPECT_FALSE(warp::cylinder_mesh(nan));
  auto flat = ok;
  flat[2] = flat[0];
  EXPECT_FALSE(warp::cylinder_mesh(flat));
  auto overflow = ok;
  overflow[4] = 1e308;
  overflow[2] = 1e308;
  EXPECT_FALSE(warp::cylinder_mesh(overflow));
}

}  // namespace
