// Writing records as text (declared order, compact and indented) and as in-memory values.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/json/codec.hpp"
#include "base/json/number.hpp"
#include "base/json/writer.hpp"

namespace fixture2 {

struct Knot {
  double x = 0;
  double y = 0;
  float weight = 1;
  std::optional<std::string> note;
  std::vector<float> values;
};

constexpr auto json_schema(std::type_identity<Knot>) {
  using namespace ostrel::base::json;
  return record<Knot>("Knot", field("x", &Knot::x), field("y", &Knot::y),
                      field("weight", &Knot::weight), field("note", &Knot::note),
                      field("values", &Knot::values).or_default().skip_if_empty());
}

}  // namespace fixture2

namespace json = ostrel::base::json;
using fixture2::Knot;

namespace {

TEST(JsonWriter, DeclaredOrderAndShortestFloats) {
  Knot knot{2.0, -0.5, 0.1f, std::nullopt, {}};
  EXPECT_EQ(json::to_text(knot).value(), R"({"x":2.0,"y":-0.5,"weight":0.1,"note":null})");
  knot.values = {1.5f, 3.4028235e38f, 1e-7f};
  knot.note = "a\"b\n\x01";
  EXPECT_EQ(
      json::to_text(knot).value(),
      R"({"x":2.0,"y":-0.5,"weight":0.1,"note":"a\"b\n\u0001","values":[1.5,3.4028235e+38,1e-07]})");
}

TEST(JsonWriter, WholeFloatsTakeTheShortestForm) {
  // Whole values: fixed digits with ".0" while that is no longer than the exponent form.
  const std::pair<float, const char*> cases[] = {{0.0f, "0.0"},
                                                 {-0.0f, "-0.0"},
                                                 {7.0f, "7.0"},
                                                 {-120.0f, "-120.0"},
                                                 {99999.0f, "99999.0"},
                                                 {10000.0f, "10000.0"},
                                                 {100000.0f, "1e+05"},
                                                 {1000000.0f, "1e+06"},
                                                 {1200000.0f, "1200000.0"},
                                                 {12000000.0f, "1.2e+07"},
                                                 {16777215.0f, "16777215.0"},
                                                 {16777216.0f, "16777216.0"},
                                                 {1e10f, "1e+10"}};
  for (const auto& [value, text] : cases) {
    std::string out;
    json::append_f32(out, value);
    EXPECT_EQ(out, text) << value;
  }
  // Against the general conversion over the whole range of exactly held integers.
  for (std::uint32_t n = 0; n <= (1u << 24); n += n < 200000 ? 1 : 997) {
    for (float v : {static_cast<float>(n), -static_cast<float>(n)}) {
      char buffer[64];
      auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
      std::string expected(buffer, end);
      if (expected.find_first_of(".e") == std::string::npos) {
        expected += ".0";
      }
      std::string out;
      json::append_f32(out, v);
      ASSERT_EQ(out, expected) << n;
    }
  }
}

TEST(JsonWriter, NonFiniteNumbersBecomeNull) {
  Knot knot{std::numeric_limits<double>::quiet_NaN(), INFINITY, -INFINITY, std::nullopt, {}};
  EXPECT_EQ(json::to_text(knot).value(), R"({"x":null,"y":null,"weight":null,"note":null})");
  // and null is refused by the number readers, so such a value does not read back
  EXPECT_EQ(json::from_text<Knot>(json::to_text(knot).value()).error().message,
            "invalid type: null, expected f64");
  auto value = json::to_value(knot).value();
  EXPECT_TRUE(value["x"].is_null());
}

TEST(JsonWriter, IndentedLayout) {
  Knot knot{1, 2, 3, "n", {4}};
  EXPECT_EQ(json::to_text(knot, json::Layout::Indented).value(),
            "{\n  \"x\": 1.0,\n  \"y\": 2.0,\n  \"weight\": 3.0,\n  \"note\": \"n\",\n"
            "  \"values\": [\n    4.0\n  ]\n}");
  std::vector<Knot> none;
  EXPECT_EQ(json::to_text(none, json::Layout::Indented).value(), "[]");
  std::map<std::string, std::vector<int>> empty_inside{{"a", {}}};
  EXPECT_EQ(json::to_text(empty_inside, json::Layout::Indented).value(), "{\n  \"a\": []\n}");
}

TEST(JsonWriter, InvalidUtf8IsRepaired) {
  std::string out;
  json::append_escaped(out, "ok\xC3\xA9 \xFF \xE2\x82");
  EXPECT_EQ(out, "ok\xC3\xA9 \xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_TRUE(json::parse("\"" + out + "\"").has_value());
}

TEST(JsonWriter, ValueKeepsSortedKeysAndWidensFloats) {
  Knot knot{1, 2, 0.1f, std::nullopt, {}};
  auto value = json::to_value(knot).value();
  EXPECT_EQ(value.dump(), R"({"note":null,"weight":0.10000000149011612,"x":1.0,"y":2.0})");
  // A value reads back through the same readers.
  auto back = json::from_value<Knot>(value).value();
  EXPECT_EQ(back.weight, 0.1f);
}

TEST(JsonWriter, RoundTripsThroughText) {
  std::vector<Knot> knots;
  for (int i = 0; i < 50; ++i) {
    float w = static_cast<float>(i) / 7.0f;
    knots.push_back({i * 0.3,
                     -i * 1e10,
                     w,
                     i % 2 ? std::optional<std::string>("é") : std::nullopt,
                     {w, w * w}});
  }
  auto text = json::to_text(knots).value();
  auto back = json::from_text<std::vector<Knot>>(text).value();
  ASSERT_EQ(back.size(), knots.size());
  for (std::size_t i = 0; i < knots.size(); ++i) {
    EXPECT_EQ(back[i].x, knots[i].x);
    EXPECT_EQ(back[i].y, knots[i].y);
    EXPECT_EQ(back[i].weight, knots[i].weight);
    EXPECT_EQ(back[i].note, knots[i].note);
    EXPECT_EQ(back[i].values, knots[i].values);
  }
  EXPECT_EQ(json::to_text(back).value(), text);
}

}  // namespace
