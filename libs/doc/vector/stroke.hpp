// The stroke of a shape: width, paint, opacity, where it lies against the outline, caps, joins,
// miter limit and dash pattern, with the one check of a usable stroke that commands, tools and the
// vector engine share. Reading a stroke does not check it; a stored stroke outside the limits
// loads unchanged and is refused where a caller validates it.
#pragma once

#include <cstdint>
#include <expected>
#include <type_traits>
#include <vector>

#include "base/json/schema.hpp"
#include "color/color.hpp"
#include "doc/error.hpp"
#include "doc/fill.hpp"

namespace ostrel::doc::vector {

enum class StrokeAlign : std::uint8_t { Inside, Center, Outside };
enum class LineCap : std::uint8_t { Butt, Round, Square };
enum class LineJoin : std::uint8_t { Miter, Round, Bevel };

struct ShapeStroke {
  float width = 3.0f;  // document pixels
  Fill paint{color::Color::rgb(0, 0, 0)};
  float opacity = 1.0f;
  StrokeAlign align = StrokeAlign::Center;
  LineCap cap = LineCap::Butt;
  LineJoin join = LineJoin::Miter;
  float miter_limit = 100.0f;
  // Lengths drawn and skipped in turn, in multiples of the width; empty is a solid stroke.
  std::vector<float> dashes;
  float dash_offset = 0.0f;  // in multiples of the width

  // Success, or the first limit the stroke breaks, in this order: width 0..1000000 px, opacity
  // 0..1, miter limit 1..500, dash offset within ±1000000, at most 32 dash lengths each 0..10000,
  // a dash total of at least 0.01. Bounds are inclusive; NaN and infinities fail.
  std::expected<void, Error> validate() const;

  friend bool operator==(const ShapeStroke&, const ShapeStroke&) = default;
};

constexpr auto json_schema(std::type_identity<StrokeAlign>) {
  using namespace base::json;
  return enumeration<StrokeAlign>("StrokeAlign", {{StrokeAlign::Inside, "Inside"},
                                                  {StrokeAlign::Center, "Center"},
                                                  {StrokeAlign::Outside, "Outside"}});
}

constexpr auto json_schema(std::type_identity<LineCap>) {
  using namespace base::json;
  return enumeration<LineCap>(
      "LineCap", {{LineCap::Butt, "Butt"}, {LineCap::Round, "Round"}, {LineCap::Square, "Square"}});
}

constexpr auto json_schema(std::type_identity<LineJoin>) {
  using namespace base::json;
  return enumeration<LineJoin>(
      "LineJoin",
      {{LineJoin::Miter, "Miter"}, {LineJoin::Round, "Round"}, {LineJoin::Bevel, "Bevel"}});
}

// Every key may be absent and then takes the default stroke's value.
constexpr auto json_schema(std::type_identity<ShapeStroke>) {
  using namespace base::json;
  using T = ShapeStroke;
  return record<T>(
      "ShapeStroke", field("width", &T::width).or_default(), field("paint", &T::paint).or_default(),
      field("opacity", &T::opacity).or_default(), field("align", &T::align).or_default(),
      field("cap", &T::cap).or_default(), field("join", &T::join).or_default(),
      field("miter_limit", &T::miter_limit).or_default(), field("dashes", &T::dashes).or_default(),
      field("dash_offset", &T::dash_offset).or_default());
}

}  // namespace ostrel::doc::vector
