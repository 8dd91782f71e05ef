// Paragraph style: alignment, indents, spacing, automatic leading, base direction and hyphenation
// of a paragraph, and the link to the named paragraph style it follows.
#pragma once

#include <cstdint>
#include <optional>
#include <type_traits>

#include "base/json/schema.hpp"

namespace ostrel::doc::text {

enum class TextAlign : std::uint8_t {
  Left,
  Center,
  Right,
  JustifyLeft,
  JustifyCenter,
  JustifyRight,
  JustifyAll,
};

enum class TextDirection : std::uint8_t { Auto, Ltr, Rtl };

// Lengths in points; `auto_leading` is a multiple of the font size (1.2 is 120 %). The record
// holds any value: limits apply where values enter or are used.
struct ParagraphStyle {
  TextAlign align = TextAlign::Left;
  float first_line_indent_pt = 0.0f;
  float start_indent_pt = 0.0f;
  float end_indent_pt = 0.0f;
  float space_before_pt = 0.0f;
  float space_after_pt = 0.0f;
  float auto_leading = 1.2f;
  TextDirection direction = TextDirection::Auto;
  bool hyphenate = false;
  // Id of the document's named paragraph style; bookkeeping, never an attribute.
  std::optional<std::uint32_t> style_sheet;

  friend bool operator==(const ParagraphStyle&, const ParagraphStyle&) = default;
};

constexpr auto json_schema(std::type_identity<TextAlign>) {
  using namespace base::json;
  return enumeration<TextAlign>("TextAlign", {{TextAlign::Left, "Left"},
                                              {TextAlign::Center, "Center"},
                                              {TextAlign::Right, "Right"},
                                              {TextAlign::JustifyLeft, "JustifyLeft"},
                                              {TextAlign::JustifyCenter, "JustifyCenter"},
                                              {TextAlign::JustifyRight, "JustifyRight"},
                                              {TextAlign::JustifyAll, "JustifyAll"}});
}

constexpr auto json_schema(std::type_identity<TextDirection>) {
  using namespace base::json;
  return enumeration<TextDirection>(
      "TextDirection",
      {{TextDirection::Auto, "Auto"}, {TextDirection::Ltr, "Ltr"}, {TextDirection::Rtl, "Rtl"}});
}

constexpr auto json_schema(std::type_identity<ParagraphStyle>) {
  using namespace base::json;
  using P = ParagraphStyle;
  return record<P>("ParagraphStyle", field("align", &P::align).or_default(),
                   field("first_line_indent_pt", &P::first_line_indent_pt).or_default(),
                   field("start_indent_pt", &P::start_indent_pt).or_default(),
                   field("end_indent_pt", &P::end_indent_pt).or_default(),
                   field("space_before_pt", &P::space_before_pt).or_default(),
                   field("space_after_pt", &P::space_after_pt).or_default(),
                   field("auto_leading", &P::auto_leading).or_default(),
                   field("direction", &P::direction).or_default(),
                   field("hyphenate", &P::hyphenate).or_default(),
                   field("style_sheet", &P::style_sheet).skip_if_empty());
}

}  // namespace ostrel::doc::text
