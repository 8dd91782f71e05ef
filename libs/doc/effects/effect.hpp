// One layer effect: one of ten kinds in a fixed order, each with its parameters. Seven kinds hold
// a record of their own (shadows and glows share one record type per pair); the colour, gradient
// and pattern overlays hold their fields inline.
//
// Saved as an object with one key, the kind's name, holding the content: {"DropShadow": {...}}.
// Readers refuse a bare kind name (every kind carries content), an object with no key or several
// keys, and any other name, listing the ten names in kind order.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/json/schema.hpp"
#include "color/color.hpp"
#include "doc/effects/bevel.hpp"
#include "doc/effects/common.hpp"
#include "doc/effects/glow_stroke.hpp"
#include "doc/effects/gradient.hpp"
#include "doc/effects/shadow_satin.hpp"

namespace ostrel::doc::effects {

// The default of a pattern overlay's `link` when its key is left out.
constexpr bool yes() { return true; }

struct ColorOverlay {
  FxCommon common;
  color::Color color;

  friend bool operator==(const ColorOverlay&, const ColorOverlay&) = default;
};

struct GradientOverlay {
  FxCommon common;
  Gradient gradient;
  bool dither = false;
  // The source the gradient's stops were baked from; absent when they were not baked. Left out
  // of the saved form when absent.
  std::optional<GradientInterpolation> interpolation;

  friend bool operator==(const GradientOverlay&, const GradientOverlay&) = default;
};

struct PatternOverlay {
  FxCommon common;
  std::string name;                           // display name of the pattern
  std::string id;                             // the document pattern's identity
  float scale = 1.0f;                         // 1 = 100 %
  float angle = 0.0f;                         // rotation, degrees
  bool link = yes();                          // moves with the layer
  std::pair<float, float> phase{0.0f, 0.0f};  // origin offset, pixels

  friend bool operator==(const PatternOverlay&, const PatternOverlay&) = default;
};

// The kinds in their fixed order; a kind's number is its position in `Effect`.
enum class EffectKind : std::uint8_t {
  DropShadow,
  InnerShadow,
  OuterGlow,
  InnerGlow,
  Stroke,
  ColorOverlay,
  GradientOverlay,
  PatternOverlay,
  Satin,
  BevelEmboss,
};

inline constexpr std::size_t EFFECT_KIND_COUNT = 10;

using Effect = std::variant<Shadow, Shadow, Glow, Glow, StrokeFx, ColorOverlay, GradientOverlay,
                            PatternOverlay, Satin, Bevel>;

// The content type of a kind: `EffectContent<EffectKind::InnerGlow>` is `Glow`.
template <EffectKind K>
using EffectContent = std::variant_alternative_t<static_cast<std::size_t>(K), Effect>;

template <EffectKind K>
Effect make_effect(EffectContent<K> content) {
  return Effect(std::in_place_index<static_cast<std::size_t>(K)>, std::move(content));
}

template <EffectKind K>
EffectContent<K>* get_if(Effect& effect) {
  return std::get_if<static_cast<std::size_t>(K)>(&effect);
}

template <EffectKind K>
const EffectContent<K>* get_if(const Effect& effect) {
  return std::get_if<static_cast<std::size_t>(K)>(&effect);
}

constexpr EffectKind kind(const Effect& effect) { return static_cast<EffectKind>(effect.index()); }

// The JSON name of a kind ("DropShadow") and its display label ("Drop Shadow").
std::string_view name(EffectKind kind);
std::string_view label(EffectKind kind);
inline std::string_view label(const Effect& effect) { return label(kind(effect)); }

// The effect's own switch: the bevel's `enabled` for bevel and emboss, else `common.enabled`.
bool enabled(const Effect& effect);
void set_enabled(Effect& effect, bool on);

// The effect with every colour it holds converted to `mode` (shadow, satin and overlay colours;
// the colour or gradient stops of a paint; a gradient overlay's stops, then its interpolation's
// source stops; the bevel's highlight, then shadow colour). Nothing else changes.
Effect in_mode(Effect effect, color::ColorMode mode);

// Whether the layer style dialog offers further instances of a kind, and PSD export writes every
// instance of it (stroke, drop shadow, inner shadow, colour and gradient overlay); of the other
// kinds only the first instance is written to PSD. A list itself may hold any number of any kind.
bool allows_several(EffectKind kind);

constexpr auto json_schema(std::type_identity<ColorOverlay>) {
  using base::json::field;
  return base::json::struct_variant<ColorOverlay>("Effect::ColorOverlay",
                                                  field("common", &ColorOverlay::common),
                                                  field("color", &ColorOverlay::color));
}

constexpr auto json_schema(std::type_identity<GradientOverlay>) {
  using base::json::field;
  using G = GradientOverlay;
  return base::json::struct_variant<G>("Effect::GradientOverlay", field("common", &G::common),
                                       field("gradient", &G::gradient), field("dither", &G::dither),
                                       field("interpolation", &G::interpolation).skip_if_empty());
}

constexpr auto json_schema(std::type_identity<PatternOverlay>) {
  using base::json::field;
  using P = PatternOverlay;
  return base::json::struct_variant<P>(
      "Effect::PatternOverlay", field("common", &P::common), field("name", &P::name),
      field("id", &P::id), field("scale", &P::scale), field("angle", &P::angle).or_default(),
      field("link", &P::link).or_default(), field("phase", &P::phase).or_default());
}

constexpr auto json_schema(std::type_identity<Effect>) {
  return base::json::variant<Effect>("Effect", "DropShadow", "InnerShadow", "OuterGlow",
                                     "InnerGlow", "Stroke", "ColorOverlay", "GradientOverlay",
                                     "PatternOverlay", "Satin", "BevelEmboss");
}

}  // namespace ostrel::doc::effects
