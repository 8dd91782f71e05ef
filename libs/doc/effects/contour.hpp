// The transfer curve that shapes an effect's fall-off: the built-in linear contour, or a named
// custom curve through points with per-point corner flags.
//
// A custom contour keeps its points as given (any order, repeats, values outside 0..1); whoever
// draws it sorts a copy. Point i is a corner when i is below the length of `corners` and the flag
// there is set: a shorter list leaves the remaining points smooth, and flags beyond the last point
// are carried along unchanged. Corner lists [true] and [true, false] mark the same corners but
// make unequal contours.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "base/json/schema.hpp"
#include "base/json/value.hpp"
#include "doc/adjust/tone.hpp"

namespace ostrel::doc::effects {

// Every input maps to itself.
struct LinearContour {
  friend bool operator==(const LinearContour&, const LinearContour&) = default;
};

struct CustomContour {
  std::string name;                        // a built-in contour's name or the name given with it
  std::vector<adjust::CurvePoint> points;  // input across the fall-off, output there
  std::vector<bool> corners;               // corner flags by point index

  friend bool operator==(const CustomContour&, const CustomContour&) = default;
};

// Saved as "Linear" or {"Custom": {"name", "points", "corners"}}, "corners" only when not empty.
using Contour = std::variant<LinearContour, CustomContour>;

// False for the linear contour and for an index at or beyond the end of `corners`; else the flag.
bool is_corner(const Contour& contour, std::size_t index);

// The parameter value the layer-style schemas give a contour (the built-in contour of its name
// given by the name alone); supplied by those schemas.
using ContourParam = std::function<base::json::Value(const Contour&)>;

// A list of contours as parameter values: a JSON array, one element per contour in list order.
base::json::Value contour_params(std::span<const Contour> contours, const ContourParam& param);

constexpr auto json_schema(std::type_identity<CustomContour>) {
  using base::json::field;
  return base::json::struct_variant<CustomContour>(
      "Contour::Custom", field("name", &CustomContour::name),
      field("points", &CustomContour::points),
      field("corners", &CustomContour::corners).or_default().skip_if_empty());
}

constexpr auto json_schema(std::type_identity<Contour>) {
  return base::json::variant<Contour>("Contour", "Linear", "Custom");
}

}  // namespace ostrel::doc::effects
