// Packed number arrays: long all-byte or all-float arrays held compactly by the parser and read by
// the record readers exactly as the ordinary arrays they stand for.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "base/json/codec.hpp"
#include "base/json/value_codec.hpp"
#include "base/json/writer.hpp"

namespace packfix {

struct Table {
  std::string name;
  std::vector<float> samples;
  friend bool operator==(const Table&, const Table&) = default;
};
constexpr auto json_schema(std::type_identity<Table>) {
  using namespace ostrel::base::json;
  return record<Table>("Table", field("name", &Table::name), field("samples", &Table::samples));
}

}  // namespace packfix

namespace {

namespace json = ostrel::base::json;
constexpr json::ParseLimits PACK{.pack_number_arrays = true};

std::string numbers(std::size_t n, const std::string& first, const std::string& rest,
                    const std::string& last = "") {
  std::string out = "[" + first;
  for (std::size_t i = 1; i < n; ++i) {
    out += "," + (i + 1 == n && !last.empty() ? last : rest);
  }
  return out + "]";
}

// The same outcome, value or message, with and without packing.
template <class T>
void expect_same_reading(const std::string& text) {
  auto plain = json::from_text<T>(text);
  auto packed = json::from_text<T>(text, PACK);
  ASSERT_EQ(plain.has_value(), packed.has_value()) << text.substr(0, 40);
  if (plain) {
    EXPECT_TRUE(*plain == *packed) << text.substr(0, 40);
  } else {
    EXPECT_EQ(plain.error().message, packed.error().message) << text.substr(0, 40);
  }
}

TEST(JsonPacked, LongByteAndFloatArraysArePacked) {
  auto bytes = json::parse(numbers(2000, "7", "255"), PACK).value();
  ASSERT_TRUE(json::is_packed(bytes));
  EXPECT_EQ(bytes.get_binary().subtype(), json::PACKED_BYTES);
  EXPECT_EQ(json::packed_size(bytes), 2000u);
  EXPECT_EQ(json::packed_element(bytes, 0), json::OrderedValue(7u));
  EXPECT_EQ(json::describe(bytes), "sequence");

  auto floats =
      json::parse(R"({"a":)" + numbers(1500, "0.5", "1e3") + R"(,"b":[0.5,1.5]})", PACK).value();
  ASSERT_TRUE(json::is_packed(floats["a"]));
  EXPECT_EQ(floats["a"].get_binary().subtype(), json::PACKED_FLOATS);
  EXPECT_EQ(json::packed_element(floats["a"], 1499), json::OrderedValue(1000.0));
  EXPECT_TRUE(floats["b"].is_array());

  // Below the threshold, mixed kinds, or without the option: ordinary arrays, in order.
  const std::string kept[] = {
      numbers(json::PACK_FROM - 1, "1", "2"), numbers(2000, "1", "2", "256"),
      numbers(2000, "1", "2", "\"x\""),       numbers(2000, "1", "2", "-1"),
      numbers(2000, "0.5", "0.25", "3"),      numbers(2000, "1", "2", "[]")};
  for (const auto& text : kept) {
    auto value = json::parse(text, PACK).value();
    EXPECT_TRUE(value.is_array()) << text.substr(text.size() - 10);
    EXPECT_EQ(value, json::parse(text).value());
  }
  EXPECT_TRUE(json::parse(numbers(2000, "1", "2")).value().is_array());
}

TEST(JsonPacked, RecordReadersSeeOrdinaryArrays) {
  const std::string texts[] = {numbers(2000, "3", "200"), numbers(2000, "0.125", "-2.5e-3"),
                               numbers(2000, "3", "1.5")};
  for (const auto& text : texts) {
    expect_same_reading<std::vector<std::uint8_t>>(text);
    expect_same_reading<std::vector<float>>(text);
    expect_same_reading<std::vector<double>>(text);
    expect_same_reading<std::vector<std::string>>(text);
    expect_same_reading<std::array<float, 4>>(text);
    expect_same_reading<std::pair<float, float>>(text);
    expect_same_reading<std::optional<std::vector<float>>>(text);
    expect_same_reading<packfix::Table>(text);
    expect_same_reading<packfix::Table>(R"({"name":"t","samples":)" + text + "}");
    expect_same_reading<std::vector<std::vector<float>>>("[" + text + "," + text + "]");
  }
  auto table = json::from_text<packfix::Table>(
                   R"({"name":"t","samples":)" + numbers(2000, "1", "0.5") + "}", PACK)
                   .value();
  EXPECT_EQ(table.samples.size(), 2000u);
  EXPECT_EQ(table.samples[1], 0.5f);
}

TEST(JsonPacked, HeldValuesNeverKeepPackedArrays) {
  std::string text = R"({"inner":{"list":)" + numbers(2000, "1", "2") + "}}";
  auto held = json::from_text<json::Value>(text, PACK).value();
  EXPECT_TRUE(held["inner"]["list"].is_array());
  EXPECT_EQ(held, json::from_text<json::Value>(text).value());
}

}  // namespace
