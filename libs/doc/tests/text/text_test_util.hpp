// Small helpers shared by the text model tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/json/codec.hpp"
#include "base/json/writer.hpp"

namespace text_test {

// The reader's message for text that must not read as a T.
template <class T>
std::string read_error(std::string_view text) {
  auto result = ostrel::base::json::from_text<T>(text);
  EXPECT_FALSE(result.has_value()) << text;
  return result ? std::string() : result.error().message;
}

template <class T>
T read(std::string_view text) {
  auto result = ostrel::base::json::from_text<T>(text);
  EXPECT_TRUE(result.has_value()) << text << ": " << (result ? "" : result.error().message);
  return result ? *result : T{};
}

template <class T>
std::string write(const T& value) {
  return ostrel::base::json::to_text(value).value();
}

}  // namespace text_test
