// Hue ranges of a Hue/Saturation adjustment: the edits limited to one part of the hue circle and
// the four angles that select it, with their canonical form and the weight of a hue in a range.
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "base/json/schema.hpp"

namespace ostrel::doc::adjust {

struct HueRange {
  float hue = 0;         // degrees
  float saturation = 0;  // per cent
  float lightness = 0;   // per cent
  // Weight rises from 0 at bounds[0] to 1 at bounds[1], stays 1 up to bounds[2] and falls to 0 at
  // bounds[3], each angle taken going up the hue circle from bounds[0]; any value in degrees.
  std::array<float, 4> bounds{-45, -15, 15, 45};

  // Range number k of the six defaults: bounds 60k - 45, 60k - 15, 60k + 15, 60k + 45, no edits.
  static HueRange neutral(std::uint32_t k);

  // No edit: hue, saturation and lightness all zero (the bounds do not matter).
  bool is_neutral() const;
  // The bounds ascending within one turn, the middle of the full-weight span moved into
  // -30..330; (-45, -15, 15, 45) when a bound is not finite.
  std::array<float, 4> canonical_bounds() const;
  // The strength 0..1 with which the range applies to a hue in degrees.
  float weight(float hue_degrees) const;

  friend bool operator==(const HueRange&, const HueRange&) = default;
};

// Reds, yellows, greens, cyans, blues, magentas: HueRange::neutral(0) to (5).
std::array<HueRange, 6> default_hue_ranges();

constexpr auto json_schema(std::type_identity<HueRange>) {
  using namespace base::json;
  return record<HueRange>(
      "HueRange", field("hue", &HueRange::hue), field("saturation", &HueRange::saturation),
      field("lightness", &HueRange::lightness), field("bounds", &HueRange::bounds));
}

}  // namespace ostrel::doc::adjust
