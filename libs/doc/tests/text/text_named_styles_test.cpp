// Named text styles: ids, names, look-ups, resolution, overrides, re-basing and the saved form.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "base/json/value.hpp"
#include "doc/text/text_styles.hpp"
#include "format/finite.hpp"
#include "text_test_util.hpp"

namespace {

namespace json = ostrel::base::json;
using namespace ostrel::doc::text_styles;
using ostrel::doc::text::CharStyle;
using ostrel::doc::text::ParagraphStyle;
using ostrel::doc::text::TextAlign;
using text_test::read;
using text_test::write;

AttrObject attrs(const char* text) {
  return json::parse_value(text).value().get<json::Value::object_t>();
}

CharacterStyleDef char_def(StyleId id, const char* name, const char* set) {
  return {id, name, attrs(set)};
}

ParagraphStyleDef para_def(StyleId id, const char* name, const char* para, const char* chars) {
  return {id, name, attrs(para), attrs(chars)};
}

TEST(TextNamedStyles, NextIds) {
  TextStyles styles;
  EXPECT_EQ(styles.next_char_id(), 1u);
  EXPECT_EQ(styles.next_para_id(), 1u);
  styles.character = {char_def(3, "a", "{}"), char_def(7, "b", "{}")};
  EXPECT_EQ(styles.next_char_id(), 8u);
  styles.character.push_back(char_def(4294967295u, "c", "{}"));
  EXPECT_EQ(styles.next_char_id(), std::nullopt);
  styles.basic.id = 40;
  EXPECT_EQ(styles.next_para_id(), 1u);
}

TEST(TextNamedStyles, UniqueNames) {
  TextStyles styles;
  styles.paragraph = {para_def(1, "Paragraph Style 1", "{}", "{}"),
                      para_def(2, "paragraph style 2", "{}", "{}"),
                      para_def(3, "Paragraph Style", "{}", "{}")};
  EXPECT_EQ(styles.unique_name(true, "Paragraph Style"), "Paragraph Style 2");
  EXPECT_EQ(styles.unique_name(false, "Paragraph Style"), "Paragraph Style 1");
  styles.basic.name = "Body 1";
  styles.character = {char_def(1, "Body 2", "{}")};
  EXPECT_EQ(styles.unique_name(false, "Body"), "Body 1");
}

TEST(TextNamedStyles, LookUps) {
  TextStyles styles;
  styles.basic.id = 9;
  styles.character = {char_def(0, "zero", "{}"), char_def(2, "first", "{}"),
                      char_def(2, "second", "{}")};
  styles.paragraph = {para_def(5, "five", "{}", "{}")};
  EXPECT_EQ(styles.para_style(0), &styles.basic);
  EXPECT_EQ(styles.para_style_mut(0), &styles.basic);
  EXPECT_EQ(styles.para_style(9), nullptr);
  EXPECT_EQ(styles.para_style(5)->name, "five");
  EXPECT_EQ(styles.char_style_mut(0)->name, "zero");
  EXPECT_EQ(styles.char_style_mut(2)->name, "first");
  EXPECT_EQ(styles.char_style_mut(4), nullptr);
  styles.para_style_mut(5)->name = "renamed";
  EXPECT_EQ(styles.paragraph[0].name, "renamed");
}

TEST(TextNamedStyles, ResolveCharacterStyles) {
  TextStyles styles;
  CharStyle inter;
  inter.font_family = "Inter";
  EXPECT_EQ(styles.resolve_char(std::nullopt, std::nullopt, "Inter"), inter);

  styles.basic.char_attrs = attrs(R"({"tracking":5})");
  styles.paragraph = {para_def(1, "Big", "{}", R"({"size_pt":20,"font_family":"Serif"})"),
                      para_def(2, "Broken", "{}", R"({"size_pt":30,"weight":-1})")};
  styles.character = {char_def(1, "Small", R"({"size_pt":9})"),
                      char_def(2, "Odd", R"({"size_pt":11,"zz":1})")};
  struct Case {
    std::optional<StyleId> paragraph;
    std::optional<StyleId> character;
    float size;
    const char* family;
    std::optional<StyleId> link;
  };
  const Case cases[] = {
      {1, 1, 9, "Serif", 1},
      {1, std::nullopt, 20, "Serif", std::nullopt},
      {0, std::nullopt, 12, "Inter", std::nullopt},
      {std::nullopt, 1, 9, "Inter", 1},
      {7, 7, 12, "Inter", std::nullopt},
      {2, std::nullopt, 12, "Inter", std::nullopt},  // a failing object adds nothing
      {1, 2, 20, "Serif", 2},                        // nor does an unknown key, but it links
  };
  for (const auto& c : cases) {
    auto style = styles.resolve_char(c.paragraph, c.character, "Inter");
    EXPECT_EQ(style.size_pt, c.size);
    EXPECT_EQ(style.font_family, c.family);
    EXPECT_EQ(style.style_sheet, c.link);
    EXPECT_EQ(style.tracking, 5.0f);
  }
}

TEST(TextNamedStyles, ResolveParagraphStyles) {
  TextStyles styles;
  styles.basic.para_attrs = attrs(R"({"space_after_pt":4})");
  styles.paragraph = {para_def(3, "Centred", R"({"align":"Center"})", "{}")};
  const auto basic = styles.resolve_para(std::nullopt);
  EXPECT_EQ(basic.space_after_pt, 4.0f);
  EXPECT_EQ(basic.style_sheet, std::nullopt);
  EXPECT_EQ(styles.resolve_para(0), basic);
  EXPECT_EQ(styles.resolve_para(8), basic);
  auto centred = styles.resolve_para(3);
  EXPECT_EQ(centred.align, TextAlign::Center);
  EXPECT_EQ(centred.space_after_pt, 4.0f);
  EXPECT_EQ(centred.style_sheet, 3u);
  // A basic style that does not apply leaves the default.
  styles.basic.para_attrs = attrs(R"({"align":"Middle","space_after_pt":4})");
  EXPECT_EQ(styles.resolve_para(std::nullopt), ParagraphStyle{});
}

TEST(TextNamedStyles, Overrides) {
  TextStyles styles;
  styles.character = {char_def(1, "Twelve", R"({"size_pt":12,"italic":true})")};
  auto resolved = styles.resolve_char(std::nullopt, 1, "Inter");
  // An integer in the named style and the float of the resolved style are the same value.
  EXPECT_TRUE(styles.char_overrides(resolved, std::nullopt, "Inter").empty());
  resolved.size_pt = 20;
  resolved.underline = true;
  EXPECT_EQ(json::Value(styles.char_overrides(resolved, std::nullopt, "Inter")).dump(),
            R"({"size_pt":20.0,"underline":true})");

  styles.paragraph = {para_def(2, "Right", R"({"align":"Right"})", "{}")};
  auto para = styles.resolve_para(2);
  EXPECT_TRUE(styles.para_overrides(para).empty());
  para.hyphenate = true;
  EXPECT_EQ(json::Value(styles.para_overrides(para)).dump(), R"({"hyphenate":true})");
}

TEST(TextNamedStyles, RestyleKeepsLocalValues) {
  TextStyles before;
  before.character = {char_def(1, "Body", R"({"size_pt":12})")};
  TextStyles after = before;
  after.character[0].attrs = attrs(R"({"size_pt":14})");

  CharStyle local = before.resolve_char(std::nullopt, 1, "Inter");
  local.size_pt = 20;
  auto kept = after.restyle_char(before, local, std::nullopt, std::nullopt, 1, "Inter");
  EXPECT_EQ(kept.size_pt, 20.0f);
  EXPECT_EQ(kept.style_sheet, 1u);

  CharStyle plain = before.resolve_char(std::nullopt, 1, "Inter");
  auto followed = after.restyle_char(before, plain, std::nullopt, std::nullopt, 1, "Inter");
  EXPECT_EQ(followed.size_pt, 14.0f);

  auto unlinked =
      after.restyle_char(before, local, std::nullopt, std::nullopt, std::nullopt, "Inter");
  EXPECT_EQ(unlinked.size_pt, 20.0f);
  EXPECT_EQ(unlinked.style_sheet, std::nullopt);

  TextStyles paras;
  paras.paragraph = {para_def(1, "Centre", R"({"align":"Center"})", "{}")};
  ParagraphStyle para = paras.resolve_para(1);
  para.space_before_pt = 6;
  auto to_basic = paras.restyle_para(paras, para, 0);
  EXPECT_EQ(to_basic.style_sheet, std::nullopt);
  EXPECT_EQ(to_basic.align, TextAlign::Left);
  EXPECT_EQ(to_basic.space_before_pt, 6.0f);
  EXPECT_EQ(paras.restyle_para(paras, to_basic, 1).align, TextAlign::Center);
}

TEST(TextNamedStyles, SavedForm) {
  EXPECT_EQ(read<TextStyles>("{}"), TextStyles{});
  EXPECT_EQ(write(TextStyles{}),
            R"({"character":[],"paragraph":[],"basic":{"id":0,"name":"Basic Paragraph",)"
            R"("para_attrs":{},"char_attrs":{}},"psd_raw":null})");
  auto bare_basic = read<TextStyles>(R"({"basic":{}})");
  EXPECT_EQ(bare_basic.basic, ParagraphStyleDef{});
  TextStyles styles;
  styles.character = {char_def(1, "Small", R"({"size_pt":9,"color":{"mode":"Rgb"}})")};
  styles.paragraph = {para_def(2, "P", R"({"align":"Right"})", R"({"b":1.0,"a":[1,2]})")};
  styles.psd_raw = json::parse_value(R"({"x":[1,2.5,"s"]})").value();
  auto text = write(styles);
  EXPECT_EQ(read<TextStyles>(text), styles);
  EXPECT_EQ(write(read<TextStyles>(text)), text);
  EXPECT_EQ(read<TextStyles>(R"([[],[],[1,"B"]])").basic.name, "B");
  EXPECT_EQ(text_test::read_error<TextStyles>("3"),
            "invalid type: integer `3`, expected struct TextStyles");
  EXPECT_EQ(text_test::read_error<TextStyles>(R"({"character":[7]})"),
            "invalid type: integer `7`, expected struct CharacterStyleDef");
  EXPECT_EQ(text_test::read_error<TextStyles>(R"({"basic":{"id":0,"id":1}})"),
            "duplicate field `id`");
  EXPECT_EQ(text_test::read_error<TextStyles>(R"({"basic":[0,"",{},{},1]})"),
            "invalid length 5, expected fewer elements in array");
}

TEST(TextNamedStyles, EqualityKeepsIntegersAndFloatsApart) {
  TextStyles a;
  a.character = {char_def(1, "S", R"({"size_pt":1})")};
  TextStyles b = a;
  EXPECT_EQ(a, b);
  b.character[0].attrs = attrs(R"({"size_pt":1.0})");
  EXPECT_NE(a, b);
  b = a;
  b.psd_raw = json::Value(nullptr);
  EXPECT_NE(a, b);
}

TEST(TextNamedStyles, FiniteCheckWalksIntoAttributeObjects) {
  TextStyles styles;
  styles.paragraph = {para_def(1, "P", "{}", "{}")};
  styles.paragraph[0].char_attrs["size_pt"] = std::numeric_limits<double>::infinity();
  EXPECT_EQ(ostrel::format::finite::check(styles).error().text, "paragraph[0].char_attrs.size_pt");
}

}  // namespace
