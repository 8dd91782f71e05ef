// Character style: the formatting of a stretch of characters (font, size, colour, spacing,
// scaling, decorations, OpenType settings, language) and the link to the named character style
// it derives from.
//
// Plain data: the record accepts any value of its field types; limits apply where values enter
// (the type commands) or where they are used (the text layout).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "base/json/schema.hpp"
#include "color/color.hpp"
#include "doc/text/char_values.hpp"

namespace ostrel::doc::text {

// Sizes and shifts in points, tracking and manual kerning in thousandths of an em, scales as
// factors (1.0 is 100 %).
struct CharStyle {
  std::string font_family;
  std::string font_style;  // the face's style name within the family
  std::optional<std::string> postscript_name;
  std::uint16_t weight = 400;
  bool italic = false;
  float size_pt = 12.0f;
  color::Color color = color::Color::rgb(0.0f, 0.0f, 0.0f);
  float tracking = 0.0f;
  std::optional<float> leading_pt;  // absent: automatic, size times the paragraph's factor
  float baseline_shift_pt = 0.0f;
  float horizontal_scale = 1.0f;
  float vertical_scale = 1.0f;
  bool underline = false;
  bool strikethrough = false;
  bool faux_bold = false;
  bool faux_italic = false;
  Kerning kerning = Kerning::Metrics;
  float kern = 0.0f;
  Caps caps = Caps::Normal;
  FontBaseline baseline = FontBaseline::Normal;
  bool ligatures = true;
  bool discretionary_ligatures = false;
  std::vector<FontFeature> features;
  std::vector<FontVariation> variations;
  std::optional<std::string> language;
  bool rotate_roman = false;  // Roman characters in vertical type
  // Id of the document's named character style; bookkeeping, never an attribute.
  std::optional<std::uint32_t> style_sheet;

  friend bool operator==(const CharStyle&, const CharStyle&) = default;
};

constexpr auto json_schema(std::type_identity<CharStyle>) {
  using namespace base::json;
  using C = CharStyle;
  return record<C>(
      "CharStyle", field("font_family", &C::font_family).or_default(),
      field("font_style", &C::font_style).or_default(),
      field("postscript_name", &C::postscript_name), field("weight", &C::weight).or_default(),
      field("italic", &C::italic).or_default(), field("size_pt", &C::size_pt).or_default(),
      field("color", &C::color).or_default(), field("tracking", &C::tracking).or_default(),
      field("leading_pt", &C::leading_pt),
      field("baseline_shift_pt", &C::baseline_shift_pt).or_default(),
      field("horizontal_scale", &C::horizontal_scale).or_default(),
      field("vertical_scale", &C::vertical_scale).or_default(),
      field("underline", &C::underline).or_default(),
      field("strikethrough", &C::strikethrough).or_default(),
      field("faux_bold", &C::faux_bold).or_default(),
      field("faux_italic", &C::faux_italic).or_default(),
      field("kerning", &C::kerning).or_default(), field("kern", &C::kern).or_default(),
      field("caps", &C::caps).or_default(), field("baseline", &C::baseline).or_default(),
      field("ligatures", &C::ligatures).or_default(),
      field("discretionary_ligatures", &C::discretionary_ligatures).or_default(),
      field("features", &C::features).or_default(),
      field("variations", &C::variations).or_default(), field("language", &C::language),
      field("rotate_roman", &C::rotate_roman).or_default(),
      field("style_sheet", &C::style_sheet).skip_if_empty());
}

}  // namespace ostrel::doc::text
