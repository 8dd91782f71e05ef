// The 34 blend modes: order and numbers, display labels, four-byte PSD keys, separability, which
// have a PSD equivalent and which are offered for layers, and the JSON form (the variant names).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

#include "base/json/schema.hpp"

namespace ostrel::color::blend {

enum class BlendMode : std::uint8_t {
  PassThrough,
  Normal,
  Dissolve,
  Darken,
  Multiply,
  ColorBurn,
  LinearBurn,
  DarkerColor,
  Lighten,
  Screen,
  ColorDodge,
  LinearDodge,
  LighterColor,
  Overlay,
  SoftLight,
  HardLight,
  VividLight,
  LinearLight,
  PinLight,
  HardMix,
  Difference,
  Exclusion,
  Subtract,
  Divide,
  Hue,
  Saturation,
  Color,
  Luminosity,
  Reflect,
  Glow,
  Negation,
  Xor,
  PaintNetColorBurn,
  PaintNetColorDodge,
};

inline constexpr std::size_t BLEND_MODE_COUNT = 34;

// Four raw bytes, trailing spaces included ("mul "); compared byte for byte, never trimmed.
using PsdKey = std::array<std::uint8_t, 4>;

constexpr PsdKey psd_key_of(std::string_view text) {
  return {static_cast<std::uint8_t>(text[0]), static_cast<std::uint8_t>(text[1]),
          static_cast<std::uint8_t>(text[2]), static_cast<std::uint8_t>(text[3])};
}

// JSON names, labels and PSD keys (the six modes without a PSD equivalent carry "norm").
constexpr auto json_schema(std::type_identity<BlendMode>) {
  using M = BlendMode;
  return base::json::enumeration<M>(
      "BlendMode",
      {
          {M::PassThrough, "PassThrough", "Pass Through", "pass"},
          {M::Normal, "Normal", "Normal", "norm"},
          {M::Dissolve, "Dissolve", "Dissolve", "diss"},
          {M::Darken, "Darken", "Darken", "dark"},
          {M::Multiply, "Multiply", "Multiply", "mul "},
          {M::ColorBurn, "ColorBurn", "Color Burn", "idiv"},
          {M::LinearBurn, "LinearBurn", "Linear Burn", "lbrn"},
          {M::DarkerColor, "DarkerColor", "Darker Color", "dkCl"},
          {M::Lighten, "Lighten", "Lighten", "lite"},
          {M::Screen, "Screen", "Screen", "scrn"},
          {M::ColorDodge, "ColorDodge", "Color Dodge", "div "},
          {M::LinearDodge, "LinearDodge", "Linear Dodge (Add)", "lddg"},
          {M::LighterColor, "LighterColor", "Lighter Color", "lgCl"},
          {M::Overlay, "Overlay", "Overlay", "over"},
          {M::SoftLight, "SoftLight", "Soft Light", "sLit"},
          {M::HardLight, "HardLight", "Hard Light", "hLit"},
          {M::VividLight, "VividLight", "Vivid Light", "vLit"},
          {M::LinearLight, "LinearLight", "Linear Light", "lLit"},
          {M::PinLight, "PinLight", "Pin Light", "pLit"},
          {M::HardMix, "HardMix", "Hard Mix", "hMix"},
          {M::Difference, "Difference", "Difference", "diff"},
          {M::Exclusion, "Exclusion", "Exclusion", "smud"},
          {M::Subtract, "Subtract", "Subtract", "fsub"},
          {M::Divide, "Divide", "Divide", "fdiv"},
          {M::Hue, "Hue", "Hue", "hue "},
          {M::Saturation, "Saturation", "Saturation", "sat "},
          {M::Color, "Color", "Color", "colr"},
          {M::Luminosity, "Luminosity", "Luminosity", "lum "},
          {M::Reflect, "Reflect", "Reflect", "norm"},
          {M::Glow, "Glow", "Glow", "norm"},
          {M::Negation, "Negation", "Negation", "norm"},
          {M::Xor, "Xor", "XOR", "norm"},
          {M::PaintNetColorBurn, "PaintNetColorBurn", "Color Burn (Paint.NET)", "norm"},
          {M::PaintNetColorDodge, "PaintNetColorDodge", "Color Dodge (Paint.NET)", "norm"},
      });
}

// The variant name: the JSON form and the debug text ("LinearDodge").
constexpr std::string_view to_string(BlendMode mode) { return base::json::name_of(mode); }

// The display label ("Linear Dodge (Add)", "XOR").
constexpr std::string_view label(BlendMode mode) { return base::json::label_of(mode); }

constexpr PsdKey psd_key(BlendMode mode) { return psd_key_of(base::json::code_of(mode)); }

// False exactly for Reflect, Glow, Negation, Xor and the two Paint.NET modes.
constexpr bool has_psd_equivalent(BlendMode mode) { return mode < BlendMode::Reflect; }

// False exactly for DarkerColor, LighterColor, Hue, Saturation, Color and Luminosity: those blend
// whole colours; every other mode blends channel by channel.
constexpr bool is_separable(BlendMode mode) {
  switch (mode) {
    case BlendMode::DarkerColor:
    case BlendMode::LighterColor:
    case BlendMode::Hue:
    case BlendMode::Saturation:
    case BlendMode::Color:
    case BlendMode::Luminosity:
      return false;
    default:
      return true;
  }
}

// The mode whose PSD key equals `key` in all four bytes, searched among PassThrough and the modes
// with a PSD equivalent, so "norm" always gives Normal.
std::optional<BlendMode> from_psd_key(PsdKey key);

// The 33 modes offered for a layer, in catalogue order: Normal through Luminosity, then Reflect
// through PaintNetColorDodge. Never PassThrough.
std::span<const BlendMode> layer_modes();

}  // namespace ostrel::color::blend
