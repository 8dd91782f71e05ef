// Reading records, enumerations and variants: both forms, the shared error frames, strict scalars.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/json/codec.hpp"
#include "base/json/writer.hpp"

namespace fixture {

struct Box {
  std::int32_t x0 = 0;
  std::int32_t y0 = 0;
  std::int32_t x1 = 0;
  std::int32_t y1 = 0;
  friend bool operator==(const Box&, const Box&) = default;
};

constexpr auto json_schema(std::type_identity<Box>) {
  using namespace ostrel::base::json;
  return record<Box>("Box", field("x0", &Box::x0), field("y0", &Box::y0), field("x1", &Box::x1),
                     field("y1", &Box::y1));
}

enum class Mode : std::uint8_t { Bitmap, Grayscale, Rgb };

constexpr auto json_schema(std::type_identity<Mode>) {
  using namespace ostrel::base::json;
  return enumeration<Mode>("Mode", {{Mode::Bitmap, "Bitmap", "Bitmap", "bitm"},
                                    {Mode::Grayscale, "Grayscale", "Grayscale", "gray"},
                                    {Mode::Rgb, "Rgb", "RGB Color", "rgb "}});
}

struct Style {
  std::string name;
  float size = 12.0f;
  std::optional<double> tracking;
  std::vector<std::uint8_t> levels;
  Mode mode = Mode::Rgb;
  friend bool operator==(const Style&, const Style&) = default;
};

constexpr auto json_schema(std::type_identity<Style>) {
  using namespace ostrel::base::json;
  return record<Style>("Style", field("name", &Style::name),
                       field("size", &Style::size).or_default(),
                       field("tracking", &Style::tracking),
                       field("levels", &Style::levels).or_default().skip_if_empty(),
                       field("mode", &Style::mode).or_default());
}

struct Shadow {
  float distance = 0;
  friend bool operator==(const Shadow&, const Shadow&) = default;
};
constexpr auto json_schema(std::type_identity<Shadow>) {
  using namespace ostrel::base::json;
  return record<Shadow>("Shadow", field("distance", &Shadow::distance));
}
struct Nothing {
  friend bool operator==(const Nothing&, const Nothing&) = default;
};

using Effect = std::variant<Nothing, Shadow, Box>;
struct EffectSlot {
  Effect effect;
  friend bool operator==(const EffectSlot&, const EffectSlot&) = default;
};
constexpr auto json_schema(std::type_identity<Effect>) {
  return ostrel::base::json::variant<Effect>("Effect", "None", "Shadow", "Box");
}

using Content = std::variant<Nothing, Box>;
constexpr auto json_schema(std::type_identity<Content>) {
  return ostrel::base::json::tagged_variant<Content>("Content", "kind", "empty", "box");
}

}  // namespace fixture

namespace json = ostrel::base::json;
using fixture::Box;
using fixture::Mode;
using fixture::Style;

namespace {

template <class T>
std::string read_error(std::string_view text) {
  auto result = json::from_text<T>(text);
  EXPECT_FALSE(result.has_value()) << text;
  return result ? std::string() : result.error().message;
}

TEST(JsonRecord, ReadsObjectAndArrayForms) {
  EXPECT_EQ(json::from_text<Box>(R"({"y1":4,"x0":1,"extra":[1,{"a":2}],"y0":2,"x1":3})").value(),
            (Box{1, 2, 3, 4}));
  EXPECT_EQ(json::from_text<Box>("[1,2,3,4]").value(), (Box{1, 2, 3, 4}));
}

TEST(JsonRecord, ErrorFrames) {
  struct Case {
    std::string_view text;
    std::string_view message;
  };
  const Case cases[] = {
      {"[1,2,3]", "invalid length 3, expected struct Box with 4 elements"},
      {"[1,2,3,4,5]", "invalid length 5, expected fewer elements in array"},
      {R"({"x0":1,"y0":2,"x1":3})", "missing field `y1`"},
      {R"({"x0":1,"y0":2})", "missing field `x1`"},
      {R"({"x0":1,"x0":2,"x1":3,"y1":4})", "duplicate field `x0`"},
      {R"({"x0":1.5,"y0":2,"x1":3,"y1":4})", "invalid type: floating point `1.5`, expected i32"},
      {R"({"x0":3.0,"y0":2,"x1":3,"y1":4})", "invalid type: floating point `3.0`, expected i32"},
      {R"({"x0":2147483648,"y0":2,"x1":3,"y1":4})",
       "invalid value: integer `2147483648`, expected i32"},
      {R"({"x0":null,"y0":2,"x1":3,"y1":4})", "invalid type: null, expected i32"},
      {R"("box")", "invalid type: string \"box\", expected struct Box"},
      {"true", "invalid type: boolean `true`, expected struct Box"},
      {"7", "invalid type: integer `7`, expected struct Box"},
      {"null", "invalid type: null, expected struct Box"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_error<Box>(c.text), c.message) << c.text;
  }
}

TEST(JsonRecord, DefaultsOptionalsAndShortArrays) {
  auto style = json::from_text<Style>(R"({"name":"Body"})").value();
  EXPECT_EQ(style, (Style{"Body", 12.0f, std::nullopt, {}, Mode::Rgb}));
  // A short array treats the missing trailing values as absent keys.
  EXPECT_EQ(json::from_text<Style>(R"(["Body",9])").value(),
            (Style{"Body", 9.0f, std::nullopt, {}, Mode::Rgb}));
  EXPECT_EQ(json::from_text<Style>(R"({"name":"B","tracking":null,"mode":"Bitmap"})").value(),
            (Style{"B", 12.0f, std::nullopt, {}, Mode::Bitmap}));
  EXPECT_EQ(read_error<Style>("[]"), "invalid length 0, expected struct Style with 5 elements");
  EXPECT_EQ(read_error<Style>(R"({"size":1})"), "missing field `name`");
}

TEST(JsonScalar, IntegersAreStrict) {
  EXPECT_EQ(json::from_text<std::uint8_t>("255").value(), 255);
  EXPECT_EQ(read_error<std::uint8_t>("256"), "invalid value: integer `256`, expected u8");
  EXPECT_EQ(read_error<std::uint32_t>("-1"), "invalid value: integer `-1`, expected u32");
  EXPECT_EQ(read_error<std::uint64_t>("1e3"),
            "invalid type: floating point `1000.0`, expected u64");
  EXPECT_EQ(read_error<std::int64_t>("\"3\""), "invalid type: string \"3\", expected i64");
  EXPECT_EQ(json::from_text<std::int64_t>("-9223372036854775808").value(),
            std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(json::from_text<std::uint64_t>("18446744073709551615").value(),
            std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(read_error<bool>("1"), "invalid type: integer `1`, expected a boolean");
  EXPECT_EQ(read_error<std::string>("[]"), "invalid type: sequence, expected a string");
}

TEST(JsonScalar, FloatsNarrowExplicitly) {
  EXPECT_EQ(json::from_text<float>("3").value(), 3.0f);
  EXPECT_EQ(json::from_text<float>("0.1").value(), 0.1f);
  EXPECT_EQ(json::from_text<float>("3.4028235e38").value(), std::numeric_limits<float>::max());
  // Rounds to the largest float below the halfway point to 2^128, to infinity from there on.
  EXPECT_EQ(json::from_text<float>("3.40282356e38").value(), std::numeric_limits<float>::max());
  EXPECT_TRUE(std::isinf(json::from_text<float>("1e39").value()));
  EXPECT_TRUE(std::isinf(json::from_text<float>("-1e39").value()));
  EXPECT_EQ(read_error<float>("null"), "invalid type: null, expected f32");
  EXPECT_EQ(read_error<double>("\"1\""), "invalid type: string \"1\", expected f64");
}

TEST(JsonEnum, ReadsStringOrSingleKeyObject) {
  EXPECT_EQ(json::from_text<Mode>(R"("Rgb")").value(), Mode::Rgb);
  EXPECT_EQ(json::from_text<Mode>(R"({"Rgb":null})").value(), Mode::Rgb);
  struct Case {
    std::string_view text;
    std::string_view message;
  };
  const Case cases[] = {
      {R"("rgb")", "unknown variant `rgb`, expected one of `Bitmap`, `Grayscale`, `Rgb`"},
      {R"({"RGB":null})", "unknown variant `RGB`, expected one of `Bitmap`, `Grayscale`, `Rgb`"},
      {"3", "invalid type: integer `3`, expected string or map"},
      {"null", "invalid type: null, expected string or map"},
      {"{}", "invalid value: map, expected map with a single key"},
      {R"({"Rgb":null,"Lab":null})", "invalid value: map, expected map with a single key"},
      {R"({"Rgb":1})", "invalid type: integer `1`, expected unit"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_error<Mode>(c.text), c.message) << c.text;
  }
  EXPECT_EQ(json::name_of(Mode::Grayscale), "Grayscale");
  EXPECT_EQ(json::label_of(Mode::Rgb), "RGB Color");
  EXPECT_EQ(json::code_of(Mode::Bitmap), "bitm");
  EXPECT_EQ(json::from_name<Mode>("Bitmap"), Mode::Bitmap);
  EXPECT_EQ(json::from_name<Mode>("bitmap"), std::nullopt);
}

TEST(JsonEnum, UnknownVariantListsByCount) {
  const std::string_view one[] = {"A"};
  const std::string_view two[] = {"A", "B"};
  EXPECT_EQ(json::unknown_variant("x", {}).message, "unknown variant `x`, there are no variants");
  EXPECT_EQ(json::unknown_variant("x", one).message, "unknown variant `x`, expected `A`");
  EXPECT_EQ(json::unknown_variant("x", two).message, "unknown variant `x`, expected `A` or `B`");
}

TEST(JsonVariant, ExternallyTagged) {
  using fixture::Effect;
  EXPECT_EQ(json::from_text<Effect>(R"("None")").value(), Effect(fixture::Nothing{}));
  EXPECT_EQ(json::from_text<Effect>(R"({"Shadow":{"distance":4}})").value(),
            Effect(fixture::Shadow{4.0f}));
  EXPECT_EQ(json::from_text<Effect>(R"({"Box":[1,2,3,4]})").value(), Effect(Box{1, 2, 3, 4}));
  EXPECT_EQ(read_error<Effect>(R"("Shadow")"),
            "invalid type: unit variant, expected newtype variant");
  EXPECT_EQ(read_error<Effect>(R"({"Glow":{}})"),
            "unknown variant `Glow`, expected one of `None`, `Shadow`, `Box`");
  EXPECT_EQ(read_error<Effect>(R"({"Shadow":{}})"), "missing field `distance`");
  EXPECT_EQ(json::to_text(Effect(fixture::Shadow{2.5f})).value(), R"({"Shadow":{"distance":2.5}})");
  EXPECT_EQ(json::to_text(Effect(fixture::Nothing{})).value(), R"("None")");
}

TEST(JsonVariant, InternallyTagged) {
  using fixture::Content;
  EXPECT_EQ(json::to_text(Content(Box{1, 2, 3, 4})).value(),
            R"({"kind":"box","x0":1,"y0":2,"x1":3,"y1":4})");
  EXPECT_EQ(json::from_text<Content>(R"({"x0":1,"y0":2,"x1":3,"y1":4,"kind":"box"})").value(),
            Content(Box{1, 2, 3, 4}));
  EXPECT_EQ(json::from_text<Content>(R"({"kind":"empty"})").value(), Content(fixture::Nothing{}));
  EXPECT_EQ(read_error<Content>(R"({"x0":1})"), "missing field `kind`");
  EXPECT_EQ(read_error<Content>(R"({"kind":"circle"})"),
            "unknown variant `circle`, expected `empty` or `box`");
}

TEST(JsonContainers, ArraysAndMaps) {
  using Six = std::array<double, 6>;
  EXPECT_EQ(json::from_text<Six>("[1,2,3,4,5,6]").value(), (Six{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(read_error<Six>("[1,2]"), "invalid length 2, expected an array of length 6");
  EXPECT_EQ(read_error<Six>("{}"), "invalid type: map, expected an array of length 6");
  using Map = std::map<std::string, int>;
  EXPECT_EQ(json::from_text<Map>(R"({"b":2,"a":1})").value(), (Map{{"a", 1}, {"b", 2}}));
  EXPECT_EQ(read_error<std::vector<int>>(R"({"a":1})"), "invalid type: map, expected a sequence");
  // The first bad element ends the reading.
  EXPECT_EQ(read_error<std::vector<Box>>(R"([[1,2,3,4],[1,2,3]])"),
            "invalid length 3, expected struct Box with 4 elements");
}

TEST(JsonText, DuplicateKeysAreRefusedAtEveryLevel) {
  EXPECT_EQ(json::parse(R"({"a":{"b":1,"b":2}})").error().message, "duplicate field `b`");
  // Large objects switch to a key set; repeats are still found.
  std::string text = "{";
  for (int i = 0; i < 100; ++i) {
    text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  }
  text += "\"k42\":0}";
  EXPECT_EQ(json::parse(text).error().message, "duplicate field `k42`");
  EXPECT_TRUE(json::parse(R"({"a":1,"b":{"a":2}})").has_value());
}

TEST(JsonText, LimitsAndSyntax) {
  std::string deep(300, '[');
  deep += std::string(300, ']');
  EXPECT_EQ(json::parse(deep).error().message, "JSON text is nested deeper than 256 levels");
  EXPECT_EQ(json::parse("[1]", {.max_bytes = 2}).error().message,
            "JSON text of 3 bytes is larger than the limit of 2 bytes");
  auto bad = json::parse("{\n  \"a\": tru }");
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().kind, json::ErrorKind::Syntax);
  EXPECT_TRUE(bad.error().message.starts_with("invalid JSON at line 2 column"))
      << bad.error().message;
  EXPECT_FALSE(json::parse("").has_value());
  EXPECT_FALSE(json::parse("[1] 2").has_value());
  EXPECT_FALSE(json::parse("\"\xff\"").has_value());
}

// The kind of every node: integers signed or unsigned and floats are told apart, which the
// library's own equality does not do.
template <class J>
std::string kinds(const J& v) {
  std::string out(1, static_cast<char>('0' + static_cast<int>(v.type())));
  if (v.is_structured()) {
    for (const auto& element : v) {
      out += kinds(element);
    }
  }
  return out;
}

TEST(JsonText, ReadsWellFormedTextAsTheLibraryDoes) {
  const std::string texts[] = {
      R"({"a":[1,-1,0,-0,255,256,1.5,-0.0,1e2,1E+2,2.5e-3],"b":{"c":null,"d":true,"e":false}})",
      " \t\r\n[ {} , [] , { \"k\" : [ ] } ]\n ",
      R"(["\"\\\/\b\f\n\r\t","\u00e9\u20AC\ud83d\ude00","\u0000x","plain \u0041"])",
      "[\"\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBF \xF4\x8F\xBF\xBF\x7F\"]",
      // Integers at the edges of their kinds, and beyond them (read as floats).
      "[999999999999999999,-999999999999999999,9999999999999999999,18446744073709551615,"
      "18446744073709551616,-9223372036854775808,-9223372036854775809,123456789012345678901]",
      // Floats past the quick conversion: long mantissas, large and tiny exponents.
      "[9007199254740993.0,0.1,1e22,1e23,123456789012345678901234567890.5,"
      "2.2250738585072014e-308,4.9e-324,1e-400,1.7976931348623157e308,0.30000000000000004]",
      "42", "-7", "\"top\"", "null", "\xEF\xBB\xBF{\"bom\":1}", R"({"": 1, "a\u0000": 2, "a": 3})"};
  for (const auto& text : texts) {
    auto ordered = json::parse(text);
    ASSERT_TRUE(ordered.has_value()) << text << ": " << ordered.error().message;
    const auto expected = json::OrderedValue::parse(text);
    EXPECT_EQ(ordered->dump(), expected.dump()) << text;
    EXPECT_EQ(kinds(*ordered), kinds(expected)) << text;
    auto sorted = json::parse_value(text);
    ASSERT_TRUE(sorted.has_value()) << text;
    EXPECT_EQ(sorted->dump(), json::Value::parse(text).dump()) << text;
    EXPECT_EQ(kinds(*sorted), kinds(json::Value::parse(text))) << text;
  }
  // Malformed text, each refused with the library's description of what is wrong.
  const std::string bad[] = {"[1,]",
                             "{\"a\":1,}",
                             "[01]",
                             "[1.]",
                             "[.5]",
                             "[-]",
                             "[1e]",
                             "[\"\\x\"]",
                             "[\"\\ud800\"]",
                             "[\"\\udc00\"]",
                             "[\"\x01\"]",
                             "[\"\xC0\x80\"]",
                             "[\"\xED\xA0\x80\"]",
                             "[1e400]",
                             "[nul]",
                             "{\"a\" 1}",
                             "[1 2]",
                             "{1:2}",
                             "[\"abc",
                             "[1]]",
                             "  "};
  for (const auto& text : bad) {
    auto parsed = json::parse(text);
    ASSERT_FALSE(parsed.has_value()) << text;
    EXPECT_EQ(parsed.error().kind, json::ErrorKind::Syntax) << text;
    EXPECT_TRUE(parsed.error().message.starts_with("invalid JSON at line 1 column "))
        << parsed.error().message;
  }
}

TEST(JsonText, KeepsTextOrderOfKeys) {
  auto value = json::parse(R"({"z":1,"a":2,"m":3})").value();
  std::string keys;
  for (auto& item : value.items()) {
    keys += item.key();
  }
  EXPECT_EQ(keys, "zam");
}

TEST(JsonVariant, InternallyTaggedByIndexOrArray) {
  using fixture::Content;
  EXPECT_EQ(json::from_text<Content>(R"({"kind":1,"x0":1,"y0":2,"x1":3,"y1":4})").value(),
            Content(Box{1, 2, 3, 4}));
  EXPECT_EQ(json::from_text<Content>(R"(["box",1,2,3,4])").value(), Content(Box{1, 2, 3, 4}));
  EXPECT_EQ(json::from_text<Content>(R"([0])").value(), Content(fixture::Nothing{}));
  struct Case {
    std::string_view text;
    std::string_view message;
  };
  const Case cases[] = {
      {R"({"kind":2})", "invalid value: integer `2`, expected variant index 0 <= i < 2"},
      {R"({"kind":-1})", "invalid value: integer `-1`, expected variant index 0 <= i < 2"},
      {R"({"kind":true})", "invalid type: boolean `true`, expected variant identifier"},
      {"[]", "missing field `kind`"},
      {R"(["box",1,2,3])", "invalid length 3, expected struct Box with 4 elements"},
      {R"(["empty",1])", "invalid length 1, expected fewer elements in array"},
      {"7", "invalid type: integer `7`, expected internally tagged enum Content"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_error<Content>(c.text), c.message) << c.text;
  }
}

TEST(JsonVariant, UnitAlternativeTakesNullOrEmptyObject) {
  using fixture::Effect;
  EXPECT_EQ(json::from_text<Effect>(R"({"None":null})").value(), Effect(fixture::Nothing{}));
  EXPECT_EQ(json::from_text<Effect>(R"({"None":{}})").value(), Effect(fixture::Nothing{}));
  EXPECT_EQ(read_error<Effect>(R"({"None":{"a":1}})"), "invalid type: map, expected unit");
  EXPECT_EQ(read_error<Effect>(R"({"None":[]})"), "invalid type: sequence, expected unit");
}

}  // namespace

namespace inline_fixture {

struct Plain {
  friend bool operator==(const Plain&, const Plain&) = default;
};
struct Curve {
  std::string name;
  std::vector<float> points;
  std::vector<bool> corners;
  friend bool operator==(const Curve&, const Curve&) = default;
};
constexpr auto json_schema(std::type_identity<Curve>) {
  using namespace ostrel::base::json;
  return struct_variant<Curve>("Shape::Curve", field("name", &Curve::name),
                               field("points", &Curve::points),
                               field("corners", &Curve::corners).or_default().skip_if_empty());
}
using Shape = std::variant<Plain, Curve, fixture::Box>;
constexpr auto json_schema(std::type_identity<Shape>) {
  return ostrel::base::json::variant<Shape>("Shape", "Plain", "Curve", "Box");
}

// A defaulted field in the middle: a short array is refused at the first required position.
struct Bend {
  float a = 0;
  bool smooth = false;
  float b = 0;
};
constexpr auto json_schema(std::type_identity<Bend>) {
  using namespace ostrel::base::json;
  return record<Bend>("Bend", field("a", &Bend::a), field("smooth", &Bend::smooth).or_default(),
                      field("b", &Bend::b));
}

}  // namespace inline_fixture

namespace {

TEST(JsonVariant, InlineFieldsAreAStructVariant) {
  using inline_fixture::Curve;
  using inline_fixture::Shape;
  EXPECT_EQ(json::from_text<Shape>(R"({"Curve":{"name":"A","points":[1]}})").value(),
            Shape(Curve{"A", {1.0f}, {}}));
  EXPECT_EQ(json::from_text<Shape>(R"({"Curve":["A",[1],[true]]})").value(),
            Shape(Curve{"A", {1.0f}, {true}}));
  EXPECT_EQ(json::from_text<Shape>(R"({"Plain":{}})").value(), Shape(inline_fixture::Plain{}));
  struct Case {
    std::string_view text;
    std::string_view message;
  };
  const Case cases[] = {
      {R"("Curve")", "invalid type: unit variant, expected struct variant"},
      {R"("Box")", "invalid type: unit variant, expected newtype variant"},
      {R"({"Curve":7})", "invalid type: integer `7`, expected struct variant"},
      {R"({"Curve":["A"]})",
       "invalid length 1, expected struct variant Shape::Curve with 3 elements"},
      {R"({"Box":7})", "invalid type: integer `7`, expected struct Box"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_error<Shape>(c.text), c.message) << c.text;
  }
}

TEST(JsonRecord, ShortArrayNamesTheFirstMissingRequiredPosition) {
  using inline_fixture::Bend;
  EXPECT_EQ(read_error<Bend>("[1]"), "invalid length 2, expected struct Bend with 3 elements");
  EXPECT_EQ(read_error<Bend>("[]"), "invalid length 0, expected struct Bend with 3 elements");
  EXPECT_EQ(json::from_text<Bend>("[1,true,2]").value().b, 2.0f);
}

TEST(JsonEnum, EmptyObjectStandsForNoData) {
  EXPECT_EQ(json::from_text<Mode>(R"({"Rgb":{}})").value(), Mode::Rgb);
  EXPECT_EQ(read_error<Mode>(R"({"Rgb":{"a":1}})"), "invalid type: map, expected unit");
}

}  // namespace
