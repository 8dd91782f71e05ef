// Pairs: written as two-element arrays, read only from arrays of exactly two elements.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/json/codec.hpp"
#include "base/json/writer.hpp"

namespace {

namespace json = ostrel::base::json;
using Stops = std::vector<std::pair<float, std::string>>;

TEST(JsonPair, WritesTwoElementArrays) {
  Stops stops = {{0.0f, "a"}, {0.25f, "b"}};
  EXPECT_EQ(json::to_text(stops).value(), R"([[0.0,"a"],[0.25,"b"]])");
  EXPECT_EQ(json::to_value(stops).value(), json::Value::parse(R"([[0.0,"a"],[0.25,"b"]])"));
  EXPECT_EQ(json::from_text<Stops>(json::to_text(stops).value()), stops);
  EXPECT_EQ(json::to_text(std::optional<std::pair<int, bool>>{}).value(), "null");
}

TEST(JsonPair, RefusesOtherShapes) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {R"([[0.5]])", "invalid length 1, expected a tuple of size 2"},
      {R"([[0.5,"a",1]])", "invalid length 3, expected a tuple of size 2"},
      {R"([{"0":0.5,"1":"a"}])", "invalid type: map, expected a tuple of size 2"},
      {R"([[0.5,2]])", "invalid type: integer `2`, expected a string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = json::from_text<Stops>(c.text);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, c.message);
  }
}

}  // namespace
