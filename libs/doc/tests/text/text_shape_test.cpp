// Text frames, orientation and anti-aliasing: saved forms, reading rules and equality.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "doc/text/text_shape.hpp"
#include "format/finite.hpp"
#include "text_test_util.hpp"

namespace {

using namespace ostrel::doc::text;
using text_test::read;
using text_test::read_error;
using text_test::write;

TEST(TextShapeForm, WritesVariantNames) {
  EXPECT_EQ(write(TextShape{}), R"("Point")");
  EXPECT_EQ(write(TextShape(BoxText{0, 0, 320, 140})),
            R"({"Box":{"x":0.0,"y":0.0,"width":320.0,"height":140.0}})");
  EXPECT_EQ(write(Orientation::Vertical), R"("Vertical")");
  EXPECT_EQ(write(AntiAlias::WindowsLcd), R"("WindowsLcd")");
}

TEST(TextShapeForm, Reading) {
  EXPECT_EQ(read<TextShape>(R"("Point")"), TextShape{});
  EXPECT_EQ(read<TextShape>(R"({"Point":null})"), TextShape{});
  EXPECT_EQ(read<TextShape>(R"({"Box":{"x":0,"y":0,"width":10,"height":5,"r":1}})"),
            TextShape(BoxText{0, 0, 10, 5}));
  EXPECT_EQ(read<TextShape>(R"({"Box":[1,2,3,4]})"), TextShape(BoxText{1, 2, 3, 4}));
  EXPECT_EQ(read<AntiAlias>(R"("Smooth")"), AntiAlias::Smooth);
  EXPECT_EQ(read<AntiAlias>(R"({"None":null})"), AntiAlias::None);
  EXPECT_EQ(read<Orientation>(R"("Horizontal")"), Orientation::Horizontal);
}

TEST(TextShapeForm, ReadingErrors) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case shapes[] = {
      {R"({"Box":{"x":0,"y":0,"width":10}})", "missing field `height`"},
      {R"({"Box":[1,2,3]})",
       "invalid length 3, expected struct variant TextShape::Box with 4 elements"},
      {R"({"Box":{"x":0,"y":0,"width":1,"height":1},"Point":null})",
       "invalid value: map, expected map with a single key"},
      {R"({"box":[1,2,3,4]})",
       "unknown variant `box`, expected one of `Point`, `Box`, `Path`, `Area`"},
      {R"("Box")", "invalid type: unit variant, expected struct variant"},
      {R"({"Box":"x"})", "invalid type: string \"x\", expected struct variant"},
      {"3", "invalid type: integer `3`, expected string or map"},
  };
  for (const auto& c : shapes) {
    EXPECT_EQ(read_error<TextShape>(c.text), c.message) << c.text;
  }
  EXPECT_EQ(read_error<AntiAlias>(R"("smooth")"),
            "unknown variant `smooth`, expected one of `None`, `Sharp`, `Crisp`, `Strong`, "
            "`Smooth`, `Windows`, `WindowsLcd`");
  EXPECT_EQ(read_error<AntiAlias>(R"("SMOOTH")"),
            "unknown variant `SMOOTH`, expected one of `None`, `Sharp`, `Crisp`, `Strong`, "
            "`Smooth`, `Windows`, `WindowsLcd`");
  EXPECT_EQ(read_error<Orientation>(R"("horizontal")"),
            "unknown variant `horizontal`, expected `Horizontal` or `Vertical`");
}

TEST(TextShapeForm, EqualityAndFiniteness) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const TextShape bad(BoxText{0, 0, nan, 1});
  EXPECT_NE(bad, bad);
  EXPECT_EQ(TextShape(BoxText{0.0f, 0, 1, 1}), TextShape(BoxText{-0.0f, 0, 1, 1}));
  EXPECT_NE(TextShape(BoxText{}), TextShape{});
  auto checked = ostrel::format::finite::check(TextShape(BoxText{0, 0, INFINITY, 1}));
  ASSERT_FALSE(checked.has_value());
  EXPECT_EQ(checked.error().text, "Box.width");
}

TEST(TextShapeForm, PathAndAreaFrames) {
  namespace vector = ostrel::doc::vector;
  const vector::Subpath line{false, {vector::Knot::corner(0, 0), vector::Knot::corner(100, 0)}};
  const TextShape on_path(PathText{line, 12.5f, true});
  const std::string subpath_text = write(line);
  const std::string text = write(on_path);
  EXPECT_EQ(text, R"({"Path":{"path":)" + subpath_text + R"(,"start":12.5,"flip":true}})");
  EXPECT_EQ(read<TextShape>(text), on_path);
  EXPECT_EQ(read<TextShape>(R"({"Path":{"path":)" + subpath_text +
                            R"(,"start":12.5,"flip":true,"baseline":3}})"),
            on_path);
  EXPECT_EQ(read<TextShape>(R"({"Path":[)" + subpath_text + R"(,12.5,true]})"), on_path);
  EXPECT_NE(on_path, TextShape(PathText{line, 12.5f, false}));

  const TextShape area(AreaText{vector::Path{{line}}});
  EXPECT_EQ(read<TextShape>(write(area)), area);
  EXPECT_EQ(read_error<TextShape>(R"({"Path":[)" + subpath_text + R"(,1]})"),
            "invalid length 2, expected struct variant TextShape::Path with 3 elements");
  EXPECT_EQ(read_error<TextShape>(R"({"Area":[]})"),
            "invalid length 0, expected struct variant TextShape::Area with 1 element");
  EXPECT_EQ(read_error<TextShape>(R"({"Path":{"path":)" + subpath_text + R"(,"start":1}})"),
            "missing field `flip`");

  auto bad_start = ostrel::format::finite::check(TextShape(PathText{line, NAN, false}));
  EXPECT_EQ(bad_start.error().text, "Path.start");
  vector::Subpath broken = line;
  broken.knots[1].anchor.y = INFINITY;
  auto bad_knot = ostrel::format::finite::check(TextShape(AreaText{vector::Path{{broken}}}));
  EXPECT_EQ(bad_knot.error().text, "Area.path.subpaths[0].knots[1].anchor.y");
}

}  // namespace
