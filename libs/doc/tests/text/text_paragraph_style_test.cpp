// Paragraph style: defaults, saved form, reading rules and equality.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "doc/text/paragraph_style.hpp"
#include "format/finite.hpp"
#include "text_test_util.hpp"

namespace {

using namespace ostrel::doc::text;
using text_test::read;
using text_test::read_error;
using text_test::write;

constexpr const char* DEFAULT_TEXT =
    R"({"align":"Left","first_line_indent_pt":0.0,"start_indent_pt":0.0,"end_indent_pt":0.0,)"
    R"("space_before_pt":0.0,"space_after_pt":0.0,"auto_leading":1.2,"direction":"Auto",)"
    R"("hyphenate":false})";

TEST(TextParagraphStyle, WritesNineKeysAndTheLinkOnlyWhenPresent) {
  EXPECT_EQ(write(ParagraphStyle{}), DEFAULT_TEXT);
  ParagraphStyle linked;
  linked.style_sheet = 7;
  std::string expected = DEFAULT_TEXT;
  expected.insert(expected.size() - 1, R"(,"style_sheet":7)");
  EXPECT_EQ(write(linked), expected);
  EXPECT_EQ(read<ParagraphStyle>(expected), linked);
  EXPECT_EQ(read<ParagraphStyle>(DEFAULT_TEXT), ParagraphStyle{});
}

TEST(TextParagraphStyle, ReadsPartialObjectsAndArrays) {
  auto with = [](auto change) {
    ParagraphStyle style;
    change(style);
    return style;
  };
  struct Case {
    const char* text;
    ParagraphStyle expected;
  };
  const Case cases[] = {
      {"{}", ParagraphStyle{}},
      {R"({"style_sheet":null})", ParagraphStyle{}},
      {R"({"auto_leading":1})", with([](auto& s) { s.auto_leading = 1.0f; })},
      {R"({"align":{"Right":null}})", with([](auto& s) { s.align = TextAlign::Right; })},
      {R"({"hyphenate":true,"tabs":[]})", with([](auto& s) { s.hyphenate = true; })},
      {R"({"first_line_indent_pt":-18})", with([](auto& s) { s.first_line_indent_pt = -18.0f; })},
      {R"({"direction":"Rtl","style_sheet":4294967295})", with([](auto& s) {
         s.direction = TextDirection::Rtl;
         s.style_sheet = 4294967295u;
       })},
      {R"(["JustifyAll",12])", with([](auto& s) {
         s.align = TextAlign::JustifyAll;
         s.first_line_indent_pt = 12.0f;
       })},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read<ParagraphStyle>(c.text), c.expected) << c.text;
  }
}

TEST(TextParagraphStyle, ReadingErrors) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {R"({"align":"center"})",
       "unknown variant `center`, expected one of `Left`, `Center`, `Right`, `JustifyLeft`, "
       "`JustifyCenter`, `JustifyRight`, `JustifyAll`"},
      {R"({"direction":"LTR"})", "unknown variant `LTR`, expected one of `Auto`, `Ltr`, `Rtl`"},
      {R"({"align":2})", "invalid type: integer `2`, expected string or map"},
      {R"({"align":"Left","align":"Right"})", "duplicate field `align`"},
      {R"({"style_sheet":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"style_sheet":1.5})", "invalid type: floating point `1.5`, expected u32"},
      {R"({"style_sheet":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"hyphenate":1})", "invalid type: integer `1`, expected a boolean"},
      {R"(["Left",0,0,0,0,0,1.2,"Auto",false,null,1])",
       "invalid length 11, expected fewer elements in array"},
      {R"("Left")", "invalid type: string \"Left\", expected struct ParagraphStyle"},
      {"null", "invalid type: null, expected struct ParagraphStyle"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_error<ParagraphStyle>(c.text), c.message) << c.text;
  }
}

TEST(TextParagraphStyle, EqualityComparesNumbersAsFloats) {
  ParagraphStyle a;
  ParagraphStyle b;
  b.first_line_indent_pt = -0.0f;
  EXPECT_EQ(a, b);
  a.space_after_pt = std::numeric_limits<float>::quiet_NaN();
  EXPECT_NE(a, a);
  ParagraphStyle linked;
  linked.style_sheet = 0;
  EXPECT_NE(linked, ParagraphStyle{});
}

TEST(TextParagraphStyle, FiniteCheckNamesTheField) {
  ParagraphStyle style;
  style.space_before_pt = INFINITY;
  auto checked = ostrel::format::finite::check(style);
  ASSERT_FALSE(checked.has_value());
  EXPECT_EQ(checked.error().text, "space_before_pt");
  style.space_before_pt = 3;
  style.auto_leading = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(ostrel::format::finite::check(style).error().text, "auto_leading");
}

}  // namespace
