// The two JSON writers of the record layer, both sinks of `save` (codec.hpp):
// - `TextWriter`: JSON text, keys in declared order, compact or indented by two spaces per level,
//   floats in their shortest round-trip form of their own width, non-finite numbers as null,
//   texts with invalid UTF-8 repaired (U+FFFD) so that the output is always valid JSON;
// - `ValueBuilder`: an in-memory `Value` (keys sorted), 32-bit floats widened exactly to double,
//   non-finite numbers as null.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/codec.hpp"
#include "base/json/error.hpp"
#include "base/json/value.hpp"

namespace ostrel::base::json {

enum class Layout : std::uint8_t { Compact, Indented };

// Appends `text` as a JSON string without the surrounding quotes.
void append_escaped(std::string& out, std::string_view text);

class TextWriter {
 public:
  explicit TextWriter(std::string& out, Layout layout = Layout::Compact)
      : out_(out), indented_(layout == Layout::Indented) {}

  bool null_value() { return raw("null"); }
  bool boolean(bool v) { return raw(v ? "true" : "false"); }
  bool i64(std::int64_t v);
  bool u64(std::uint64_t v);
  bool f32(float v);
  bool f64(double v);
  bool string(std::string_view v);
  bool unit_variant(std::string_view, std::uint32_t, std::string_view name) { return string(name); }

  bool begin_record(std::string_view) { return open('{'); }
  bool begin_field(std::string_view key) { return entry_key(key); }
  bool end_field() { return true; }
  bool end_record() { return close('}'); }

  bool begin_list(std::size_t) { return open('['); }
  bool begin_element() { return entry(); }
  bool end_element() { return true; }
  bool end_list() { return close(']'); }

  bool begin_map(std::size_t) { return open('{'); }
  bool begin_entry(std::string_view key) { return entry_key(key); }
  bool end_entry() { return true; }
  bool end_map() { return close('}'); }

  bool begin_variant(std::string_view, std::uint32_t, std::string_view name) {
    return open('{') && entry_key(name);
  }
  bool end_variant() { return close('}'); }

  bool fail(std::string message) {
    error_ = custom_error(std::move(message));
    return false;
  }
  const std::optional<Error>& error() const { return error_; }

 private:
  bool raw(std::string_view text) {
    out_ += text;
    return true;
  }
  bool open(char bracket) {
    out_ += bracket;
    has_entries_.push_back(0);
    return true;
  }
  bool close(char bracket) {
    const bool had = has_entries_.back() != 0;
    has_entries_.pop_back();
    if (indented_ && had) {
      newline_indent(has_entries_.size());
    }
    out_ += bracket;
    return true;
  }
  bool entry() {
    if (has_entries_.back() != 0) {
      out_ += ',';
    } else {
      has_entries_.back() = 1;
    }
    if (indented_) {
      newline_indent(has_entries_.size());
    }
    return true;
  }
  bool entry_key(std::string_view key);
  void newline_indent(std::size_t level);

  std::string& out_;
  bool indented_;
  std::vector<std::uint8_t> has_entries_;  // per open container: whether it has an entry yet
  std::optional<Error> error_;
};

class ValueBuilder {
 public:
  ValueBuilder() : slots_{&root_} {}

  bool null_value() { return put(nullptr); }
  bool boolean(bool v) { return put(v); }
  bool i64(std::int64_t v) { return put(v); }
  bool u64(std::uint64_t v) { return put(v); }
  bool f32(float v);
  bool f64(double v);
  bool string(std::string_view v) { return put(std::string(v)); }
  bool unit_variant(std::string_view, std::uint32_t, std::string_view name) { return string(name); }

  bool begin_record(std::string_view) { return open(Value::object()); }
  bool begin_field(std::string_view key);
  bool end_field() { return pop_slot(); }
  bool end_record() { return close(); }

  bool begin_list(std::size_t) { return open(Value::array()); }
  bool begin_element();
  bool end_element() { return pop_slot(); }
  bool end_list() { return close(); }

  bool begin_map(std::size_t) { return open(Value::object()); }
  bool begin_entry(std::string_view key) { return begin_field(key); }
  bool end_entry() { return pop_slot(); }
  bool end_map() { return close(); }

  bool begin_variant(std::string_view, std::uint32_t, std::string_view name) {
    return open(Value::object()) && begin_field(name);
  }
  bool end_variant() { return pop_slot() && close(); }

  bool fail(std::string message) {
    error_ = custom_error(std::move(message));
    return false;
  }
  const std::optional<Error>& error() const { return error_; }
  Value take() { return std::move(root_); }

 private:
  template <class V>
  bool put(V&& v) {
    *slots_.back() = std::forward<V>(v);
    return true;
  }
  bool open(Value&& container) {
    Value* slot = slots_.back();
    *slot = std::move(container);
    containers_.push_back(slot);
    return true;
  }
  bool close() {
    containers_.pop_back();
    return true;
  }
  bool pop_slot() {
    slots_.pop_back();
    return true;
  }

  Value root_;
  std::vector<Value*> slots_;
  std::vector<Value*> containers_;
  std::optional<Error> error_;
};

// JSON text of any described value; fails only when the value's own saving code refuses it.
template <class T>
std::expected<std::string, Error> to_text(const T& value, Layout layout = Layout::Compact) {
  std::string out;
  TextWriter writer(out, layout);
  if (!json::save(writer, value)) {
    return std::unexpected(writer.error().value_or(custom_error("the value could not be written")));
  }
  return out;
}

// In-memory JSON value (sorted keys) of any described value.
template <class T>
std::expected<Value, Error> to_value(const T& value) {
  ValueBuilder builder;
  if (!json::save(builder, value)) {
    return std::unexpected(builder.error().value_or(custom_error("the value could not be built")));
  }
  return builder.take();
}

// Parses bounded JSON text (repeated keys refused) and reads a value from it.
template <class T>
std::expected<T, Error> from_text(std::string_view text, const ParseLimits& limits = {}) {
  auto parsed = parse(text, limits);
  if (!parsed) {
    return std::unexpected(std::move(parsed).error());
  }
  auto out = from_value<T>(*parsed);
  release(*parsed);
  return out;
}

}  // namespace ostrel::base::json
