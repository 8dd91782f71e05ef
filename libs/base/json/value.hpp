// JSON values and the bounded text parser.
//
// `Value` is the in-memory JSON value of command parameters, results and views: its objects keep
// their keys sorted by byte value. `OrderedValue` keeps keys in the order they were written; the
// text parser produces it so that a record reader meets keys in text order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/json/error.hpp"

namespace ostrel::base::json {

using Value = nlohmann::json;
using OrderedValue = nlohmann::ordered_json;

struct ParseLimits {
  std::size_t max_bytes = std::size_t{1} << 30;
  std::uint32_t max_depth = 256;
};

// Parses JSON text. Refuses a key repeated inside one object (duplicate field), text longer than
// `max_bytes` and arrays or objects nested deeper than `max_depth`, each with its own message.
std::expected<OrderedValue, Error> parse(std::string_view text, const ParseLimits& limits = {});

// The same, into a value with sorted keys.
std::expected<Value, Error> parse_value(std::string_view text, const ParseLimits& limits = {});

// What a value is, in the words of the reader's sentence frames ("integer `3`", "map").
template <class J>
std::string describe(const J& v) {
  switch (v.type()) {
    case nlohmann::detail::value_t::null:
      return "null";
    case nlohmann::detail::value_t::boolean:
      return unexpected_bool(v.template get<bool>());
    case nlohmann::detail::value_t::number_integer:
      return unexpected_signed(v.template get<std::int64_t>());
    case nlohmann::detail::value_t::number_unsigned:
      return unexpected_unsigned(v.template get<std::uint64_t>());
    case nlohmann::detail::value_t::number_float:
      return unexpected_float(v.template get<double>());
    case nlohmann::detail::value_t::string:
      return unexpected_string(v.template get_ref<const typename J::string_t&>());
    case nlohmann::detail::value_t::array:
      return "sequence";
    case nlohmann::detail::value_t::object:
      return "map";
    case nlohmann::detail::value_t::binary:
      return "byte array";
    case nlohmann::detail::value_t::discarded:
      break;
  }
  return "unit value";
}

}  // namespace ostrel::base::json
