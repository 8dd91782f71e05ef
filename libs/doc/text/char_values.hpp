// The small values a character style is built from: kerning mode, capitalisation, baseline
// position, and the OpenType feature and variable-font axis settings, with their saved form.
//
// They are stored as given: nothing checks a tag or a number here. The text engine applies only
// well-formed settings (four-character tags, finite axis values) and passes over the rest, which
// stay in the list all the same.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "base/json/schema.hpp"

namespace ostrel::doc::text {

enum class Kerning : std::uint8_t { Metrics, Optical, Off };
enum class Caps : std::uint8_t { Normal, SmallCaps, AllCaps };
enum class FontBaseline : std::uint8_t { Normal, Superscript, Subscript };

// One OpenType feature setting: 0 off, 1 on, higher values pick an alternate.
struct FontFeature {
  std::string tag;
  std::uint16_t value = 0;
  friend bool operator==(const FontFeature&, const FontFeature&) = default;
};

// One position on a variable font's design axis, in the axis's user-space units.
struct FontVariation {
  std::string axis;
  float value = 0;
  friend bool operator==(const FontVariation&, const FontVariation&) = default;
};

constexpr auto json_schema(std::type_identity<Kerning>) {
  using namespace base::json;
  return enumeration<Kerning>(
      "Kerning",
      {{Kerning::Metrics, "Metrics"}, {Kerning::Optical, "Optical"}, {Kerning::Off, "Off"}});
}

constexpr auto json_schema(std::type_identity<Caps>) {
  using namespace base::json;
  return enumeration<Caps>(
      "Caps",
      {{Caps::Normal, "Normal"}, {Caps::SmallCaps, "SmallCaps"}, {Caps::AllCaps, "AllCaps"}});
}

constexpr auto json_schema(std::type_identity<FontBaseline>) {
  using namespace base::json;
  return enumeration<FontBaseline>("FontBaseline", {{FontBaseline::Normal, "Normal"},
                                                    {FontBaseline::Superscript, "Superscript"},
                                                    {FontBaseline::Subscript, "Subscript"}});
}

constexpr auto json_schema(std::type_identity<FontFeature>) {
  using namespace base::json;
  return record<FontFeature>("FontFeature", field("tag", &FontFeature::tag),
                             field("value", &FontFeature::value));
}

constexpr auto json_schema(std::type_identity<FontVariation>) {
  using namespace base::json;
  return record<FontVariation>("FontVariation", field("axis", &FontVariation::axis),
                               field("value", &FontVariation::value));
}

}  // namespace ostrel::doc::text
