// Rectangles, tile coordinates, points and sizes: empty and saturating arithmetic, tile order,
// JSON forms with their error texts, diagnostic text.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "base/json/writer.hpp"
#include "format/finite.hpp"
#include "geom/rect.hpp"

using ostrel::geom::Point;
using ostrel::geom::Rect;
using ostrel::geom::Size;
using ostrel::geom::TileCoord;
namespace json = ostrel::base::json;

namespace {

constexpr std::int32_t MAX = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t MIN = std::numeric_limits<std::int32_t>::min();

std::vector<TileCoord> tiles_of(const Rect& r) {
  std::vector<TileCoord> out;
  for (TileCoord c : r.tiles()) {
    out.push_back(c);
  }
  return out;
}

TEST(Rect, EmptyRectangles) {
  Rect r{5, 5, 2, 2};
  EXPECT_TRUE(r.is_empty());
  EXPECT_EQ(r.width(), 0u);
  EXPECT_EQ(r.height(), 0u);
  EXPECT_TRUE(tiles_of(r).empty());
  EXPECT_EQ(r.tile_count(), 0u);
  EXPECT_FALSE(r.contains(3, 3));
  // Each axis on its own.
  EXPECT_EQ((Rect{0, 5, 10, 5}.size()), (Size{10, 0}));
}

TEST(Rect, IntersectUnionContain) {
  struct Case {
    Rect a, b, intersect, unite;
  };
  const Case cases[] = {
      {{0, 0, 10, 10}, {10, 0, 20, 10}, {0, 0, 0, 0}, {0, 0, 20, 10}},
      {{0, 0, 10, 10}, {2, 3, 40, 5}, {2, 3, 10, 5}, {0, 0, 40, 10}},
      {{3, 3, 3, 3}, {0, 0, 1, 1}, {0, 0, 0, 0}, {0, 0, 1, 1}},
      {{0, 0, 1, 1}, {5, 5, 0, 0}, {0, 0, 0, 0}, {0, 0, 1, 1}},
      {{1, 1, 0, 0}, {7, 7, 7, 7}, {0, 0, 0, 0}, {7, 7, 7, 7}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a.intersect(c.b), c.intersect) << c.a << " " << c.b;
    EXPECT_EQ(c.a.union_with(c.b), c.unite) << c.a << " " << c.b;
  }
  EXPECT_TRUE((Rect{5, 5, 2, 2}.contains_rect(Rect{1, 1, 1, 9})));
  EXPECT_TRUE((Rect{0, 0, 10, 10}.contains_rect(Rect{0, 0, 10, 10})));
  EXPECT_FALSE((Rect{0, 0, 10, 10}.contains_rect(Rect{0, 0, 11, 10})));
  Rect box{0, 0, 10, 10};
  EXPECT_TRUE(box.contains(0, 0));
  EXPECT_TRUE(box.contains(9, 9));
  EXPECT_FALSE(box.contains(10, 0));
  EXPECT_FALSE(box.contains(0, 10));
  EXPECT_FALSE(box.contains(-1, 5));
}

TEST(Rect, SaturatesInsteadOfWrapping) {
  EXPECT_EQ((Rect{0, 0, MAX - 100, 1}.inflate(100).x1), MAX);
  EXPECT_EQ((Rect{0, 0, 4, 4}.inflate(-3)), (Rect{3, 3, 1, 1}));
  EXPECT_EQ((Rect{MIN + 5, 0, 0, 1}.inflate(10).x0), MIN);
  Rect moved = Rect{1, 0, 2, 1}.translate(MAX, 0);
  EXPECT_EQ(moved.x0, MAX);
  EXPECT_EQ(moved.x1, MAX);
  EXPECT_TRUE(moved.is_empty());
  EXPECT_EQ(Rect::from_size(0xffffffffu, 1), (Rect{0, 0, MAX, 1}));
  EXPECT_EQ(Rect::from_xywh(-5, 0, 10, 1), (Rect{-5, 0, 5, 1}));
  EXPECT_EQ(Rect::from_xywh(MAX - 10, 0, 100, 1).x1, MAX);
  EXPECT_EQ((Rect{MIN, 0, MAX, 1}.width()), 0xffffffffu);
}

TEST(TileCoord, ContainingAndRect) {
  EXPECT_EQ(TileCoord::containing(255, 256), (TileCoord{0, 1}));
  EXPECT_EQ(TileCoord::containing(-1, -1), (TileCoord{-1, -1}));
  EXPECT_EQ(TileCoord::containing(-256, -257), (TileCoord{-1, -2}));
  EXPECT_EQ((TileCoord{-1, 0}.rect()), (Rect{-256, 0, 0, 256}));
  Rect far = TileCoord{1 << 23, 0}.rect();
  EXPECT_EQ(far.x0, MAX);
  EXPECT_EQ(far.x1, MAX);
  EXPECT_TRUE(far.is_empty());
  EXPECT_EQ((TileCoord{(1 << 23) - 1, 0}.rect().x1), MAX);
  EXPECT_EQ((TileCoord{-(1 << 23) - 5, 0}.rect().x0), MIN);
  // Column first, then row.
  EXPECT_LT((TileCoord{0, 5}), (TileCoord{1, 0}));
  EXPECT_LT((TileCoord{0, -1}), (TileCoord{0, 0}));
}

TEST(Rect, TilesGoRowByRow) {
  EXPECT_EQ(tiles_of({0, 0, 257, 1}), (std::vector<TileCoord>{{0, 0}, {1, 0}}));
  EXPECT_EQ(tiles_of({-1, -1, 1, 1}), (std::vector<TileCoord>{{-1, -1}, {0, -1}, {-1, 0}, {0, 0}}));
  EXPECT_EQ((Rect{-1, -1, 1, 1}.tile_count()), 4u);
  EXPECT_EQ(tiles_of({0, 0, 256, 256}), (std::vector<TileCoord>{{0, 0}}));
  // Every piece of the split overlaps the rectangle; the pieces cover it exactly once.
  Rect r{-300, 10, 700, 530};
  std::uint64_t covered = 0;
  for (TileCoord c : r.tiles()) {
    Rect piece = c.rect().intersect(r);
    ASSERT_FALSE(piece.is_empty());
    covered += piece.size().area();
  }
  EXPECT_EQ(covered, r.size().area());
  EXPECT_EQ(tiles_of(r).size(), r.tile_count());
  EXPECT_EQ((Rect{MIN, MIN, MAX, MAX}.tile_count()), std::uint64_t{1} << 48);
}

TEST(Size, AreaIsExact) {
  EXPECT_EQ((Size{1u << 16, 1u << 16}.area()), std::uint64_t{1} << 32);
  EXPECT_EQ((Size{0xffffffffu, 0xffffffffu}.area()), 0xfffffffe00000001ull);
}

TEST(GeometryJson, ReadsObjectsAndArrays) {
  EXPECT_EQ(json::from_text<Rect>(R"({"x0":1,"y0":2,"x1":3,"y1":4,"extra":[true]})").value(),
            (Rect{1, 2, 3, 4}));
  EXPECT_EQ(json::from_text<Rect>("[1, 2, 3, 4]").value(), (Rect{1, 2, 3, 4}));
  EXPECT_EQ(json::from_text<Point>(R"({"x":1,"y":2})").value(), (Point{1.0, 2.0}));
  EXPECT_EQ(json::from_text<Point>("[0.5, -2]").value(), (Point{0.5, -2.0}));
  EXPECT_EQ(json::from_text<Size>(R"({"height":4294967295,"width":0})").value(),
            (Size{0, 0xffffffffu}));
  EXPECT_EQ(json::to_text(Rect{1, 2, 3, 4}).value(), R"({"x0":1,"y0":2,"x1":3,"y1":4})");
  EXPECT_EQ(json::to_text(Point{1, 2.5}).value(), R"({"x":1.0,"y":2.5})");
  EXPECT_EQ(json::to_text(Size{3, 4}).value(), R"({"width":3,"height":4})");
}

TEST(GeometryJson, ErrorTexts) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case rects[] = {
      {"[1, 2, 3]", "invalid length 3, expected struct Rect with 4 elements"},
      {"[1, 2, 3, 4, 5]", "invalid length 5, expected fewer elements in array"},
      {R"({"x0":1,"y0":2,"x1":3})", "missing field `y1`"},
      {R"({"x0":1,"x0":1,"y0":2,"x1":3,"y1":4})", "duplicate field `x0`"},
      {R"({"x0":1.5,"y0":2,"x1":3,"y1":4})", "invalid type: floating point `1.5`, expected i32"},
      {R"({"x0":3.0,"y0":2,"x1":3,"y1":4})", "invalid type: floating point `3.0`, expected i32"},
      {R"({"x0":2147483648,"y0":2,"x1":3,"y1":4})",
       "invalid value: integer `2147483648`, expected i32"},
      {"\"r\"", "invalid type: string \"r\", expected struct Rect"},
      {"null", "invalid type: null, expected struct Rect"},
  };
  for (const auto& c : rects) {
    auto r = json::from_text<Rect>(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error().message, c.message) << c.text;
  }
  EXPECT_EQ(json::from_text<Point>("[1]").error().message,
            "invalid length 1, expected struct Point with 2 elements");
  EXPECT_EQ(json::from_text<Point>("true").error().message,
            "invalid type: boolean `true`, expected struct Point");
  EXPECT_EQ(json::from_text<Size>("[]").error().message,
            "invalid length 0, expected struct Size with 2 elements");
  EXPECT_EQ(json::from_text<Size>("[-1, 2]").error().message,
            "invalid value: integer `-1`, expected u32");
}

TEST(GeometryJson, NonFinitePoints) {
  // In memory a non-finite coordinate becomes null, which no longer reads as a point.
  Point p{std::numeric_limits<double>::infinity(), 1};
  auto value = json::to_value(p).value();
  EXPECT_TRUE(value["x"].is_null());
  EXPECT_FALSE(json::from_value<Point>(value));
  auto check = ostrel::format::finite::check(p);
  ASSERT_FALSE(check);
  EXPECT_EQ(check.error().text, "x");
  EXPECT_TRUE(ostrel::format::finite::check(Rect{MIN, 0, MAX, 1}));
}

TEST(GeometryText, DiagnosticForm) {
  EXPECT_EQ(to_string(Rect{0, 0, 256, 256}), "Rect { x0: 0, y0: 0, x1: 256, y1: 256 }");
  EXPECT_EQ(to_string(Point{1.5, 2.0}), "Point { x: 1.5, y: 2.0 }");
}

}  // namespace
