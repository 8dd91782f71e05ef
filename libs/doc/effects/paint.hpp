// The paint of a glow or a stroke effect: one colour, a gradient, or a pattern of the document's
// pattern list found by id first and by name when no pattern has the id (a paint whose pattern
// is not found draws nothing; the record keeps both texts as given).
#pragma once

#include <string>
#include <type_traits>
#include <variant>

#include "base/json/schema.hpp"
#include "color/color.hpp"
#include "doc/effects/gradient.hpp"

namespace ostrel::doc::effects {

struct PatternPaint {
  std::string name;
  std::string id;
  float scale = 1.0f;  // 1 = 100 %

  friend bool operator==(const PatternPaint&, const PatternPaint&) = default;
};

// Saved as {"Color": colour}, {"Gradient": gradient} or {"Pattern": {"name", "id", "scale"}}.
using FxPaint = std::variant<color::Color, Gradient, PatternPaint>;

// The paint with its colours converted to `mode`: the colour, or every colour stop of the
// gradient; a pattern is left as it is.
void paint_in_mode(FxPaint& paint, color::ColorMode mode);

constexpr auto json_schema(std::type_identity<PatternPaint>) {
  using base::json::field;
  return base::json::struct_variant<PatternPaint>(
      "FxPaint::Pattern", field("name", &PatternPaint::name), field("id", &PatternPaint::id),
      field("scale", &PatternPaint::scale));
}

constexpr auto json_schema(std::type_identity<FxPaint>) {
  return base::json::variant<FxPaint>("FxPaint", "Color", "Gradient", "Pattern");
}

}  // namespace ostrel::doc::effects
