// Advanced blending options of a layer: knockout depth, whether interior effects and clipped
// layers blend as a group, whether transparency shapes the layer, and whether the masks hide the
// layer's effects. The saved form uses camelCase keys and lower-case knockout names.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>

#include "base/json/schema.hpp"

namespace ostrel::doc::advanced {

enum class Knockout : std::uint8_t { None, Shallow, Deep };

// "none", "shallow" or "deep".
std::string_view name(Knockout knockout);

// The knockout whose name equals the text lowered to ASCII lower case ("DEEP" finds Deep); no
// trimming, so " deep" and "" find nothing.
std::optional<Knockout> knockout_from_name(std::string_view text);

// PSD knockout byte: 0, 1 or 2.
std::uint8_t to_psd(Knockout knockout);

// 0 is none, 1 shallow, every other value deep.
Knockout knockout_from_psd(std::uint8_t value);

struct AdvancedBlending {
  Knockout knockout = Knockout::None;
  bool blend_interior = false;
  bool blend_clipped = true;
  bool transparency_shapes = true;
  bool layer_mask_hides_effects = false;
  bool vector_mask_hides_effects = false;

  // Every field equals the options of a new layer; the compositor then skips them altogether.
  bool is_default() const { return *this == AdvancedBlending{}; }

  friend bool operator==(const AdvancedBlending&, const AdvancedBlending&) = default;
};

constexpr auto json_schema(std::type_identity<Knockout>) {
  return base::json::enumeration<Knockout>(
      "Knockout",
      {{Knockout::None, "none"}, {Knockout::Shallow, "shallow"}, {Knockout::Deep, "deep"}});
}

// Every key may be left out and then takes the value of a new layer's options.
constexpr auto json_schema(std::type_identity<AdvancedBlending>) {
  using base::json::field;
  using A = AdvancedBlending;
  return base::json::record<A>(
      "AdvancedBlending", field("knockout", &A::knockout).or_default(),
      field("blendInterior", &A::blend_interior).or_default(),
      field("blendClipped", &A::blend_clipped).or_default(),
      field("transparencyShapes", &A::transparency_shapes).or_default(),
      field("layerMaskHidesEffects", &A::layer_mask_hides_effects).or_default(),
      field("vectorMaskHidesEffects", &A::vector_mask_hides_effects).or_default());
}

}  // namespace ostrel::doc::advanced
