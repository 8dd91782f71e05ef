// What effects paint with: an effect gradient with its colour and opacity stops, the shape of a
// gradient (shared with gradient fills), and the record of the source stops a gradient overlay's
// stops were baked from.
//
// Stops keep the order they were given; nothing here sorts, clamps or checks a location, opacity,
// angle or scale. Consumers expect ascending locations; the commands and editors sort.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/json/schema.hpp"
#include "color/color.hpp"

namespace ostrel::doc::effects {

enum class GradientStyle : std::uint8_t {
  Linear,     // bands across the gradient's direction
  Radial,     // rings around the centre
  Angle,      // a sweep around the centre
  Reflected,  // linear, mirrored at the centre line
  Diamond,    // diamond-shaped rings around the centre
};

// Location along the gradient (0 at the start, 1 at the end) and opacity (0 transparent).
using OpacityStop = std::pair<float, float>;

struct Gradient {
  // Location and colour; an empty list draws as a black-to-white ramp.
  color::GradientStops stops{{0.0f, color::Color::rgb(0, 0, 0)},
                             {1.0f, color::Color::rgb(1, 1, 1)}};
  // An empty list draws fully opaque.
  std::vector<OpacityStop> opacity_stops;
  GradientStyle style = GradientStyle::Linear;
  float angle = 90.0f;   // degrees
  float scale = 1.0f;    // 1 = 100 %
  bool reverse = false;  // location t draws at 1 - t
  bool align = true;     // aligned with the layer
  // Shift of the centre as fractions of the covered area's width and height.
  std::pair<float, float> offset{0.0f, 0.0f};

  friend bool operator==(const Gradient&, const Gradient&) = default;
};

// A default-constructed `Gradient` is the default gradient: black at 0 to white at 1, no opacity
// stops, linear at 90 degrees, scale 1, not reversed, aligned, no offset.

// How a gradient overlay's stops were baked: the method name ("classic", "perceptual", "linear"
// or "smooth" in any letter case to the baking; any text is kept), the smoothness in percent, and
// the source stops, so that the bake can be redone or undone.
struct GradientInterpolation {
  std::string method;
  float smoothness = 0.0f;
  color::GradientStops stops;

  friend bool operator==(const GradientInterpolation&, const GradientInterpolation&) = default;
};

// Converts the colour of every stop to `mode`; locations unchanged.
void stops_in_mode(color::GradientStops& stops, color::ColorMode mode);

constexpr auto json_schema(std::type_identity<GradientStyle>) {
  return base::json::enumeration<GradientStyle>("GradientStyle",
                                                {{GradientStyle::Linear, "Linear"},
                                                 {GradientStyle::Radial, "Radial"},
                                                 {GradientStyle::Angle, "Angle"},
                                                 {GradientStyle::Reflected, "Reflected"},
                                                 {GradientStyle::Diamond, "Diamond"}});
}

constexpr auto json_schema(std::type_identity<Gradient>) {
  using base::json::field;
  return base::json::record<Gradient>(
      "Gradient", field("stops", &Gradient::stops),
      field("opacity_stops", &Gradient::opacity_stops), field("style", &Gradient::style),
      field("angle", &Gradient::angle), field("scale", &Gradient::scale),
      field("reverse", &Gradient::reverse), field("align", &Gradient::align),
      field("offset", &Gradient::offset));
}

constexpr auto json_schema(std::type_identity<GradientInterpolation>) {
  using base::json::field;
  using I = GradientInterpolation;
  return base::json::record<I>("GradientInterpolation", field("method", &I::method),
                               field("smoothness", &I::smoothness), field("stops", &I::stops));
}

}  // namespace ostrel::doc::effects
