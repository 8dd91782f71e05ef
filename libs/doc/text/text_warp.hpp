// Text warp: the envelope deformation of a whole text layer, field for field the warp of PSD
// type layers (style name, bend, two distortions, axis), and the rule that decides whether it
// deforms anything.
//
// The record keeps whatever it was given: a style string that is not a preset's PSD name, or a
// number outside -100..100, stays in it and is saved unchanged; such a warp simply draws the
// text as it would be drawn with the numbers clamped, or unwarped.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <type_traits>

#include "base/json/schema.hpp"
#include "geom/warp/style.hpp"
#include "geom/warp/style_warp.hpp"

namespace ostrel::doc::text {

struct TextWarp {
  std::string style;                   // PSD name of a preset style, "warpArc" and so on
  float value = 0.0f;                  // bend, per cent
  float horizontal_distortion = 0.0f;  // per cent
  float vertical_distortion = 0.0f;    // per cent
  bool horizontal = true;              // the style acts along the horizontal axis

  friend bool operator==(const TextWarp&, const TextWarp&) = default;
};

constexpr auto json_schema(std::type_identity<TextWarp>) {
  using namespace base::json;
  using W = TextWarp;
  return record<W>("TextWarp", field("style", &W::style), field("value", &W::value),
                   field("horizontal_distortion", &W::horizontal_distortion),
                   field("vertical_distortion", &W::vertical_distortion),
                   field("horizontal", &W::horizontal));
}

// The preset a warp names: its style must be, letter for letter, the PSD name of one of the
// fifteen presets ("warpArc" to "warpTwist"). Short names, other letter case, "warpNone",
// "warpCustom" and "warpCylinder" name none.
std::optional<geom::warp::WarpStyle> preset_style(const TextWarp& warp);

// The deformation of text laid out within `bounds` (x0, y0, x1, y1 in text space): the warp's
// preset along its axis, with bend and distortions divided by 100 and clamped to -1..1 (a
// non-finite number counts as 0). None when the warp deforms nothing: no preset, all three
// numbers 0, or bounds without width or height.
std::optional<geom::warp::StyleWarp> style_warp(const TextWarp& warp,
                                                const std::array<double, 4>& bounds);

}  // namespace ostrel::doc::text
