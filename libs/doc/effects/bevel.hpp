// The parameters of bevel and emboss: a relief along the layer's edge lit from `angle` at
// `altitude`, its lit side in the highlight colour and its averted side in the shadow colour, each
// with its own switch, blend mode and opacity, the shading passed through a gloss contour; an
// optional contour that reshapes the profile and an optional pattern texture pressed into it.
//
// The bevel's own `enabled` is the effect's switch; those of `highlight` and `shadow` switch only
// their side. Sizes are pixels, angles degrees, depth and the texture's scale and depth factors.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "base/json/schema.hpp"
#include "color/color.hpp"
#include "doc/effects/common.hpp"
#include "doc/effects/contour.hpp"

namespace ostrel::doc::effects {

enum class BevelStyle : std::uint8_t {
  OuterBevel,    // outside the edge
  InnerBevel,    // inside the edge
  Emboss,        // straddling the edge, half of `size` (rounded up) each side
  PillowEmboss,  // straddling the edge in pillow form
  StrokeEmboss,
};

enum class BevelTechnique : std::uint8_t { Smooth, ChiselHard, ChiselSoft };

// The contour sub-effect. A default-constructed one is what switching it on installs: linear,
// range 0.5, no anti-aliasing.
struct BevelContour {
  Contour contour;
  float range = 0.5f;  // fraction of the bevel the contour spans
  bool anti_alias = false;

  friend bool operator==(const BevelContour&, const BevelContour&) = default;
};

// The texture sub-effect: a pattern found by id, then by name, as pattern paints are.
struct BevelTexture {
  std::string name;
  std::string id;
  float scale = 1.0f;  // 1 = 100 %
  float depth = 1.0f;  // 1 = 100 %, negative allowed
  bool invert = false;
  bool link = true;                           // the pattern's origin follows the layer's origin
  std::pair<float, float> phase{0.0f, 0.0f};  // offset from that origin, x right, y down

  friend bool operator==(const BevelTexture&, const BevelTexture&) = default;
};

struct Bevel {
  bool enabled = true;
  BevelStyle style = BevelStyle::InnerBevel;
  BevelTechnique technique = BevelTechnique::Smooth;
  float depth = 1.0f;
  bool up = true;  // false turns the relief's height the other way
  float size = 0.0f;
  float soften = 0.0f;
  float angle = 0.0f;     // not consulted while `use_global_light` is set
  float altitude = 0.0f;  // likewise
  bool use_global_light = false;
  Contour gloss_contour;
  bool gloss_anti_alias = false;
  FxCommon highlight;
  color::Color highlight_color;
  FxCommon shadow;
  color::Color shadow_color;
  std::optional<BevelContour> contour;  // absent: no contour sub-effect
  std::optional<BevelTexture> texture;  // absent: no texture

  friend bool operator==(const Bevel&, const Bevel&) = default;
};

constexpr auto json_schema(std::type_identity<BevelStyle>) {
  return base::json::enumeration<BevelStyle>("BevelStyle",
                                             {{BevelStyle::OuterBevel, "OuterBevel"},
                                              {BevelStyle::InnerBevel, "InnerBevel"},
                                              {BevelStyle::Emboss, "Emboss"},
                                              {BevelStyle::PillowEmboss, "PillowEmboss"},
                                              {BevelStyle::StrokeEmboss, "StrokeEmboss"}});
}

constexpr auto json_schema(std::type_identity<BevelTechnique>) {
  return base::json::enumeration<BevelTechnique>("BevelTechnique",
                                                 {{BevelTechnique::Smooth, "Smooth"},
                                                  {BevelTechnique::ChiselHard, "ChiselHard"},
                                                  {BevelTechnique::ChiselSoft, "ChiselSoft"}});
}

constexpr auto json_schema(std::type_identity<BevelContour>) {
  using base::json::field;
  return base::json::record<BevelContour>("BevelContour", field("contour", &BevelContour::contour),
                                          field("range", &BevelContour::range),
                                          field("anti_alias", &BevelContour::anti_alias));
}

constexpr auto json_schema(std::type_identity<BevelTexture>) {
  using base::json::field;
  using T = BevelTexture;
  return base::json::record<T>("BevelTexture", field("name", &T::name), field("id", &T::id),
                               field("scale", &T::scale), field("depth", &T::depth),
                               field("invert", &T::invert), field("link", &T::link),
                               field("phase", &T::phase));
}

// "contour" and "texture" are written as null when absent; "gloss_anti_alias" reads as false
// when left out.
constexpr auto json_schema(std::type_identity<Bevel>) {
  using base::json::field;
  return base::json::record<Bevel>(
      "Bevel", field("enabled", &Bevel::enabled), field("style", &Bevel::style),
      field("technique", &Bevel::technique), field("depth", &Bevel::depth), field("up", &Bevel::up),
      field("size", &Bevel::size), field("soften", &Bevel::soften), field("angle", &Bevel::angle),
      field("altitude", &Bevel::altitude), field("use_global_light", &Bevel::use_global_light),
      field("gloss_contour", &Bevel::gloss_contour),
      field("gloss_anti_alias", &Bevel::gloss_anti_alias).or_default(),
      field("highlight", &Bevel::highlight), field("highlight_color", &Bevel::highlight_color),
      field("shadow", &Bevel::shadow), field("shadow_color", &Bevel::shadow_color),
      field("contour", &Bevel::contour), field("texture", &Bevel::texture));
}

}  // namespace ostrel::doc::effects
