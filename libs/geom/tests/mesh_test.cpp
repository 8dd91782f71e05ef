// Bezier warp meshes: identity grids, evaluation with forgiven parameters, inversion, splitting
// and merging, transposing, validity and the JSON form.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/json/writer.hpp"
#include "format/finite.hpp"
#include "geom/warp/mesh.hpp"

using ostrel::geom::Point;
using ostrel::geom::warp::BezierMesh;
namespace json = ostrel::base::json;

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

void expect_near(Point a, Point b, double tol = 1e-9) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
}

// A one-patch mesh with curved rows, so splits and merges have work to do.
BezierMesh curved() {
  BezierMesh m = BezierMesh::identity({0, 0, 90, 60}, 1, 1);
  m.points[1] = {30, -20};
  m.points[6] = {50, 35};
  m.points[14] = {70, 80};
  return m;
}

TEST(BezierMesh, IdentityGrid) {
  EXPECT_EQ(BezierMesh::identity({0, 0, 1, 1}, 0, 1).us.size(), 2u);
  EXPECT_EQ(BezierMesh::identity({0, 0, 1, 1}, 100, 1).us.size(), 65u);
  BezierMesh m = BezierMesh::identity({0, 0, 100, 50}, 2, 1);
  EXPECT_EQ(m.us, (std::vector<double>{0, 0.5, 1}));
  EXPECT_EQ(m.vs, (std::vector<double>{0, 1}));
  EXPECT_EQ(m.nx(), 7u);
  EXPECT_EQ(m.ny(), 4u);
  EXPECT_TRUE(m.is_valid());
  expect_near(m.eval(0.25, 0.5), {25, 25});
  expect_near(m.point(3, 3), {50, 50});
  EXPECT_EQ(m.point(0, 4), (Point{}));
}

TEST(BezierMesh, ParametersAreForgiven) {
  BezierMesh m = curved();
  Point left = m.eval(0, 0.5);
  EXPECT_EQ(m.eval(std::nan(""), 0.5), left);
  EXPECT_EQ(m.eval(INF, 0.5), left);
  EXPECT_EQ(m.eval(-3, 0.5), left);
  EXPECT_EQ(m.eval(7, 0.5), m.eval(1, 0.5));
  BezierMesh short_knots{{0}, {0, 1}, std::vector<Point>(4, Point{5, 5})};
  EXPECT_EQ(short_knots.eval(0.5, 0.5), (Point{}));
  BezierMesh missing_points = BezierMesh::identity({0, 0, 1, 1}, 1, 1);
  missing_points.points.pop_back();
  EXPECT_EQ(missing_points.eval(0.5, 0.5), (Point{}));
}

TEST(BezierMesh, ParamAtInvertsEval) {
  BezierMesh m = BezierMesh::identity({0, 0, 100, 100}, 1, 1);
  auto [u, v] = m.param_at({30, 70});
  EXPECT_NEAR(u, 0.3, 1e-9);
  EXPECT_NEAR(v, 0.7, 1e-9);
  EXPECT_EQ(m.param_at({-500, 40}).first, 0);
  BezierMesh c = curved();
  Point target = c.eval(0.42, 0.63);
  auto [cu, cv] = c.param_at(target);
  expect_near(c.eval(cu, cv), target, 1e-6);
}

TEST(BezierMesh, SplitKeepsTheSurfaceAndRemoveRestoresIt) {
  BezierMesh m = curved();
  BezierMesh before = m;
  ASSERT_TRUE(m.split_u(0.5));
  EXPECT_EQ(m.us, (std::vector<double>{0, 0.5, 1}));
  EXPECT_EQ(m.nx(), 7u);
  EXPECT_TRUE(m.is_valid());
  for (double u : {0.0, 0.2, 0.5, 0.77, 1.0}) {
    for (double v : {0.0, 0.4, 1.0}) {
      expect_near(m.eval(u, v), before.eval(u, v));
    }
  }
  ASSERT_TRUE(m.remove_split_u(1));
  EXPECT_EQ(m.nx(), 4u);
  ASSERT_EQ(m.points.size(), before.points.size());
  for (std::size_t i = 0; i < m.points.size(); ++i) {
    expect_near(m.points[i], before.points[i]);
  }
  ASSERT_TRUE(m.split_v(0.25));
  EXPECT_EQ(m.vs, (std::vector<double>{0, 0.25, 1}));
  EXPECT_EQ(m.us, (std::vector<double>{0, 1}));
  expect_near(m.eval(0.3, 0.6), before.eval(0.3, 0.6));
  ASSERT_TRUE(m.remove_split_v(1));
  expect_near(m.eval(0.3, 0.6), before.eval(0.3, 0.6));
}

TEST(BezierMesh, SplitAndRemoveRefusals) {
  struct Case {
    double u;
    bool splits;
  };
  const Case cases[] = {{0.005, false}, {0.995, false}, {0.01, true}, {0.99, true}};
  for (const auto& c : cases) {
    BezierMesh m = curved();
    EXPECT_EQ(m.split_u(c.u), c.splits) << c.u;
    EXPECT_EQ(m.us.size(), c.splits ? 3u : 2u);
  }
  BezierMesh m = BezierMesh::identity({0, 0, 1, 1}, 3, 1);
  BezierMesh same = m;
  EXPECT_FALSE(m.remove_split_u(0));
  EXPECT_FALSE(m.remove_split_u(m.us.size() - 1));
  EXPECT_FALSE(m.remove_split_u(99));
  EXPECT_EQ(m, same);
  // A mesh whose points do not match its knots is left alone.
  BezierMesh broken = BezierMesh::identity({0, 0, 1, 1}, 2, 1);
  broken.points.resize(5);
  BezierMesh broken_copy = broken;
  EXPECT_FALSE(broken.split_u(0.3));
  EXPECT_FALSE(broken.remove_split_u(1));
  EXPECT_FALSE(broken.split_v(0.3));
  broken.transpose();
  EXPECT_EQ(broken, broken_copy);
}

TEST(BezierMesh, TransposeSwapsDirections) {
  BezierMesh m = BezierMesh::identity({0, 0, 30, 60}, 2, 3);
  m.points[5] = {11, -4};
  BezierMesh t = m;
  t.transpose();
  EXPECT_EQ(t.us, m.vs);
  EXPECT_EQ(t.vs, m.us);
  EXPECT_EQ(t.nx(), m.ny());
  EXPECT_EQ(t.point(0, 5), m.point(5, 0));
  t.transpose();
  EXPECT_EQ(t, m);
}

TEST(BezierMesh, Validity) {
  auto with = [](auto edit) {
    BezierMesh m = BezierMesh::identity({0, 0, 1, 1}, 1, 1);
    edit(m);
    return m.is_valid();
  };
  EXPECT_TRUE(with([](BezierMesh&) {}));
  EXPECT_FALSE(with([](BezierMesh& m) { m.us.back() = 0.999; }));
  EXPECT_FALSE(with([](BezierMesh& m) {
    m.split_u(0.5);
    m.us[1] = 0;
  }));
  EXPECT_FALSE(with([](BezierMesh& m) { m.points[3].y = std::nan(""); }));
  EXPECT_FALSE(with([](BezierMesh& m) { m.us[0] = std::nan(""); }));
  EXPECT_FALSE(with([](BezierMesh& m) { m.points.pop_back(); }));
  EXPECT_TRUE(with([](BezierMesh& m) { m.us[0] = -0.0; }));
  BezierMesh sixty_six = BezierMesh::identity({0, 0, 1, 1}, 64, 1);
  EXPECT_TRUE(sixty_six.is_valid());
  sixty_six.us.insert(sixty_six.us.begin() + 1, 0.001);
  sixty_six.points.resize(sixty_six.nx() * sixty_six.ny());
  EXPECT_FALSE(sixty_six.is_valid());
}

TEST(BezierMesh, Json) {
  BezierMesh m{{0, 1}, {0, 1}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}};
  m.points.resize(16, Point{0.5, 2});
  auto text = json::to_text(m).value();
  EXPECT_EQ(text.substr(0, 60), R"({"us":[0.0,1.0],"vs":[0.0,1.0],"points":[[0.0,0.0],[1.0,0.0])");
  EXPECT_EQ(json::from_text<BezierMesh>(text).value(), m);
  auto from_array = json::from_text<BezierMesh>(R"([[0,1],[0,1],[[1,2]]])").value();
  EXPECT_EQ(from_array.points, (std::vector<Point>{{1, 2}}));
  auto extra = json::from_text<BezierMesh>(R"({"points":[],"x":1,"vs":[],"us":[]})");
  EXPECT_TRUE(extra);
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {R"({"us":[0,1],"vs":[0,1]})", "missing field `points`"},
      {R"({"us":[],"us":[],"vs":[],"points":[]})", "duplicate field `us`"},
      {"5", "invalid type: integer `5`, expected struct BezierMesh"},
      {"[[0,1],[0,1]]", "invalid length 2, expected struct BezierMesh with 3 elements"},
      {R"({"us":[],"vs":[],"points":[[1,2,3]]})",
       "invalid length 3, expected an array of length 2"},
  };
  for (const auto& c : cases) {
    auto r = json::from_text<BezierMesh>(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error().message, c.message) << c.text;
  }
  m.points[7].y = INF;
  EXPECT_EQ(ostrel::format::finite::check(m).error().text, "points[7][1]");
}

}  // namespace
