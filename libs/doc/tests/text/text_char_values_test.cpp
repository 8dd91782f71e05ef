// Kerning, capitals, baseline, OpenType features and axis settings: saved form and equality.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "doc/text/char_values.hpp"
#include "format/finite.hpp"
#include "text_test_util.hpp"

namespace {

using namespace ostrel::doc::text;
using text_test::read;
using text_test::read_error;
using text_test::write;

TEST(TextCharValues, EnumerationsRoundTripThroughTheirNames) {
  EXPECT_EQ(write(Kerning::Optical), R"("Optical")");
  EXPECT_EQ(write(Caps::SmallCaps), R"("SmallCaps")");
  EXPECT_EQ(write(FontBaseline::Subscript), R"("Subscript")");
  EXPECT_EQ(read<Kerning>(R"("Off")"), Kerning::Off);
  EXPECT_EQ(read<Caps>(R"("AllCaps")"), Caps::AllCaps);
  EXPECT_EQ(read<FontBaseline>(R"("Superscript")"), FontBaseline::Superscript);
  EXPECT_EQ(read<Kerning>(R"({"Optical":null})"), Kerning::Optical);
}

TEST(TextCharValues, EnumerationReadingErrors) {
  EXPECT_EQ(read_error<Kerning>(R"("optical")"),
            "unknown variant `optical`, expected one of `Metrics`, `Optical`, `Off`");
  EXPECT_EQ(read_error<Caps>(R"("Smallcaps")"),
            "unknown variant `Smallcaps`, expected one of `Normal`, `SmallCaps`, `AllCaps`");
  EXPECT_EQ(read_error<FontBaseline>(R"("super")"),
            "unknown variant `super`, expected one of `Normal`, `Superscript`, `Subscript`");
  EXPECT_EQ(read_error<Kerning>(R"({"Optical":null,"Off":null})"),
            "invalid value: map, expected map with a single key");
  EXPECT_EQ(read_error<Kerning>("{}"), "invalid value: map, expected map with a single key");
  EXPECT_EQ(read_error<Kerning>("1"), "invalid type: integer `1`, expected string or map");
  EXPECT_EQ(read_error<Kerning>("null"), "invalid type: null, expected string or map");
}

TEST(TextCharValues, FeatureReading) {
  EXPECT_EQ(read<FontFeature>(R"({"tag":"liga","value":0})"), (FontFeature{"liga", 0}));
  EXPECT_EQ(read<FontFeature>(R"({"value":65535,"tag":"salt"})"), (FontFeature{"salt", 65535}));
  EXPECT_EQ(read<FontFeature>(R"({"tag":"ss01","value":1,"note":[1,2]})"),
            (FontFeature{"ss01", 1}));
  EXPECT_EQ(read<FontFeature>(R"(["kern",1])"), (FontFeature{"kern", 1}));
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {R"({"tag":"liga","value":1.0})", "invalid type: floating point `1.0`, expected u16"},
      {R"({"tag":"liga","value":-1})", "invalid value: integer `-1`, expected u16"},
      {R"({"tag":"liga","value":65536})", "invalid value: integer `65536`, expected u16"},
      {R"({"value":1})", "missing field `tag`"},
      {R"({"tag":"liga"})", "missing field `value`"},
      {R"({"tag":7,"value":1})", "invalid type: integer `7`, expected a string"},
      {R"({"tag":"a","tag":"b","value":1})", "duplicate field `tag`"},
      {R"(["kern"])", "invalid length 1, expected struct FontFeature with 2 elements"},
      {R"(["kern",1,2])", "invalid length 3, expected fewer elements in array"},
      {R"("kern")", "invalid type: string \"kern\", expected struct FontFeature"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_error<FontFeature>(c.text), c.message) << c.text;
  }
}

TEST(TextCharValues, VariationReadingAndWriting) {
  auto weight = read<FontVariation>(R"({"axis":"wght","value":400})");
  EXPECT_EQ(weight, (FontVariation{"wght", 400.0f}));
  EXPECT_EQ(write(weight), R"({"axis":"wght","value":400.0})");
  EXPECT_TRUE(std::isinf(read<FontVariation>(R"({"axis":"wdth","value":1e39})").value));
  EXPECT_EQ(read_error<FontVariation>(R"({"axis":"wdth","value":null})"),
            "invalid type: null, expected f32");
  EXPECT_EQ(read_error<FontVariation>(R"(["wdth"])"),
            "invalid length 1, expected struct FontVariation with 2 elements");
  EXPECT_EQ(read_error<FontVariation>("[]"),
            "invalid length 0, expected struct FontVariation with 2 elements");
  EXPECT_EQ(read_error<FontVariation>("true"),
            "invalid type: boolean `true`, expected struct FontVariation");
}

TEST(TextCharValues, ListsKeepEveryEntryInOrder) {
  // Odd tags and repeated tags are stored, saved and read back unchanged.
  std::vector<FontFeature> features{{"liga", 0}, {"", 1}, {"toolong", 2}, {"liga", 1}};
  auto text = write(features);
  EXPECT_EQ(text, R"([{"tag":"liga","value":0},{"tag":"","value":1},{"tag":"toolong","value":2},)"
                  R"({"tag":"liga","value":1}])");
  EXPECT_EQ(read<std::vector<FontFeature>>(text), features);
  EXPECT_EQ(write(std::vector<FontVariation>{}), "[]");
  // The first bad entry fails the whole list.
  EXPECT_EQ(read_error<std::vector<FontFeature>>(R"([{"tag":"a","value":1},{"tag":"b"}])"),
            "missing field `value`");
  EXPECT_EQ(read_error<std::vector<FontFeature>>("null"),
            "invalid type: null, expected a sequence");
}

TEST(TextCharValues, Equality) {
  std::vector<FontFeature> a{{"liga", 1}, {"kern", 0}};
  std::vector<FontFeature> b{{"kern", 0}, {"liga", 1}};
  EXPECT_NE(a, b);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<FontVariation> one{{"wght", nan}};
  const std::vector<FontVariation> other{{"wght", nan}};
  EXPECT_NE(one, other);
  EXPECT_EQ((FontVariation{"opsz", 0.0f}), (FontVariation{"opsz", -0.0f}));
  EXPECT_NE((FontFeature{"liga", 1}), (FontFeature{"LIGA", 1}));
}

TEST(TextCharValues, FiniteCheckFindsTheVariationValue) {
  std::vector<FontVariation> list{{"wght", 400}, {"wdth", 100}, {"opsz", INFINITY}};
  auto checked = ostrel::format::finite::check(list);
  ASSERT_FALSE(checked.has_value());
  EXPECT_EQ(checked.error().text, "[2].value");
}

}  // namespace
