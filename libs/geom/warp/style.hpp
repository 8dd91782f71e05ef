// The named warp shapes shared by text warps, free-transform warps, smart objects and PSD warp
// descriptors: each with its identifier (the JSON and command form), English label and PSD name.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

#include "base/json/schema.hpp"

namespace ostrel::geom::warp {

// Held in one byte whose value is the position in the table below.
enum class WarpStyle : std::uint8_t {
  None,
  Custom,
  Arc,
  ArcLower,
  ArcUpper,
  Arch,
  Bulge,
  ShellLower,
  ShellUpper,
  Flag,
  Wave,
  Fish,
  Rise,
  Fisheye,
  Inflate,
  Squeeze,
  Twist,
  Cylinder,
};

inline constexpr std::size_t WARP_STYLE_COUNT = 18;

// The JSON form is the identifier string; the strict reader takes an identifier (or a one-member
// object naming one with a null value) and nothing else.
constexpr auto json_schema(std::type_identity<WarpStyle>) {
  using namespace base::json;
  using S = WarpStyle;
  return enumeration<S>("WarpStyle",
                        {
                            {S::None, "none", "None", "warpNone"},
                            {S::Custom, "custom", "Custom", "warpCustom"},
                            {S::Arc, "arc", "Arc", "warpArc"},
                            {S::ArcLower, "arcLower", "Arc Lower", "warpArcLower"},
                            {S::ArcUpper, "arcUpper", "Arc Upper", "warpArcUpper"},
                            {S::Arch, "arch", "Arch", "warpArch"},
                            {S::Bulge, "bulge", "Bulge", "warpBulge"},
                            {S::ShellLower, "shellLower", "Shell Lower", "warpShellLower"},
                            {S::ShellUpper, "shellUpper", "Shell Upper", "warpShellUpper"},
                            {S::Flag, "flag", "Flag", "warpFlag"},
                            {S::Wave, "wave", "Wave", "warpWave"},
                            {S::Fish, "fish", "Fish", "warpFish"},
                            {S::Rise, "rise", "Rise", "warpRise"},
                            {S::Fisheye, "fisheye", "Fisheye", "warpFisheye"},
                            {S::Inflate, "inflate", "Inflate", "warpInflate"},
                            {S::Squeeze, "squeeze", "Squeeze", "warpSqueeze"},
                            {S::Twist, "twist", "Twist", "warpTwist"},
                            {S::Cylinder, "cylinder", "Cylinder", "warpCylinder"},
                        });
}

// The identifier, for example "arcLower".
constexpr std::string_view id(WarpStyle style) { return base::json::name_of(style); }
// The English label, untranslated, for example "Arc Lower".
constexpr std::string_view label(WarpStyle style) { return base::json::label_of(style); }
// The style value of a PSD warp descriptor, for example "warpArcLower".
constexpr std::string_view psd_name(WarpStyle style) { return base::json::code_of(style); }
// The variant name, for example "ArcLower" (diagnostic text).
constexpr std::string_view variant_name(WarpStyle style) {
  std::string_view name = psd_name(style);
  return name.size() > 4 ? name.substr(4) : std::string_view{};
}

// The fifteen styles from Arc to Twist.
constexpr bool is_preset(WarpStyle style) {
  return style >= WarpStyle::Arc && style <= WarpStyle::Twist;
}

// The styles offered for picking: None, Custom, then the fifteen presets; Cylinder is not offered.
std::span<const WarpStyle, 17> all_warp_styles();

// The style a free text names by identifier, label or PSD name, ignoring white space anywhere and
// ASCII case; nothing when it names none.
std::optional<WarpStyle> parse_warp_style(std::string_view text);

std::ostream& operator<<(std::ostream& out, WarpStyle style);

}  // namespace ostrel::geom::warp
