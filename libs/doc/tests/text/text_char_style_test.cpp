// Character style: defaults, saved form, reading rules, equality and the finiteness check.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "doc/text/char_style.hpp"
#include "format/finite.hpp"
#include "text_test_util.hpp"

namespace {

using namespace ostrel::doc::text;
using text_test::read;
using text_test::read_error;
using text_test::write;

constexpr const char* DEFAULT_TEXT =
    R"({"font_family":"","font_style":"","postscript_name":null,"weight":400,"italic":false,)"
    R"("size_pt":12.0,"color":{"mode":"Rgb","c":[0.0,0.0,0.0,0.0],"alpha":1.0},"tracking":0.0,)"
    R"("leading_pt":null,"baseline_shift_pt":0.0,"horizontal_scale":1.0,"vertical_scale":1.0,)"
    R"("underline":false,"strikethrough":false,"faux_bold":false,"faux_italic":false,)"
    R"("kerning":"Metrics","kern":0.0,"caps":"Normal","baseline":"Normal","ligatures":true,)"
    R"("discretionary_ligatures":false,"features":[],"variations":[],"language":null,)"
    R"("rotate_roman":false})";

template <class F>
CharStyle with(F change) {
  CharStyle style;
  change(style);
  return style;
}

TEST(TextCharStyle, DefaultWritesEveryKeyButTheLink) {
  EXPECT_EQ(write(CharStyle{}), DEFAULT_TEXT);
  EXPECT_EQ(read<CharStyle>(DEFAULT_TEXT), CharStyle{});
  auto linked = with([](auto& s) { s.style_sheet = 0; });
  std::string expected = DEFAULT_TEXT;
  expected.insert(expected.size() - 1, R"(,"style_sheet":0)");
  EXPECT_EQ(write(linked), expected);
  EXPECT_EQ(read<CharStyle>(expected).style_sheet, 0u);
}

TEST(TextCharStyle, RoundTripsEveryField) {
  CharStyle style;
  style.font_family = "Inter";
  style.font_style = "Bold Italic";
  style.postscript_name = "Inter-BoldItalic";
  style.weight = 700;
  style.italic = true;
  style.size_pt = 0.1f;
  style.color = ostrel::color::Color::rgb(0.25f, 0.5f, 1.0f);
  style.tracking = -20;
  style.leading_pt = 14.5f;
  style.baseline_shift_pt = -2;
  style.horizontal_scale = 0.9f;
  style.vertical_scale = 1.1f;
  style.underline = style.strikethrough = style.faux_bold = style.faux_italic = true;
  style.kerning = Kerning::Optical;
  style.kern = 15;
  style.caps = Caps::SmallCaps;
  style.baseline = FontBaseline::Superscript;
  style.ligatures = false;
  style.discretionary_ligatures = true;
  style.features = {{"ss01", 1}, {"liga", 0}};
  style.variations = {{"wght", 650.5f}};
  style.language = "de-CH";
  style.rotate_roman = true;
  style.style_sheet = 4294967295u;
  auto text = write(style);
  EXPECT_EQ(read<CharStyle>(text), style);
  // In a JSON value a 32-bit float is the double of equal value.
  auto value = ostrel::base::json::to_value(style).value();
  EXPECT_EQ(value["size_pt"].get<double>(), static_cast<double>(0.1f));
}

TEST(TextCharStyle, ReadsPartialObjectsAndArrays) {
  struct Case {
    const char* text;
    CharStyle expected;
  };
  const Case cases[] = {
      {"{}", CharStyle{}},
      {R"({"size_pt":24})", with([](auto& s) { s.size_pt = 24; })},
      {R"({"size_pt":24,"colour":1})", with([](auto& s) { s.size_pt = 24; })},
      {R"({"Size_pt":24})", CharStyle{}},
      {R"({"leading_pt":null,"postscript_name":null,"language":null,"style_sheet":null})",
       CharStyle{}},
      {R"({"leading_pt":14})", with([](auto& s) { s.leading_pt = 14.0f; })},
      {R"({"weight":700})", with([](auto& s) { s.weight = 700; })},
      {R"({"size_pt":0,"horizontal_scale":-1})", with([](auto& s) {
         s.size_pt = 0;
         s.horizontal_scale = -1;
       })},
      {R"(["Inter"])", with([](auto& s) { s.font_family = "Inter"; })},
      {R"({"color":["Cmyk",[0.5,0,0,1],0.5]})", with([](auto& s) {
         s.color = {ostrel::color::ColorMode::Cmyk, {0.5f, 0, 0, 1}, 0.5f};
       })},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read<CharStyle>(c.text), c.expected) << c.text;
  }
  EXPECT_TRUE(std::isinf(read<CharStyle>(R"({"size_pt":1e39})").size_pt));
}

TEST(TextCharStyle, ReadingErrors) {
  // All 27 values in field order, then one more.
  const std::string too_long =
      R"(["","",null,400,false,12,["Rgb",[0,0,0,0],1],0,null,0,1,1,false,false,false,false,)"
      R"("Metrics",0,"Normal","Normal",true,false,[],[],null,false,null,0])";
  struct Case {
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {R"({"weight":700.5})", "invalid type: floating point `700.5`, expected u16"},
      {R"({"weight":-1})", "invalid value: integer `-1`, expected u16"},
      {R"({"weight":70000})", "invalid value: integer `70000`, expected u16"},
      {R"({"style_sheet":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"size_pt":12,"size_pt":14})", "duplicate field `size_pt`"},
      {R"({"size_pt":"14"})", "invalid type: string \"14\", expected f32"},
      {R"({"italic":0})", "invalid type: integer `0`, expected a boolean"},
      {R"({"font_family":null})", "invalid type: null, expected a string"},
      {R"({"caps":"smallCaps"})",
       "unknown variant `smallCaps`, expected one of `Normal`, `SmallCaps`, `AllCaps`"},
      {R"({"color":{"mode":"Rgb","c":[0,0,0,0]}})", "missing field `alpha`"},
      {R"({"features":[{"tag":"liga","value":1.0}]})",
       "invalid type: floating point `1.0`, expected u16"},
      {too_long, "invalid length 28, expected fewer elements in array"},
      {R"("Inter")", "invalid type: string \"Inter\", expected struct CharStyle"},
      {"12", "invalid type: integer `12`, expected struct CharStyle"},
      {"null", "invalid type: null, expected struct CharStyle"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_error<CharStyle>(c.text), c.message) << c.text;
  }
}

TEST(TextCharStyle, Equality) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  auto untracked = with([&](auto& s) { s.tracking = nan; });
  EXPECT_NE(untracked, untracked);
  EXPECT_EQ(with([](auto& s) { s.kern = 0.0f; }), with([](auto& s) { s.kern = -0.0f; }));
  EXPECT_NE(CharStyle{}, with([](auto& s) { s.postscript_name = ""; }));
  EXPECT_NE(CharStyle{}, with([](auto& s) { s.leading_pt = 12.0f; }));
  EXPECT_NE(CharStyle{}, with([](auto& s) { s.color.alpha = 0.5f; }));
  EXPECT_NE(CharStyle{}, with([](auto& s) { s.features = {{"liga", 1}}; }));
}

TEST(TextCharStyle, FiniteCheckPaths) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    CharStyle style;
    const char* path;  // empty: passes
  };
  const Case cases[] = {
      {CharStyle{}, ""},
      {with([](auto& s) { s.size_pt = INFINITY; }), "size_pt"},
      {with([](auto& s) { s.leading_pt = INFINITY; }), "leading_pt"},
      {with([&](auto& s) { s.color.alpha = nan; }), "color.alpha"},
      {with([&](auto& s) { s.color.c[2] = nan; }), "color.c[2]"},
      {with([](auto& s) { s.kern = -INFINITY; }), "kern"},
      {with([&](auto& s) {
         s.variations = {{"wght", 1}, {"wdth", 2}, {"opsz", nan}};
       }),
       "variations[2].value"},
  };
  for (const auto& c : cases) {
    auto checked = ostrel::format::finite::check(c.style);
    EXPECT_EQ(checked ? "" : checked.error().text, c.path);
  }
}

}  // namespace
