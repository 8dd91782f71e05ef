// `Color`: the one colour value of the editor, tagged with the colour mode its components mean,
// with its conversions to sRGB, to any other mode and to display bytes, and its JSON form.
//
// Components by mode: grey modes (Bitmap, Grayscale, Duotone) use c[0]; Indexed, Rgb and
// Multichannel hold red, green, blue; Cmyk holds the four ink amounts; Lab holds L / 100,
// (a + 128) / 255 and (b + 128) / 255. Unused entries hold 0. Nothing clamps on construction.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/json/schema.hpp"
#include "color/convert.hpp"
#include "color/format.hpp"

namespace ostrel::color {

struct Color {
  ColorMode mode = ColorMode::Rgb;
  std::array<float, 4> c = {0.0f, 0.0f, 0.0f, 0.0f};
  float alpha = 1.0f;

  static constexpr Color rgb(float r, float g, float b) {
    return {ColorMode::Rgb, {r, g, b, 0.0f}, 1.0f};
  }
  static constexpr Color rgba(float r, float g, float b, float a) {
    return {ColorMode::Rgb, {r, g, b, 0.0f}, a};
  }
  static constexpr Color gray(float v) {
    return {ColorMode::Grayscale, {v, 0.0f, 0.0f, 0.0f}, 1.0f};
  }

  // sRGB (alpha not included). A CMYK colour converts through the calling thread's active CMYK
  // space; a Lab colour comes back clamped to 0..1; others are not clamped.
  convert::Rgb to_rgb() const;

  // The colour re-expressed in `target`, alpha kept. The same mode, or a move between Indexed,
  // Rgb and Multichannel, gives the colour unchanged (keeping its own mode tag).
  Color in_mode(ColorMode target) const;

  // Display bytes r, g, b, a: clamped, rounded half up, NaN as 0.
  std::array<std::uint8_t, 4> to_rgba8() const;

  // Exact float equality of the mode, all four components and alpha (0 equals -0, NaN equals
  // nothing).
  friend bool operator==(const Color&, const Color&) = default;
};

// Debug text: Color { mode: Rgb, c: [1.0, 0.5, 0.0, 0.0], alpha: 1.0 }.
std::string to_string(const Color& color);

// JSON form: {"mode": ..., "c": [four numbers], "alpha": number}, or the array of the three.
constexpr auto json_schema(std::type_identity<Color>) {
  using base::json::field;
  return base::json::record<Color>("Color", field("mode", &Color::mode), field("c", &Color::c),
                                   field("alpha", &Color::alpha));
}

// A gradient's stops: (position, colour) pairs, saved as an array of two-element arrays.
using GradientStop = std::pair<float, Color>;
using GradientStops = std::vector<GradientStop>;

}  // namespace ostrel::color
