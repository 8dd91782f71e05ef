// Layer locks and label colours: the five lock flags every layer carries and the colour label
// that marks it in the layer list, with their three written forms (lower-case id in command
// parameters and views, display label in the interface, variant name in the saved document).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>

#include "base/json/schema.hpp"

namespace ostrel::doc {

struct Locks {
  bool transparency = false;
  bool pixels = false;
  bool position = false;
  bool artboard = false;
  bool all = false;

  bool any() const { return transparency || pixels || position || artboard || all; }

  // Sets the flag named `name` (case-sensitive). Never leaves `transparency` on while `pixels` is
  // on. False, changing nothing, for an unknown name.
  bool set(std::string_view name, bool on);

  // Flag-by-flag OR.
  static Locks union_of(const Locks& a, const Locks& b) {
    return {a.transparency || b.transparency, a.pixels || b.pixels, a.position || b.position,
            a.artboard || b.artboard, a.all || b.all};
  }

  friend bool operator==(const Locks&, const Locks&) = default;
};

constexpr auto json_schema(std::type_identity<Locks>) {
  using namespace base::json;
  return record<Locks>("Locks", field("transparency", &Locks::transparency),
                       field("pixels", &Locks::pixels), field("position", &Locks::position),
                       field("artboard", &Locks::artboard), field("all", &Locks::all));
}

enum class LabelColor : std::uint8_t {
  None,
  Red,
  Orange,
  Yellow,
  Green,
  Blue,
  Violet,
  Gray,
  Seafoam,
  Indigo,
  Magenta,
  Fuchsia,
};

// JSON form: the variant name; label: the English display label; code: the lower-case id.
constexpr auto json_schema(std::type_identity<LabelColor>) {
  using base::json::enumeration;
  return enumeration<LabelColor>("LabelColor",
                                 {{LabelColor::None, "None", "No Color", "none"},
                                  {LabelColor::Red, "Red", "Red", "red"},
                                  {LabelColor::Orange, "Orange", "Orange", "orange"},
                                  {LabelColor::Yellow, "Yellow", "Yellow", "yellow"},
                                  {LabelColor::Green, "Green", "Green", "green"},
                                  {LabelColor::Blue, "Blue", "Blue", "blue"},
                                  {LabelColor::Violet, "Violet", "Violet", "violet"},
                                  {LabelColor::Gray, "Gray", "Gray", "gray"},
                                  {LabelColor::Seafoam, "Seafoam", "Seafoam", "seafoam"},
                                  {LabelColor::Indigo, "Indigo", "Indigo", "indigo"},
                                  {LabelColor::Magenta, "Magenta", "Magenta", "magenta"},
                                  {LabelColor::Fuchsia, "Fuchsia", "Fuchsia", "fuchsia"}});
}

// The lower-case id ("none", "red", ...).
std::string_view id(LabelColor color);
// The display label ("No Color", "Red", ...).
std::string_view label(LabelColor color);
// The colour whose id equals `text` exactly, or none.
std::optional<LabelColor> label_color_from_id(std::string_view text);

}  // namespace ostrel::doc
