// The parameters of the drop shadow and the inner shadow (one record serves both; the effect kind
// that holds it says which) and of satin.
//
// Lengths are document pixels, angles degrees, spread and noise fractions; nothing is clamped.
// Content moves along `light_offset` (doc/effects/light.hpp); satin moves two copies by plus and
// minus the offset of the larger of its distance and 1.
#pragma once

#include <type_traits>

#include "base/json/schema.hpp"
#include "color/color.hpp"
#include "doc/effects/common.hpp"
#include "doc/effects/contour.hpp"

namespace ostrel::doc::effects {

struct Shadow {
  FxCommon common;
  color::Color color;
  float angle = 0.0f;  // light direction; the global light's while `use_global_light` is set
  bool use_global_light = false;
  float distance = 0.0f;  // how far the shadow moves away from the light
  float spread = 0.0f;    // solid part of `size` (the choke of an inner shadow)
  float size = 0.0f;      // width of the soft edge
  Contour contour;
  bool anti_alias = false;
  float noise = 0.0f;
  bool knocks_out = false;  // drop shadows: cut away beneath the layer's own pixels

  friend bool operator==(const Shadow&, const Shadow&) = default;
};

struct Satin {
  FxCommon common;
  color::Color color;
  float angle = 0.0f;     // always its own; satin has no global-light switch
  float distance = 0.0f;  // drawn as at least 1
  float size = 0.0f;      // blur of each copy
  Contour contour;
  bool anti_alias = false;
  bool invert = false;

  friend bool operator==(const Satin&, const Satin&) = default;
};

constexpr auto json_schema(std::type_identity<Shadow>) {
  using base::json::field;
  return base::json::record<Shadow>(
      "Shadow", field("common", &Shadow::common), field("color", &Shadow::color),
      field("angle", &Shadow::angle), field("use_global_light", &Shadow::use_global_light),
      field("distance", &Shadow::distance), field("spread", &Shadow::spread),
      field("size", &Shadow::size), field("contour", &Shadow::contour),
      field("anti_alias", &Shadow::anti_alias), field("noise", &Shadow::noise),
      field("knocks_out", &Shadow::knocks_out));
}

constexpr auto json_schema(std::type_identity<Satin>) {
  using base::json::field;
  return base::json::record<Satin>(
      "Satin", field("common", &Satin::common), field("color", &Satin::color),
      field("angle", &Satin::angle), field("distance", &Satin::distance),
      field("size", &Satin::size), field("contour", &Satin::contour),
      field("anti_alias", &Satin::anti_alias), field("invert", &Satin::invert));
}

}  // namespace ostrel::doc::effects
