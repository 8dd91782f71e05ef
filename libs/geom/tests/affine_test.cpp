// Affine transforms: constructors, composition order, exact inversion limits, JSON form.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "base/json/writer.hpp"
#include "format/finite.hpp"
#include "geom/affine.hpp"

using ostrel::geom::Affine;
using ostrel::geom::Point;
namespace json = ostrel::base::json;

namespace {

TEST(Affine, IdentityAndInverseSigns) {
  Affine id;
  EXPECT_EQ(id.apply({3.5, -2}), (Point{3.5, -2}));
  EXPECT_EQ(id.determinant(), 1.0);
  Affine inv = id.inverse().value();
  EXPECT_EQ(inv, id);
  EXPECT_TRUE(std::signbit(inv.m[1]));
  EXPECT_TRUE(std::signbit(inv.m[2]));
}

TEST(Affine, ConstructorsMapPoints) {
  Affine t = Affine::translate(3, 4);
  EXPECT_EQ(t.apply({1, 1}), (Point{4, 5}));
  Affine back = t.inverse().value();
  EXPECT_EQ(back, (Affine{{1, 0, 0, 1, -3, -4}}));
  EXPECT_EQ(back.apply({4, 5}), (Point{1, 1}));
  EXPECT_EQ(Affine::scale(2).apply({1, 3}), (Point{2, 6}));
  Affine r = Affine::rotate(std::numbers::pi / 2);
  Point x = r.apply({1, 0});
  EXPECT_NEAR(x.x, 0, 1e-16);
  EXPECT_EQ(x.y, 1);
  Point y = r.apply({0, 1});
  EXPECT_EQ(y.x, -1);
  EXPECT_NEAR(y.y, 0, 1e-16);
}

TEST(Affine, CompositionOrder) {
  Affine a = Affine::translate(10, 0);
  Affine b = Affine::scale(2);
  EXPECT_EQ(a.mul(b).apply({1, 1}), (Point{12, 2}));
  EXPECT_EQ(a.then(b).apply({1, 1}), (Point{22, 2}));
  Affine m{{1, 2, 3, 4, 5, 6}};
  EXPECT_EQ(m.determinant(), -2);
  Affine inv = m.inverse().value();
  EXPECT_EQ(inv, (Affine{{-2, 1, 1.5, -0.5, 1, -2}}));
  EXPECT_EQ(m.mul(inv), Affine{});
  EXPECT_EQ(inv.mul(m), Affine{});
}

TEST(Affine, InversionLimits) {
  struct Case {
    Affine a;
    bool invertible;
  };
  const Case cases[] = {
      {Affine::scale(0), false},
      {Affine::scale(3e-7), false},  // determinant about 9e-14
      {Affine{{1e-12, 0, 0, 1, 0, 0}}, true},
      {Affine{{1, 0, 0, 1, std::numeric_limits<double>::infinity(), 0}}, false},
      {Affine{{std::nan(""), 0, 0, 1, 0, 0}}, false},
      {Affine{{1e300, 0, 0, 1e300, 0, 0}}, false},  // determinant overflows
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a.inverse().has_value(), c.invertible) << c.a;
  }
}

TEST(Affine, Json) {
  EXPECT_EQ(json::to_text(Affine{{1, 2, 3, 4, 5, 6}}).value(),
            R"({"m":[1.0,2.0,3.0,4.0,5.0,6.0]})");
  EXPECT_EQ(json::from_text<Affine>(R"({"other":1,"m":[1,0,0,1,2,3]})").value(),
            Affine::translate(2, 3));
  EXPECT_EQ(json::from_text<Affine>("[[1,0,0,1,2,3]]").value(), Affine::translate(2, 3));
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"{}", "missing field `m`"},
      {R"({"m":[1,0,0,1,0,0],"m":[1,0,0,1,0,0]})", "duplicate field `m`"},
      {"[]", "invalid length 0, expected struct Affine with 1 element"},
      {"[[1,0,0,1,0,0],[1]]", "invalid length 2, expected fewer elements in array"},
      {R"({"m":[1,0,0,1,0]})", "invalid length 5, expected an array of length 6"},
      {"7", "invalid type: integer `7`, expected struct Affine"},
  };
  for (const auto& c : cases) {
    auto a = json::from_text<Affine>(c.text);
    ASSERT_FALSE(a) << c.text;
    EXPECT_EQ(a.error().message, c.message) << c.text;
  }
  Affine bad{{1, 0, 0, 1, 0, std::nan("")}};
  EXPECT_TRUE(json::to_value(bad).value()["m"][5].is_null());
  EXPECT_EQ(ostrel::format::finite::check(bad).error().text, "m[5]");
}

}  // namespace
