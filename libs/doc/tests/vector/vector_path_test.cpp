// Vector paths: segments, components, combine operations, control bounds, transforms, and the
// saved form of knots, subpaths and paths.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "doc/tests/adjust/json_case.hpp"
#include "doc/vector/path.hpp"
#include "format/finite.hpp"

namespace {

using namespace ostrel::doc::vector;
using namespace ostrel::doc::testing;
using ostrel::geom::Affine;
using ostrel::geom::Point;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Knot i sits at (10 i, 0) with handles at (10 i - 1, 1) and (10 i + 1, -1).
Subpath run(std::size_t n, bool closed, PathOp op = PathOp::Combine) {
  Subpath s{closed, {}, op};
  for (std::size_t i = 0; i < n; ++i) {
    double x = 10.0 * static_cast<double>(i);
    s.knots.push_back(Knot{{x, 0}, {x - 1, 1}, {x + 1, -1}, i % 2 == 1});
  }
  return s;
}

TEST(VectorPath, KnotConstructors) {
  EXPECT_EQ(Knot::corner(3, 4), (Knot{{3, 4}, {3, 4}, {3, 4}, false}));
  EXPECT_EQ(Knot::make_smooth({1, 2}, {0, 0}, {5, 5}), (Knot{{1, 2}, {0, 0}, {5, 5}, true}));
  const std::array<double, 2> pairs[] = {{0, 0}, {4, 0}, {0, 3}};
  Subpath triangle = Subpath::polygon(pairs);
  EXPECT_TRUE(triangle.closed);
  EXPECT_EQ(triangle.op, PathOp::Combine);
  EXPECT_EQ(triangle.knots,
            (std::vector<Knot>{Knot::corner(0, 0), Knot::corner(4, 0), Knot::corner(0, 3)}));
  EXPECT_EQ(triangle.segments().size(), 3u);
  EXPECT_EQ(Path{{triangle}}.fill_rule, FillRule::NonZero);
  EXPECT_FALSE(Path{{triangle}}.inverted);
}

TEST(VectorPath, Segments) {
  struct Case {
    std::size_t knots;
    bool closed;
    std::size_t segments;
  };
  const Case cases[] = {{0, false, 0}, {0, true, 0}, {1, false, 0}, {1, true, 0},
                        {2, false, 1}, {2, true, 2}, {3, false, 2}, {3, true, 3}};
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.knots, c.closed).segments().size(), c.segments) << c.knots << c.closed;
  }
  auto closed = run(2, true).segments();
  EXPECT_EQ(closed[0], (Segment{Point{0, 0}, Point{1, -1}, Point{9, 1}, Point{10, 0}}));
  // The closing segment runs back with the last knot's out control and the first's in control.
  EXPECT_EQ(closed[1], (Segment{Point{10, 0}, Point{11, -1}, Point{-1, 1}, Point{0, 0}}));
}

TEST(VectorPath, ComponentsAndEffectiveOperations) {
  using Ranges = std::vector<std::pair<std::size_t, std::size_t>>;
  auto path_of = [](std::vector<PathOp> ops) {
    Path p;
    for (PathOp op : ops) {
      p.subpaths.push_back(run(1, true, op));
    }
    return p;
  };
  using enum PathOp;
  struct Case {
    std::vector<PathOp> ops;
    Ranges components;
  };
  const Case cases[] = {
      {{}, {}},
      {{Combine, Join, Join, Subtract, Join}, {{0, 3}, {3, 5}}},
      {{Join}, {{0, 1}}},
      {{Join, Join, Exclude}, {{0, 2}, {2, 3}}},
      {{Intersect, Subtract, Combine}, {{0, 1}, {1, 2}, {2, 3}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(path_of(c.ops).components(), c.components) << c.ops.size();
  }
  Path p = path_of({Subtract, Join, Intersect});
  EXPECT_EQ(p.effective_op(0), Combine);
  EXPECT_EQ(p.effective_op(1), Join);
  EXPECT_EQ(p.effective_op(2), Intersect);
  EXPECT_EQ(Path{}.effective_op(0), Combine);
}

TEST(VectorPath, ControlBounds) {
  EXPECT_EQ(Path{}.control_bounds(), std::nullopt);
  Path hollow{{run(0, true), run(0, false)}};
  EXPECT_TRUE(hollow.is_empty());
  EXPECT_EQ(hollow.control_bounds(), std::nullopt);

  EXPECT_EQ((Path{{Subpath{false, {Knot::corner(3, 4)}}}}.control_bounds()), (Bounds{3, 4, 3, 4}));
  // Control points widen the box although the curve need not reach them.
  Knot handle{{0, 0}, {0, 0}, {10, -5}, false};
  EXPECT_EQ((Path{{Subpath{false, {handle}}}}.control_bounds()), (Bounds{0, -5, 10, 0}));
  // Over every subpath that holds knots.
  EXPECT_EQ((Path{{run(0, false), run(3, false)}}.control_bounds()), (Bounds{-1, -1, 21, 1}));

  // NaN coordinates stay out while the axis has other values, also when the first anchor has one.
  Knot nan_x{{NaN, 2}, {NaN, 2}, {NaN, 2}, false};
  EXPECT_EQ((Path{{Subpath{false, {nan_x, Knot::corner(5, 7)}}}}.control_bounds()),
            (Bounds{5, 2, 5, 7}));
  auto only_nan = Path{{Subpath{false, {nan_x}}}}.control_bounds().value();
  EXPECT_TRUE(std::isnan(only_nan[0]) && std::isnan(only_nan[2]));
  EXPECT_EQ(only_nan[1], 2.0);
  EXPECT_EQ(only_nan[3], 2.0);
  constexpr double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ((Path{{Subpath{false, {Knot::corner(inf, -inf)}}}}.control_bounds()),
            (Bounds{inf, -inf, inf, -inf}));
}

TEST(VectorPath, Transform) {
  Path path{{run(3, true, PathOp::Subtract), run(2, false, PathOp::Join)}, FillRule::EvenOdd, true};
  EXPECT_EQ(path.transform(Affine{}), path);

  Path moved = path.transform(Affine{{1, 0, 0, 1, 5, -2}});
  EXPECT_EQ(moved.fill_rule, FillRule::EvenOdd);
  EXPECT_TRUE(moved.inverted);
  EXPECT_EQ(moved.subpaths[1].op, PathOp::Join);
  EXPECT_FALSE(moved.subpaths[1].closed);
  EXPECT_EQ(moved.subpaths[0].knots[1], (Knot{{15, -2}, {14, -1}, {16, -3}, true}));

  // A skew keeps the smooth flag even though the handles leave their line.
  Knot k = Knot::make_smooth({1, 1}, {0, 1}, {2, 1});
  EXPECT_EQ(k.transform(Affine{{2, 0, 1, 1, 0, 0}}), (Knot{{3, 1}, {1, 1}, {5, 1}, true}));
}

TEST(VectorPath, JsonForm) {
  EXPECT_EQ(read_ok<Path>(R"({"subpaths": []})"), Path{});
  EXPECT_EQ(compact(Path{}), R"({"subpaths":[],"fill_rule":"NonZero","inverted":false})");
  EXPECT_EQ(compact(Subpath{true, {Knot::corner(1, 2)}, PathOp::Exclude}),
            R"({"closed":true,"knots":[{"anchor":{"x":1.0,"y":2.0},"in_ctrl":{"x":1.0,"y":2.0},)"
            R"("out_ctrl":{"x":1.0,"y":2.0},"smooth":false}],"op":"Exclude"})");
  // An in-memory value has its keys sorted.
  EXPECT_EQ(ostrel::base::json::to_value(Path{}).value().dump(),
            R"({"fill_rule":"NonZero","inverted":false,"subpaths":[]})");

  const std::string_view point = R"({"x": 1, "y": 2})";
  auto knot = [&](std::string_view keys) {
    std::string out = "{";
    for (char c : keys) {
      if (out.size() > 1) {
        out += ",";
      }
      out += c == 'a' ? R"("anchor": )" : c == 'i' ? R"("in_ctrl": )" : R"("out_ctrl": )";
      out += point;
    }
    return out + "}";
  };
  EXPECT_EQ(read_ok<Knot>(knot("aio")), (Knot{{1, 2}, {1, 2}, {1, 2}, false}));
  EXPECT_EQ(read_ok<Knot>(R"([{"x":0,"y":0}, {"x":1,"y":1}, [2, 2]])"),
            (Knot{{0, 0}, {1, 1}, {2, 2}, false}));
  EXPECT_EQ(read_ok<Knot>(R"({"anchor":{"x":0,"y":0},"in_ctrl":{"x":0,"y":0},
                              "out_ctrl":{"x":0,"y":0},"name":"x","smooth":true})"),
            (Knot{{0, 0}, {0, 0}, {0, 0}, true}));
  EXPECT_EQ(read_ok<Subpath>(R"({"closed": false, "knots": []})"), Subpath{});
  EXPECT_EQ(read_ok<Subpath>(R"({"closed": false, "knots": [], "op": {"Join": null}})").op,
            PathOp::Join);
  EXPECT_EQ(read_ok<Path>(R"([[], "EvenOdd"])"), (Path{{}, FillRule::EvenOdd, false}));

  expect_errors<Knot>({
      {knot("ao"), "missing field `in_ctrl`"},
      {knot("io"), "missing field `anchor`"},
      {R"([{"x":0,"y":0}, {"x":1,"y":1}])",
       "invalid length 2, expected struct Knot with 4 elements"},
      {R"([[0,0],[0,0],[0,0],false,1])", "invalid length 5, expected fewer elements in array"},
      {R"("knot")", "invalid type: string \"knot\", expected struct Knot"},
      {R"({"anchor": {"x": 1}, "in_ctrl": [0,0], "out_ctrl": [0,0]})", "missing field `y`"},
  });
  expect_errors<Subpath>({
      {R"({"knots": []})", "missing field `closed`"},
      {R"({"closed": true})", "missing field `knots`"},
      {R"({"closed": true, "knots": [], "op": "combine"})",
       "unknown variant `combine`, expected one of `Combine`, `Subtract`, `Intersect`, "
       "`Exclude`, `Join`"},
      {R"({"closed": true, "knots": [], "op": 0})",
       "invalid type: integer `0`, expected string or map"},
      {R"({"closed": true, "knots": [], "op": null})",
       "invalid type: null, expected string or map"},
      {R"({"closed": true, "knots": [], "op": {}})",
       "invalid value: map, expected map with a single key"},
      {R"({"closed": true, "knots": [], "op": {"Join": null, "Combine": null}})",
       "invalid value: map, expected map with a single key"},
      {R"({"closed": true, "closed": false, "knots": []})", "duplicate field `closed`"},
      {"7", "invalid type: integer `7`, expected struct Subpath"},
  });
  expect_errors<Path>({
      {R"({"fill_rule": "NonZero"})", "missing field `subpaths`"},
      {R"({"subpaths": [], "fill_rule": "Nonzero"})",
       "unknown variant `Nonzero`, expected `NonZero` or `EvenOdd`"},
      {"[]", "invalid length 0, expected struct Path with 3 elements"},
      {"null", "invalid type: null, expected struct Path"},
  });
}

TEST(VectorPath, FinitenessWalkNamesTheCoordinate) {
  Path path{{run(2, false), run(2, true)}};
  EXPECT_TRUE(ostrel::format::finite::check(path).has_value());
  path.subpaths[1].knots[1].anchor.x = NaN;
  EXPECT_EQ(ostrel::format::finite::check(path).error().text, "subpaths[1].knots[1].anchor.x");
  path.subpaths[0].knots[0].out_ctrl.y = std::numeric_limits<double>::infinity();
  EXPECT_EQ(ostrel::format::finite::check(path).error().text, "subpaths[0].knots[0].out_ctrl.y");
}

}  // namespace
