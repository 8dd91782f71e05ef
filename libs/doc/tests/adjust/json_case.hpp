// Shared helpers of the document model's JSON tests: read a value from text and report the error.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/json/codec.hpp"
#include "base/json/writer.hpp"

namespace ostrel::doc::testing {

struct ErrorCase {
  std::string_view text;
  std::string_view message;
};

// The message of a read that must fail ("" and a test failure when it reads).
template <class T>
std::string read_error(std::string_view text) {
  auto result = base::json::from_text<T>(text);
  EXPECT_FALSE(result.has_value()) << text;
  return result ? std::string() : result.error().message;
}

template <class T>
void expect_errors(std::initializer_list<ErrorCase> cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(read_error<T>(c.text), c.message) << c.text;
  }
}

template <class T>
T read_ok(std::string_view text) {
  auto result = base::json::from_text<T>(text);
  EXPECT_TRUE(result.has_value()) << text << ": " << (result ? "" : result.error().message);
  return result ? *result : T{};
}

template <class T>
std::string compact(const T& value) {
  return base::json::to_text(value).value();
}

}  // namespace ostrel::doc::testing
