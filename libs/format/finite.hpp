// The finiteness check of the native document: a sink of the record layer's `save` that writes
// nothing, keeps the key path of the value being visited and stops at the first NaN or infinite
// 32-bit or 64-bit float. It visits exactly what the manifest writer writes, in the same order, so
// keys a record leaves out are not visited either.
//
// Paths: a record field adds "." and its key, a list element "[" index "]", a map entry "." and the
// key with its JSON escapes (no quotes), an enum value carrying a payload "." and the variant name;
// leading full stops are dropped. Example: document.layers[2].opacity.
#pragma once

#include <cmath>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/codec.hpp"

namespace ostrel::format::finite {

struct CheckError {
  enum class Kind : std::uint8_t { NonFinite, Custom };
  Kind kind = Kind::NonFinite;
  std::string text;  // the path of the offending float, or the record's own message

  friend bool operator==(const CheckError&, const CheckError&) = default;
};

class Check {
 public:
  bool null_value() { return true; }
  bool boolean(bool) { return true; }
  bool i64(std::int64_t) { return true; }
  bool u64(std::uint64_t) { return true; }
  bool string(std::string_view) { return true; }
  bool unit_variant(std::string_view, std::uint32_t, std::string_view) { return true; }
  bool f32(float v) { return std::isfinite(v) || non_finite(); }
  bool f64(double v) { return std::isfinite(v) || non_finite(); }

  bool begin_record(std::string_view) { return true; }
  bool begin_field(std::string_view key) { return push_key(key); }
  bool end_field() { return pop(); }
  bool end_record() { return true; }

  bool begin_list(std::size_t) {
    counters_.push_back(0);
    return true;
  }
  bool begin_element() {
    segments_.push_back({Segment::Index, {}, {}, counters_.back()});
    return true;
  }
  bool end_element() {
    ++counters_.back();
    return pop();
  }
  bool end_list() {
    counters_.pop_back();
    return true;
  }

  bool begin_map(std::size_t) { return true; }
  bool begin_entry(std::string_view key);
  bool end_entry() { return pop(); }
  bool end_map() { return true; }

  bool begin_variant(std::string_view, std::uint32_t, std::string_view name) {
    return push_key(name);
  }
  bool end_variant() { return pop(); }

  bool fail(std::string message) {
    error_ = CheckError{CheckError::Kind::Custom, std::move(message)};
    return false;
  }

  const CheckError& error() const { return error_; }

 private:
  struct Segment {
    enum Kind : std::uint8_t { Key, OwnedKey, Index } kind;
    std::string_view key;
    std::string owned;
    std::size_t index;
  };

  bool push_key(std::string_view key) {
    segments_.push_back({Segment::Key, key, {}, 0});
    return true;
  }
  bool pop() {
    segments_.pop_back();
    return true;
  }
  bool non_finite();

  std::vector<Segment> segments_;
  std::vector<std::size_t> counters_;
  CheckError error_;
};

// Walks `value` as the manifest writer would; the first non-finite float (or a record's own
// refusal) is the error.
template <class T>
std::expected<void, CheckError> check(const T& value) {
  Check walker;
  if (!base::json::save(walker, value)) {
    return std::unexpected(walker.error());
  }
  return {};
}

}  // namespace ostrel::format::finite
