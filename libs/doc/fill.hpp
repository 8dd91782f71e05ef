// Fill: a paint of the document model (a fill layer's content, the inside of a shape and the paint
// of a shape's stroke): a solid colour, a gradient laid out over the layer's frame, or a reference
// to one of the document's patterns with its placement. Parameters only, never pixels.
//
// Saved as {"Solid": colour}, {"Gradient": {...}} or {"Pattern": {...}}. The record keeps what it
// is given: stops are not sorted and no number is clamped.
#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/json/codec.hpp"
#include "color/color.hpp"
#include "doc/effects/gradient.hpp"

namespace ostrel::doc {

struct FillGradient {
  color::GradientStops stops;  // location 0..1 and colour
  float angle = 0;             // degrees
  float scale = 1;             // length factor, 1 = 100 %
  effects::GradientStyle style = effects::GradientStyle::Linear;
  bool reverse = false;
  std::vector<effects::OpacityStop> opacity_stops;  // empty: fully opaque
  // Where the blend is half-way, per gap between neighbouring colour stops (0.5 even).
  std::vector<float> midpoints;
  // Shift of the centre as fractions of the frame's width and height.
  std::pair<float, float> offset{0.0f, 0.0f};
  bool dither = false;
  bool align = true;  // laid out over the layer's frame rather than the canvas

  friend bool operator==(const FillGradient&, const FillGradient&) = default;
};

struct FillPattern {
  std::string name;  // found by name when the id finds nothing
  float scale = 1;   // 1 paints the pattern at its own size
  std::string id;    // may be empty
  float angle = 0;   // degrees
  bool link = true;  // origin at the layer frame's corner rather than the canvas origin
  std::pair<float, float> phase{0.0f, 0.0f};  // offset of the origin in document pixels

  friend bool operator==(const FillPattern&, const FillPattern&) = default;
};

struct Fill {
  using Gradient = FillGradient;
  using Pattern = FillPattern;

  std::variant<color::Color, Gradient, Pattern> value;

  // A gradient with those five fields and the rest as reading gives them when absent.
  static Fill gradient(color::GradientStops stops, effects::GradientStyle style, bool reverse,
                       float angle, float scale);

  // Every colour (the solid colour, each colour stop's colour) in `mode`; all else unchanged.
  Fill in_mode(color::ColorMode mode) const;

  // Same kind and every field equal, floats by value (a NaN field is never equal).
  friend bool operator==(const Fill&, const Fill&) = default;
};

constexpr auto json_schema(std::type_identity<FillGradient>) {
  using namespace base::json;
  using T = FillGradient;
  return struct_variant<T>(
      "Fill::Gradient", field("stops", &T::stops), field("angle", &T::angle),
      field("scale", &T::scale), field("style", &T::style), field("reverse", &T::reverse),
      field("opacity_stops", &T::opacity_stops).or_default(),
      field("midpoints", &T::midpoints).or_default(), field("offset", &T::offset).or_default(),
      field("dither", &T::dither).or_default(), field("align", &T::align).or_default());
}

constexpr auto json_schema(std::type_identity<FillPattern>) {
  using namespace base::json;
  using T = FillPattern;
  return struct_variant<T>("Fill::Pattern", field("name", &T::name), field("scale", &T::scale),
                           field("id", &T::id).or_default(), field("angle", &T::angle).or_default(),
                           field("link", &T::link).or_default(),
                           field("phase", &T::phase).or_default());
}

constexpr auto json_schema(std::type_identity<decltype(Fill::value)>) {
  return base::json::variant<decltype(Fill::value)>("Fill", "Solid", "Gradient", "Pattern");
}

}  // namespace ostrel::doc

namespace ostrel::base::json {

template <>
struct Codec<doc::Fill> {
  static constexpr bool defined = true;
  template <class S>
  static bool save(S& sink, const doc::Fill& fill) {
    return json::save(sink, fill.value);
  }
  template <class J>
  static Status read(const J& json, doc::Fill& out) {
    return json::read(json, out.value);
  }
};

}  // namespace ostrel::base::json
