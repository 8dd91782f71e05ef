// Raw JSON values inside records, their strict equality, and defaults of nested records.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/json/codec.hpp"
#include "base/json/value_codec.hpp"
#include "base/json/writer.hpp"

namespace fixture3 {

struct Inner {
  std::string name;
  int level = 0;
};
constexpr auto json_schema(std::type_identity<Inner>) {
  using namespace ostrel::base::json;
  return record<Inner>("Inner", field("name", &Inner::name).or_default(),
                       field("level", &Inner::level).or_default());
}

struct Outer {
  Inner inner{"preset", 7};
  ostrel::base::json::Value::object_t attrs;
  std::optional<ostrel::base::json::Value> raw;
};
constexpr auto json_schema(std::type_identity<Outer>) {
  using namespace ostrel::base::json;
  return record<Outer>("Outer", field("inner", &Outer::inner).or_default(),
                       field("attrs", &Outer::attrs).or_default(), field("raw", &Outer::raw));
}

}  // namespace fixture3

namespace json = ostrel::base::json;
using fixture3::Outer;

namespace {

TEST(JsonNestedDefaults, AbsentKeysOfAGivenRecordTakeThatRecordsDefaults) {
  // A missing "inner" keeps the enclosing record's default; a given one starts from its own.
  EXPECT_EQ(json::from_text<Outer>("{}").value().inner.name, "preset");
  auto given = json::from_text<Outer>(R"({"inner":{"level":2}})").value();
  EXPECT_EQ(given.inner.name, "");
  EXPECT_EQ(given.inner.level, 2);
  EXPECT_EQ(json::from_text<Outer>(R"({"inner":[]})").value().inner.level, 0);
}

TEST(JsonValueMember, KeepsValuesAsTheyAre) {
  auto outer =
      json::from_text<Outer>(R"({"attrs":{"b":1,"a":[1.0,-2,"x",null,true]},"raw":{"z":{}}})")
          .value();
  EXPECT_EQ(json::to_text(outer).value(),
            R"({"inner":{"name":"preset","level":7},"attrs":{"a":[1.0,-2,"x",null,true],"b":1},)"
            R"("raw":{"z":{}}})");
  EXPECT_FALSE(json::from_text<Outer>(R"({"raw":null})").value().raw.has_value());
  EXPECT_EQ(json::from_text<Outer>(R"({"attrs":[]})").error().message,
            "invalid type: sequence, expected a map");
}

TEST(JsonSameValue, NumberKindsStayApart) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"1", "1.0", false},
      {"1.0", "1.00", true},
      {"0.0", "-0.0", true},
      {"-1", "-1", true},
      {"18446744073709551615", "-1", false},
      {"[1,{\"a\":2}]", "[1,{\"a\":2}]", true},
      {"[1,{\"a\":2}]", "[1,{\"a\":2.0}]", false},
      {"{\"a\":1}", "{\"a\":1,\"b\":1}", false},
      {"{\"a\":1}", "{\"b\":1}", false},
      {"null", "false", false},
      {"\"1\"", "1", false},
  };
  for (const auto& c : cases) {
    auto a = json::parse_value(c.a).value();
    auto b = json::parse_value(c.b).value();
    EXPECT_EQ(json::same_value(a, b), c.same) << c.a << " vs " << c.b;
    EXPECT_EQ(json::same_value(b, a), c.same) << c.b << " vs " << c.a;
  }
  // A positive integer built in memory as signed equals the parser's unsigned one.
  EXPECT_TRUE(json::same_value(json::Value(std::int64_t{5}), json::parse_value("5").value()));
}

}  // namespace
