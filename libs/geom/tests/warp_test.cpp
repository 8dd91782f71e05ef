// The warp model: which kind applies, identity tests with their tolerance, mesh conversion and
// the JSON form with its finiteness paths.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/json/writer.hpp"
#include "format/finite.hpp"
#include "geom/warp/style_warp.hpp"
#include "geom/warp/warp.hpp"

using ostrel::geom::Point;
using ostrel::geom::warp::BezierMesh;
using ostrel::geom::warp::Warp;
using ostrel::geom::warp::WarpStyle;
namespace json = ostrel::base::json;

namespace {

constexpr std::array<double, 4> BOX{0, 0, 100, 100};
const std::vector<double> CYLINDER{100, 300, 500, 100, 0.2, 0.3, 0.5};

TEST(Warp, NoneIsTheIdentity) {
  Warp w = Warp::none(BOX);
  EXPECT_TRUE(w.is_identity());
  EXPECT_EQ(w.map(12.5, -7), (Point{12.5, -7}));
  BezierMesh m = w.to_mesh(2, 3);
  EXPECT_EQ(m.us, (std::vector<double>{0, 0.5, 1}));
  EXPECT_EQ(m.vs, (std::vector<double>{0, 1.0 / 3, 2.0 / 3, 1}));
  EXPECT_TRUE(Warp::custom(m, BOX).is_identity());
}

TEST(Warp, PresetIdentity) {
  Warp flag = Warp::preset(WarpStyle::Flag, 0, BOX);
  EXPECT_TRUE(flag.is_identity());
  flag.h_distort = 10;
  EXPECT_FALSE(flag.is_identity());
  Warp flat = Warp::preset(WarpStyle::Flag, 20, {0, 0, 0, 100});
  EXPECT_TRUE(flat.is_identity());
  EXPECT_EQ(flat.map(3, 4), (Point{3, 4}));
  EXPECT_TRUE(Warp::preset(WarpStyle::Arc, std::nan(""), BOX).is_identity());
  EXPECT_FALSE(Warp::preset(WarpStyle::ArcLower, 5e-8, BOX).is_identity());
  Warp arc = Warp::preset(WarpStyle::Arc, 50, BOX);
  EXPECT_FALSE(arc.is_identity());
}

TEST(Warp, MeshCounts) {
  Warp arc = Warp::preset(WarpStyle::Arc, 50, BOX);
  EXPECT_EQ(arc.to_mesh(0, 0).us.size(), 2u);
  EXPECT_EQ(arc.to_mesh(1, 1).us.size(), 2u);
  BezierMesh big = arc.to_mesh(100, 100);
  EXPECT_EQ(big.us.size(), 65u);
  EXPECT_EQ(big.vs.size(), 65u);
  BezierMesh split = arc.to_mesh(3, 2);
  EXPECT_TRUE(split.is_valid());
  EXPECT_NEAR(split.us[1], 1.0 / 3, 1e-15);
  for (double u : {0.1, 0.5, 0.9}) {
    for (double v : {0.2, 0.7}) {
      Point a = split.eval(u, v);
      Point b = arc.map(100 * u, 100 * v);
      EXPECT_NEAR(a.x, b.x, 1e-9);
      EXPECT_NEAR(a.y, b.y, 1e-9);
    }
  }
}

TEST(Warp, CustomIdentityTolerance) {
  BezierMesh m = BezierMesh::identity(BOX, 2, 2);
  Warp w = Warp::custom(m, BOX);
  EXPECT_TRUE(w.is_identity());
  w.mesh->points[8].x += 1e-6;
  EXPECT_FALSE(w.is_identity());
  Warp wide = Warp::custom(BezierMesh::identity({0, 0, 10000, 100}, 2, 1), {0, 0, 10000, 100});
  ASSERT_EQ(wide.mesh->point(3, 0).x, 5000);
  wide.mesh->points[3].x += 5e-7;
  EXPECT_TRUE(wide.is_identity());
  Warp nan = Warp::custom(m, BOX);
  nan.mesh->points[0].x = std::nan("");
  EXPECT_FALSE(nan.is_identity());
  EXPECT_TRUE(std::isnan(nan.map(0, 0).x));
  Warp empty;
  empty.style = WarpStyle::Custom;
  empty.bounds = BOX;
  EXPECT_TRUE(empty.is_identity());
  EXPECT_EQ(empty.map(5, 6), (Point{5, 6}));
}

TEST(Warp, OutsideTheBox) {
  BezierMesh m = BezierMesh::identity(BOX, 1, 1);
  m.points[5] = {40, 20};
  Warp custom = Warp::custom(m, BOX);
  EXPECT_EQ(custom.map(-50, 30), custom.map(0, 30));
  Warp flag = Warp::preset(WarpStyle::Flag, 40, BOX);
  EXPECT_NE(flag.map(-50, 30), flag.map(0, 30));
}

TEST(Warp, CylinderKeepsItsValues) {
  Warp w = Warp::cylinder(CYLINDER, BOX).value();
  EXPECT_EQ(w.style, WarpStyle::Cylinder);
  EXPECT_EQ(w.values, CYLINDER);
  EXPECT_EQ(w.to_mesh(5, 5), *w.mesh);
  auto text = json::to_text(w).value();
  EXPECT_EQ(json::from_text<Warp>(text).value(), w);
  EXPECT_FALSE(Warp::cylinder(std::vector<double>{1, 2, 3}, BOX));
  EXPECT_EQ(json::to_text(Warp::preset(WarpStyle::Arc, 50, BOX)).value(),
            R"({"style":"arc","bend":50.0,"hDistort":0.0,"vDistort":0.0,"vertical":false,)"
            R"("bounds":[0.0,0.0,100.0,100.0],"mesh":null})");
}

TEST(Warp, JsonReading) {
  Warp w = json::from_text<Warp>(R"({"style": "arc", "bounds": [0, 0, 10, 10], "x": 1})").value();
  EXPECT_EQ(w, Warp::preset(WarpStyle::Arc, 0, {0, 0, 10, 10}));
  Warp from_array = json::from_text<Warp>(R"(["flag", 20, 0, 0, true, [0, 0, 1, 1]])").value();
  EXPECT_TRUE(from_array.vertical);
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {R"({"bend": 50, "bounds": [0, 0, 10, 10]})", "missing field `style`"},
      {R"({"style": "arc"})", "missing field `bounds`"},
      {R"({"style": "arc", "bend": 1, "bend": 2, "bounds": [0, 0, 1, 1]})",
       "duplicate field `bend`"},
      {R"({"style": "arc", "bounds": [0, 0, 1]})",
       "invalid length 3, expected an array of length 4"},
      {R"(["arc", 0, 0, 0, false])", "invalid length 5, expected struct Warp with 8 elements"},
      {R"(["arc", 0, 0, 0, false, [0,0,1,1], null, [], 9])",
       "invalid length 9, expected fewer elements in array"},
      {"3", "invalid type: integer `3`, expected struct Warp"},
  };
  for (const auto& c : cases) {
    auto r = json::from_text<Warp>(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error().message, c.message) << c.text;
  }
}

TEST(Warp, FinitenessPaths) {
  namespace finite = ostrel::format::finite;
  Warp w = Warp::preset(WarpStyle::Arc, std::numeric_limits<double>::infinity(), BOX);
  EXPECT_EQ(finite::check(w).error().text, "bend");
  w.bend = 0;
  w.bounds[2] = std::nan("");
  EXPECT_EQ(finite::check(w).error().text, "bounds[2]");
  Warp c = Warp::cylinder(CYLINDER, BOX).value();
  EXPECT_TRUE(finite::check(c));
  c.values[6] = std::nan("");
  EXPECT_EQ(finite::check(c).error().text, "values[6]");
  c.mesh->us[1] = std::nan("");
  EXPECT_EQ(finite::check(c).error().text, "mesh.us[1]");
  EXPECT_TRUE(finite::check(Warp::none(BOX)));
}

}  // namespace
