// JSON values held inside records, and the equality that keeps JSON's number kinds apart.
//
// A record may keep part of its content as an uninterpreted JSON value (a partial style, raw data
// of another program): such a member is saved through any sink as the value it holds (object keys
// in ascending byte order, numbers as integers or 64-bit floats) and read back from any JSON value
// as it stands. `same_value` is the comparison those records need: an integer never equals a
// floating-point number (1 and 1.0 differ), while two integers or two floats compare by value.
#pragma once

#include <string>

#include "base/json/codec.hpp"
#include "base/json/value.hpp"

namespace ostrel::base::json {

// Same JSON kind and same content: objects key by key, arrays element by element, integers by
// value whether stored signed or unsigned, floats by value (0.0 equals -0.0).
bool same_value(const Value& a, const Value& b);

// Key-by-key comparison of two objects' entries with `same_value`.
bool same_object(const Value::object_t& a, const Value::object_t& b);

template <>
struct Codec<Value> {
  static constexpr bool defined = true;

  template <class S>
  static bool save(S& sink, const Value& value) {
    switch (value.type()) {
      case nlohmann::detail::value_t::null:
        return sink.null_value();
      case nlohmann::detail::value_t::boolean:
        return sink.boolean(value.get<bool>());
      case nlohmann::detail::value_t::number_integer:
        return sink.i64(value.get<std::int64_t>());
      case nlohmann::detail::value_t::number_unsigned:
        return sink.u64(value.get<std::uint64_t>());
      case nlohmann::detail::value_t::number_float:
        return sink.f64(value.get<double>());
      case nlohmann::detail::value_t::string:
        return sink.string(value.get_ref<const std::string&>());
      case nlohmann::detail::value_t::array: {
        if (!sink.begin_list(value.size())) {
          return false;
        }
        for (const auto& element : value) {
          if (!(sink.begin_element() && save(sink, element) && sink.end_element())) {
            return false;
          }
        }
        return sink.end_list();
      }
      case nlohmann::detail::value_t::object: {
        if (!sink.begin_map(value.size())) {
          return false;
        }
        for (auto it = value.begin(); it != value.end(); ++it) {
          if (!(sink.begin_entry(it.key()) && save(sink, it.value()) && sink.end_entry())) {
            return false;
          }
        }
        return sink.end_map();
      }
      case nlohmann::detail::value_t::binary:
      case nlohmann::detail::value_t::discarded:
        break;
    }
    return sink.fail("a JSON value without a JSON form");
  }

  template <class J>
  static Status read(const J& json, Value& out) {
    if constexpr (std::is_same_v<J, Value>) {
      out = json;
    } else {
      out = Value(json);
    }
    // A held value is seen by code outside the record readers: no packed array may remain in it.
    unpack_all(out);
    return {};
  }
};

}  // namespace ostrel::base::json
