// The diagnostic text sink.
#include "doc/effects/debug_text.hpp"

#include <cmath>

#include "base/json/number.hpp"
#include "base/json/writer.hpp"

namespace ostrel::doc::effects {

void DebugText::settle_variant(std::string_view record_type) {
  if (!variant_pending_) {
    return;
  }
  variant_pending_ = false;
  std::string suffix = "::";
  suffix += pending_variant_;
  bool inline_fields = record_type.ends_with(suffix);
  wrapped_.push_back(!inline_fields);
  out_ += pending_variant_;
  out_ += inline_fields ? " " : "(";
}

void DebugText::separate() {
  if (has_entries_.back()) {
    out_ += ", ";
  }
  has_entries_.back() = true;
}

bool DebugText::null_value() {
  settle_variant();
  out_ += "None";
  return true;
}

bool DebugText::boolean(bool v) {
  settle_variant();
  out_ += v ? "true" : "false";
  return true;
}

bool DebugText::i64(std::int64_t v) {
  settle_variant();
  out_ += std::to_string(v);
  return true;
}

bool DebugText::u64(std::uint64_t v) {
  settle_variant();
  out_ += std::to_string(v);
  return true;
}

bool DebugText::f32(float v) {
  settle_variant();
  if (std::isnan(v)) {
    out_ += "NaN";
  } else if (std::isinf(v)) {
    out_ += v < 0 ? "-inf" : "inf";
  } else {
    base::json::append_f32(out_, v);
  }
  return true;
}

bool DebugText::f64(double v) {
  settle_variant();
  if (std::isnan(v)) {
    out_ += "NaN";
  } else if (std::isinf(v)) {
    out_ += v < 0 ? "-inf" : "inf";
  } else {
    base::json::append_f64(out_, v);
  }
  return true;
}

bool DebugText::string(std::string_view v) {
  settle_variant();
  out_ += '"';
  base::json::append_escaped(out_, v);
  out_ += '"';
  return true;
}

bool DebugText::unit_variant(std::string_view, std::uint32_t, std::string_view name) {
  settle_variant();
  out_ += name;
  return true;
}

bool DebugText::begin_record(std::string_view type) {
  if (variant_pending_) {
    bool inline_fields = type.ends_with(std::string("::") += pending_variant_);
    settle_variant(type);
    if (!inline_fields) {
      out_ += type;
      out_ += ' ';
    }
  } else {
    out_ += type;
    out_ += ' ';
  }
  out_ += '{';
  has_entries_.push_back(false);
  return true;
}

bool DebugText::begin_field(std::string_view key) {
  out_ += has_entries_.back() ? ", " : " ";
  has_entries_.back() = true;
  out_ += key;
  out_ += ": ";
  return true;
}

bool DebugText::end_record() {
  out_ += has_entries_.back() ? " }" : "}";
  has_entries_.pop_back();
  return true;
}

bool DebugText::begin_list(std::size_t) {
  settle_variant();
  out_ += '[';
  has_entries_.push_back(false);
  return true;
}

bool DebugText::begin_element() {
  separate();
  return true;
}

bool DebugText::end_list() {
  out_ += ']';
  has_entries_.pop_back();
  return true;
}

bool DebugText::begin_map(std::size_t) {
  settle_variant();
  out_ += '{';
  has_entries_.push_back(false);
  return true;
}

bool DebugText::begin_entry(std::string_view key) {
  out_ += has_entries_.back() ? ", \"" : " \"";
  has_entries_.back() = true;
  base::json::append_escaped(out_, key);
  out_ += "\": ";
  return true;
}

bool DebugText::end_map() {
  out_ += has_entries_.back() ? " }" : "}";
  has_entries_.pop_back();
  return true;
}

bool DebugText::begin_variant(std::string_view, std::uint32_t, std::string_view name) {
  settle_variant();
  pending_variant_ = name;
  variant_pending_ = true;
  return true;
}

bool DebugText::end_variant() {
  settle_variant();
  if (wrapped_.back()) {
    out_ += ')';
  }
  wrapped_.pop_back();
  return true;
}

}  // namespace ostrel::doc::effects
