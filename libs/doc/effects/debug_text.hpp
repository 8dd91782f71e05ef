// Diagnostic text of the effect records, for logs and test failures: a record by its type name
// with its fields in declaration order, an enum value by its name, an alternative with content by
// its name, e.g.
//   FxCommon { enabled: true, blend: Multiply, opacity: 0.75 }
//   Custom { name: "A", points: [CurvePoint { input: 0.0, output: 0.0 }], corners: [true] }
//   Color(Color { mode: Rgb, c: [0.0, 0.0, 0.0, 0.0], alpha: 1.0 })
// Numbers that are not finite show as NaN, inf or -inf; an absent optional as None. A key that the
// saved form leaves out (an empty corner list) is left out here too.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/codec.hpp"

namespace ostrel::doc::effects {

// A sink of the record layer's `save` that writes the text above.
class DebugText {
 public:
  explicit DebugText(std::string& out) : out_(out) {}

  bool null_value();
  bool boolean(bool v);
  bool i64(std::int64_t v);
  bool u64(std::uint64_t v);
  bool f32(float v);
  bool f64(double v);
  bool string(std::string_view v);
  bool unit_variant(std::string_view type, std::uint32_t index, std::string_view name);

  bool begin_record(std::string_view type);
  bool begin_field(std::string_view key);
  bool end_field() { return true; }
  bool end_record();

  bool begin_list(std::size_t);
  bool begin_element();
  bool end_element() { return true; }
  bool end_list();

  bool begin_map(std::size_t);
  bool begin_entry(std::string_view key);
  bool end_entry() { return true; }
  bool end_map();

  bool begin_variant(std::string_view type, std::uint32_t index, std::string_view name);
  bool end_variant();

  bool fail(std::string) { return false; }

 private:
  // An alternative's name waits until its content shows whether it is written inline.
  void settle_variant(std::string_view record_type = {});
  void separate();

  std::string& out_;
  std::vector<bool> has_entries_;
  std::string_view pending_variant_;
  bool variant_pending_ = false;
  std::vector<bool> wrapped_;  // per open alternative: content in parentheses
};

template <class T>
std::string debug_text(const T& value) {
  std::string out;
  DebugText sink(out);
  base::json::save(sink, value);
  return out;
}

}  // namespace ostrel::doc::effects
