// Bounded JSON text parser. Well-formed text takes the direct reader (direct_parse.hpp); the
// reference reader here, on nlohmann's SAX interface, reads everything else and gives the verdict:
// it builds the value itself so that it can refuse repeated keys and excessive nesting while
// reading, before any large tree exists.
#include "base/json/value.hpp"

#include <fmt/format.h>

#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/json/direct_parse.hpp"

namespace ostrel::base::json {
namespace {

template <class J>
class Builder {
 public:
  using number_integer_t = typename J::number_integer_t;
  using number_unsigned_t = typename J::number_unsigned_t;
  using number_float_t = typename J::number_float_t;
  using string_t = typename J::string_t;
  using binary_t = typename J::binary_t;

  Builder(std::string_view text, const ParseLimits& limits) : text_(text), limits_(limits) {}

  bool null() { return put(J(nullptr)); }
  bool boolean(bool v) { return put(J(v)); }
  bool number_integer(number_integer_t v) { return put(J(v)); }
  bool number_unsigned(number_unsigned_t v) {
    return put(J(v), v <= 255 ? Run::Bytes : Run::Mixed);
  }
  bool number_float(number_float_t v, const string_t&) { return put(J(v), Run::Floats); }
  bool string(string_t& v) { return put(J(std::move(v))); }
  bool binary(binary_t& v) { return put(J::binary(std::move(v))); }

  bool start_object(std::size_t) {
    if (!enter()) {
      return false;
    }
    J* made = place(J(nlohmann::detail::value_t::object));
    stack_.push_back(Level{made});
    return true;
  }

  bool key(string_t& k) {
    Level& level = stack_.back();
    // Small objects are checked against their own keys; large ones keep a set so that a crafted
    // object with many keys cannot make the check quadratic.
    bool repeated = false;
    if (level.keys.empty() && level.value->size() < 16) {
      repeated = level.value->contains(k);
    } else {
      if (level.keys.empty()) {
        for (auto& item : level.value->items()) {
          level.keys.insert(item.key());
        }
      }
      repeated = !level.keys.insert(k).second;
    }
    if (repeated) {
      error_ = duplicate_field(k);
      return false;
    }
    level.pending_key = std::move(k);
    return true;
  }

  bool end_object() {
    stack_.pop_back();
    --depth_;
    return true;
  }

  bool start_array(std::size_t) {
    if (!enter()) {
      return false;
    }
    J* made = place(J(nlohmann::detail::value_t::array));
    stack_.push_back(Level{made});
    return true;
  }

  bool end_array() {
    Level& level = stack_.back();
    if (level.packed) {
      *level.value =
          J::binary(std::move(level.bytes), level.run == Run::Bytes ? PACKED_BYTES : PACKED_FLOATS);
    }
    stack_.pop_back();
    --depth_;
    return true;
  }

  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& ex) {
    std::size_t line = 1;
    std::size_t column = 1;
    std::size_t end = std::min(position, text_.size());
    for (std::size_t i = 0; i + 1 < end; ++i) {
      if (text_[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    std::string_view what = ex.what();
    // nlohmann prefixes its text with an exception id and a position; keep the description.
    if (auto colon = what.find(": "); colon != std::string_view::npos) {
      what.remove_prefix(colon + 2);
    }
    error_ = Error{ErrorKind::Syntax,
                   fmt::format("invalid JSON at line {} column {}: {}", line, column, what)};
    return false;
  }

  J take() { return std::move(root_); }
  std::optional<Error>& error() { return error_; }

 private:
  // What the elements of an array have been so far: nothing yet, all small unsigned integers,
  // all floats, or anything else (never packed).
  enum class Run : std::uint8_t { Empty, Bytes, Floats, Mixed };

  struct Level {
    explicit Level(J* v) : value(v) {}
    J* value;
    string_t pending_key;
    std::unordered_set<string_t> keys;
    Run run = Run::Empty;
    bool packed = false;  // the elements live in `bytes`, the array value itself stays empty
    std::vector<std::uint8_t> bytes;
  };

  static void append_packed(Level& level, const J& v) {
    if (level.run == Run::Bytes) {
      level.bytes.push_back(static_cast<std::uint8_t>(v.template get<std::uint64_t>()));
      return;
    }
    double d = v.template get<double>();
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    for (std::size_t k = 0; k < sizeof(double); ++k) {
      level.bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * k)));
    }
  }

  static void pack(Level& level) {
    for (const auto& element : *level.value) {
      append_packed(level, element);
    }
    *level.value = J(nlohmann::detail::value_t::array);
    level.packed = true;
  }

  static void unpack(Level& level) {
    J binary =
        J::binary(std::move(level.bytes), level.run == Run::Bytes ? PACKED_BYTES : PACKED_FLOATS);
    *level.value = unpacked(binary);
    level.bytes.clear();
    level.packed = false;
  }

  bool enter() {
    if (++depth_ > limits_.max_depth) {
      error_ = Error{ErrorKind::Limit,
                     fmt::format("JSON text is nested deeper than {} levels", limits_.max_depth)};
      return false;
    }
    return true;
  }

  J* place(J&& v, Run kind = Run::Mixed) {
    if (stack_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    Level& level = stack_.back();
    if (level.value->is_array()) {
      if (limits_.pack_number_arrays && level.run != Run::Mixed) {
        if (level.run == Run::Empty) {
          level.run = kind;
        } else if (level.run != kind) {
          if (level.packed) {
            unpack(level);
          }
          level.run = Run::Mixed;
        }
        if (level.packed) {
          append_packed(level, v);
          return nullptr;
        }
        if (level.run != Run::Mixed && level.value->size() + 1 == PACK_FROM) {
          level.value->push_back(std::move(v));
          pack(level);
          return nullptr;
        }
      }
      level.value->push_back(std::move(v));
      return &level.value->back();
    }
    // The key is known to be new: append without the container's own lookup, which is linear for
    // ordered objects.
    auto& object = level.value->template get_ref<typename J::object_t&>();
    if constexpr (std::is_same_v<J, OrderedValue>) {
      auto& entries = static_cast<typename J::object_t::Container&>(object);
      entries.emplace_back(std::move(level.pending_key), std::move(v));
      return &entries.back().second;
    } else {
      return &object.emplace(std::move(level.pending_key), std::move(v)).first->second;
    }
  }

  bool put(J&& v, Run kind = Run::Mixed) {
    place(std::move(v), kind);
    return true;
  }

  std::string_view text_;
  ParseLimits limits_;
  J root_;
  std::vector<Level> stack_;
  std::uint32_t depth_ = 0;
  std::optional<Error> error_;
};

template <class J>
std::expected<J, Error> parse_as(std::string_view text, const ParseLimits& limits) {
  if (text.size() > limits.max_bytes) {
    return std::unexpected(Error{
        ErrorKind::Limit, fmt::format("JSON text of {} bytes is larger than the limit of {} bytes",
                                      text.size(), limits.max_bytes)});
  }
  Builder<J> builder(text, limits);
  bool ok = false;
  try {
    ok = J::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json,
                      true);
  } catch (const std::exception& ex) {
    return std::unexpected(Error{ErrorKind::Syntax, fmt::format("invalid JSON: {}", ex.what())});
  }
  if (!ok || builder.error()) {
    if (builder.error()) {
      return std::unexpected(std::move(*builder.error()));
    }
    return std::unexpected(Error{ErrorKind::Syntax, "invalid JSON"});
  }
  return builder.take();
}

// The direct reader's value, or none when the reference reader is to read the text.
template <class Reader>
auto direct(std::string_view text, const ParseLimits& limits, Reader reader)
    -> decltype(reader(text, limits)) {
  if (text.size() > limits.max_bytes) {
    return std::nullopt;
  }
  try {
    return reader(text, limits);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

std::expected<OrderedValue, Error> parse(std::string_view text, const ParseLimits& limits) {
  if (auto value = direct(text, limits, detail::parse_direct)) {
    return std::move(*value);
  }
  return parse_as<OrderedValue>(text, limits);
}

std::expected<Value, Error> parse_value(std::string_view text, const ParseLimits& limits) {
  if (auto value = direct(text, limits, detail::parse_direct_sorted)) {
    return std::move(*value);
  }
  return parse_as<Value>(text, limits);
}

}  // namespace ostrel::base::json
