// JSON values and the bounded text parser.
//
// `Value` is the in-memory JSON value of command parameters, results and views: its objects keep
// their keys sorted by byte value. `OrderedValue` keeps keys in the order they were written; the
// text parser produces it so that a record reader meets keys in text order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/json/error.hpp"

namespace ostrel::base::json {

using Value = nlohmann::json;
using OrderedValue = nlohmann::ordered_json;

struct ParseLimits {
  std::size_t max_bytes = std::size_t{1} << 30;
  std::uint32_t max_depth = 256;
  // Holds long arrays of numbers packed (see below) rather than as one value node per element, so
  // that a large table of samples or bytes costs about its own size while it waits to be read.
  // Only for values that go straight into the record readers, which read packed arrays as arrays.
  bool pack_number_arrays = false;
};

// Packed arrays: an array of at least PACK_FROM elements that are all unsigned integers up to 255
// is held as a binary value of subtype PACKED_BYTES (one byte each), one whose elements are all
// numbers written with a fraction or exponent as PACKED_FLOATS (one little-endian double each).
// An array that mixes kinds stays an ordinary array.
inline constexpr std::size_t PACK_FROM = 1024;
inline constexpr std::uint64_t PACKED_BYTES = 0x70;
inline constexpr std::uint64_t PACKED_FLOATS = 0x71;

template <class J>
bool is_packed(const J& v) {
  if (!v.is_binary()) {
    return false;
  }
  const auto& b = v.get_binary();
  return b.has_subtype() && (b.subtype() == PACKED_BYTES || b.subtype() == PACKED_FLOATS);
}

template <class J>
std::size_t packed_size(const J& v) {
  const auto& b = v.get_binary();
  return b.subtype() == PACKED_BYTES ? b.size() : b.size() / sizeof(double);
}

// Element i of a packed array as the value it was read from.
template <class J>
J packed_element(const J& v, std::size_t i) {
  const auto& b = v.get_binary();
  if (b.subtype() == PACKED_BYTES) {
    return J(static_cast<std::uint64_t>(b[i]));
  }
  std::uint64_t bits = 0;
  for (std::size_t k = 0; k < sizeof(double); ++k) {
    bits |= static_cast<std::uint64_t>(b[i * sizeof(double) + k]) << (8 * k);
  }
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return J(d);
}

// The ordinary array a packed array stands for.
template <class J>
J unpacked(const J& v) {
  J out(nlohmann::detail::value_t::array);
  std::size_t n = packed_size(v);
  for (std::size_t i = 0; i < n; ++i) {
    out.push_back(packed_element(v, i));
  }
  return out;
}

// Replaces every packed array inside the value by its ordinary array.
template <class J>
void unpack_all(J& v) {
  if (is_packed(v)) {
    v = unpacked(v);
  } else if (v.is_array() || v.is_object()) {
    for (auto& element : v) {
      unpack_all(element);
    }
  }
}

// The element count of an array or a packed array; none for any other value.
template <class J>
std::optional<std::size_t> array_length(const J& v) {
  if (v.is_array()) {
    return v.size();
  }
  if (is_packed(v)) {
    return packed_size(v);
  }
  return std::nullopt;
}

// Parses JSON text. Refuses a key repeated inside one object (duplicate field), text longer than
// `max_bytes` and arrays or objects nested deeper than `max_depth`, each with its own message.
std::expected<OrderedValue, Error> parse(std::string_view text, const ParseLimits& limits = {});

// The same, into a value with sorted keys.
std::expected<Value, Error> parse_value(std::string_view text, const ParseLimits& limits = {});

// Empties a value read from text, more cheaply than its destructor, which moves every element of
// a tree through a work list before freeing it.
void release(OrderedValue& value);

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
      return is_packed(v) ? "sequence" : "byte array";
    case nlohmann::detail::value_t::discarded:
      break;
  }
  return "unit value";
}

}  // namespace ostrel::base::json
