// The document's global light and the direction convention of effect offsets.
//
// Angles are degrees counter-clockwise from the positive horizontal axis: 90 is light from above,
// 0 from the right. An effect with `use_global_light` set is drawn with the document's light in
// place of its own angle (and altitude), which it keeps unchanged.
#pragma once

#include <cstdint>
#include <type_traits>

#include "base/json/schema.hpp"

namespace ostrel::doc::effects {

struct GlobalLight {
  float angle = 120.0f;    // degrees
  float altitude = 30.0f;  // degrees above the layer

  friend bool operator==(const GlobalLight&, const GlobalLight&) = default;
};

// A whole-pixel shift, x to the right and y downward.
struct PixelOffset {
  std::int32_t dx = 0;
  std::int32_t dy = 0;

  friend bool operator==(const PixelOffset&, const PixelOffset&) = default;
};

// Where content moves when cast `distance` pixels away from a light at `angle_degrees`:
// (-distance * cos(angle), distance * sin(angle)), each rounded to the nearest integer with halves
// away from zero. Shadows and satin use it. A component that is not finite gives 0, and one
// beyond the 32-bit range stops at its end.
PixelOffset light_offset(float angle_degrees, float distance);

// Both keys are required on reading; the defaults are those of a new document.
constexpr auto json_schema(std::type_identity<GlobalLight>) {
  using base::json::field;
  return base::json::record<GlobalLight>("GlobalLight", field("angle", &GlobalLight::angle),
                                         field("altitude", &GlobalLight::altitude));
}

}  // namespace ostrel::doc::effects
