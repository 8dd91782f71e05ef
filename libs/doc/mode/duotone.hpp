// The inks of a Duotone document: one grey channel printed with one or more inks, each with its
// own density curve, the colour they print, and the gradient map that shows it on screen.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/json/schema.hpp"
#include "doc/adjust/adjustment.hpp"
#include "doc/adjust/tone.hpp"
#include "doc/shared_bytes.hpp"

namespace ostrel::doc::mode {

struct DuotoneInk {
  std::string name;
  std::array<float, 3> color{};  // red, green, blue, 0..1
  // Density printed (output) for an ink coverage (input), in stored order.
  std::vector<adjust::CurvePoint> curve;

  DuotoneInk() = default;
  // The ink with the identity curve (0, 0), (1, 1).
  DuotoneInk(std::string name_, const std::array<float, 3>& color_)
      : name(std::move(name_)), color(color_), curve{{0.0f, 0.0f}, {1.0f, 1.0f}} {}

  // The curve at a coverage clamped to 0..1; the result lies in 0..1.
  float density(float coverage) const;

  friend bool operator==(const DuotoneInk&, const DuotoneInk&) = default;
};

constexpr auto json_schema(std::type_identity<DuotoneInk>) {
  using namespace base::json;
  return record<DuotoneInk>("DuotoneInk", field("name", &DuotoneInk::name),
                            field("color", &DuotoneInk::color), field("curve", &DuotoneInk::curve));
}

struct Duotone {
  std::vector<DuotoneInk> inks;
  std::optional<SharedBytes> psd_raw;  // the duotone data of the PSD file it came from, unchanged

  // The colour the inks print for a grey value (0 full ink, 1 bare paper): each ink darkens the
  // paper by its density times its distance from white.
  std::array<float, 3> render(float grey) const;
  // The gradient map showing the grey channel in the ink colours: 33 stops at i / 32.
  adjust::Adjustment display_adjustment() const;

  friend bool operator==(const Duotone&, const Duotone&) = default;
};

constexpr auto json_schema(std::type_identity<Duotone>) {
  using namespace base::json;
  return record<Duotone>("Duotone", field("inks", &Duotone::inks),
                         field("psd_raw", &Duotone::psd_raw));
}

}  // namespace ostrel::doc::mode
