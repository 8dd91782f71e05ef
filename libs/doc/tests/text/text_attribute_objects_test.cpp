// Attribute objects: full objects, differences, application and validation for both style kinds.
#include <gtest/gtest.h>

#include <string>

#include "base/json/value.hpp"
#include "doc/text/attribute_objects.hpp"

namespace {

namespace json = ostrel::base::json;
using namespace ostrel::doc::text;
using namespace ostrel::doc::text_styles;

AttrObject attrs(const char* text) {
  return json::parse_value(text).value().get<json::Value::object_t>();
}

std::string keys_of(const AttrObject& object) {
  std::string keys;
  for (const auto& [key, value] : object) {
    keys += key;
    keys += ' ';
  }
  return keys;
}

TEST(TextAttributeObjects, ParagraphObjectHoldsTheNineKeysWithoutTheLink) {
  ParagraphStyle style;
  style.style_sheet = 3;
  EXPECT_EQ(keys_of(para_attrs(style)),
            "align auto_leading direction end_indent_pt first_line_indent_pt hyphenate "
            "space_after_pt space_before_pt start_indent_pt ");
}

TEST(TextAttributeObjects, ApplyOverParagraphStyles) {
  ParagraphStyle linked;
  linked.style_sheet = 5;
  EXPECT_EQ(apply_attrs(linked, {}).value(), linked);
  EXPECT_EQ(apply_attrs(linked, attrs(R"({"style_sheet":9})")).value(), linked);
  auto centred = apply_attrs(linked, attrs(R"({"align":"Center","space_after_pt":6})")).value();
  EXPECT_EQ(centred.align, TextAlign::Center);
  EXPECT_EQ(centred.space_after_pt, 6.0f);
  EXPECT_EQ(centred.style_sheet, 5u);
  struct Case {
    const char* attrs;
    const char* message;
  };
  const Case cases[] = {
      {R"({"size_pt":14})", "unknown style attribute \"size_pt\""},
      {R"({"zz":1,"aa":2})", "unknown style attribute \"aa\""},
      {R"({"a\"b":1})", "unknown style attribute \"a\\\"b\""},
      {R"({"align":"Middle"})",
       "unknown variant `Middle`, expected one of `Left`, `Center`, `Right`, `JustifyLeft`, "
       "`JustifyCenter`, `JustifyRight`, `JustifyAll`"},
      {R"({"hyphenate":null})", "invalid type: null, expected a boolean"},
  };
  for (const auto& c : cases) {
    auto applied = apply_attrs(ParagraphStyle{}, attrs(c.attrs));
    ASSERT_FALSE(applied.has_value()) << c.attrs;
    EXPECT_EQ(applied.error().message, c.message) << c.attrs;
  }
}

TEST(TextAttributeObjects, ValidateParagraphObjects) {
  EXPECT_TRUE(validate<ParagraphStyle>({}).has_value());
  EXPECT_TRUE(validate<ParagraphStyle>(attrs(R"({"auto_leading":1.5})")).has_value());
  EXPECT_EQ(validate<ParagraphStyle>(attrs(R"({"direction":"Up"})")).error().message,
            "unknown variant `Up`, expected one of `Auto`, `Ltr`, `Rtl`");
}

TEST(TextAttributeObjects, ParagraphDifferences) {
  ParagraphStyle base;
  ParagraphStyle style;
  style.style_sheet = 2;
  EXPECT_TRUE(diff_attrs(style, base).empty());
  style.align = TextAlign::Right;
  style.first_line_indent_pt = -0.0f;
  auto diff = diff_attrs(style, base);
  EXPECT_EQ(json::Value(diff).dump(), R"({"align":"Right"})");
}

TEST(TextAttributeObjects, CharacterObjectHoldsTheTwentySixKeys) {
  CharStyle style;
  style.style_sheet = 3;
  auto object = char_attrs(style);
  EXPECT_EQ(keys_of(object),
            "baseline baseline_shift_pt caps color discretionary_ligatures faux_bold faux_italic "
            "features font_family font_style horizontal_scale italic kern kerning language "
            "leading_pt ligatures postscript_name rotate_roman size_pt strikethrough tracking "
            "underline variations vertical_scale weight ");
  EXPECT_TRUE(object["postscript_name"].is_null());
  EXPECT_TRUE(object["leading_pt"].is_null());
  EXPECT_TRUE(object["language"].is_null());
  // A 32-bit attribute is held as the double of equal value.
  style.size_pt = 0.1f;
  EXPECT_EQ(char_attrs(style)["size_pt"].get<double>(), static_cast<double>(0.1f));
}

TEST(TextAttributeObjects, ApplyOverCharacterStyles) {
  CharStyle linked;
  linked.style_sheet = 4;
  EXPECT_EQ(apply_attrs(linked, {}).value(), linked);
  EXPECT_EQ(apply_attrs(linked, attrs(R"({"style_sheet":5})")).value(), linked);
  auto sized = apply_attrs(linked, attrs(R"({"size_pt":14,"leading_pt":16})")).value();
  EXPECT_EQ(sized.size_pt, 14.0f);
  EXPECT_EQ(sized.leading_pt, 16.0f);
  EXPECT_EQ(sized.style_sheet, 4u);
  struct Case {
    const char* attrs;
    const char* message;
  };
  const Case cases[] = {
      {R"({"size_pt":"14"})", "invalid type: string \"14\", expected f32"},
      {R"({"size_pt":14,"weight":-1})", "invalid value: integer `-1`, expected u16"},
      {R"({"weight":700.0})", "invalid type: floating point `700.0`, expected u16"},
      {R"({"align":"Left"})", "unknown style attribute \"align\""},
      {R"({"color":{"mode":"Rgb"}})", "missing field `c`"},
  };
  for (const auto& c : cases) {
    auto applied = apply_attrs(CharStyle{}, attrs(c.attrs));
    ASSERT_FALSE(applied.has_value()) << c.attrs;
    EXPECT_EQ(applied.error().message, c.message) << c.attrs;
  }
  EXPECT_TRUE(validate<CharStyle>({}).has_value());
  EXPECT_EQ(validate<CharStyle>(attrs(R"({"kern":null})")).error().message,
            "invalid type: null, expected f32");
}

TEST(TextAttributeObjects, CharacterDifferences) {
  CharStyle base;
  CharStyle style;
  style.style_sheet = 1;
  EXPECT_TRUE(diff_attrs(style, base).empty());
  EXPECT_TRUE(diff_attrs(base, base).empty());
  style.features = {{"liga", 0}};
  style.leading_pt = 14;
  style.color.alpha = 0.5f;
  EXPECT_EQ(json::Value(diff_attrs(style, base)).dump(),
            R"({"color":{"alpha":0.5,"c":[0.0,0.0,0.0,0.0],"mode":"Rgb"},)"
            R"("features":[{"tag":"liga","value":0}],"leading_pt":14.0})");
  EXPECT_EQ(json::Value(diff_attrs(base, style)).dump(),
            R"({"color":{"alpha":1.0,"c":[0.0,0.0,0.0,0.0],"mode":"Rgb"},"features":[],)"
            R"("leading_pt":null})");
}

}  // namespace
