// Layer comps: named snapshots of each layer's visibility, position and appearance, with the
// flags saying which of the three applying a comp restores.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "color/blend_mode.hpp"
#include "doc/effects/layer_style.hpp"
#include "doc/ids.hpp"

namespace ostrel::doc {
struct Document;
}

namespace ostrel::doc::comps {

struct CompAppearance {
  color::blend::BlendMode blend = color::blend::BlendMode::Normal;
  float opacity = 1.0f;
  float fill_opacity = 1.0f;
  Effects effects;

  friend bool operator==(const CompAppearance&, const CompAppearance&) = default;
};

struct CompLayerState {
  LayerId layer;
  bool visible = true;
  // Top-left corner of the layer's position bounds; none when they were empty.
  std::optional<std::array<std::int32_t, 2>> position;
  std::optional<CompAppearance> appearance;

  friend bool operator==(const CompLayerState&, const CompLayerState&) = default;
};

struct LayerComp {
  std::uint32_t id = 0;
  std::string name;
  std::string comment;
  bool apply_visibility = false;
  bool apply_position = false;
  bool apply_appearance = false;
  std::vector<CompLayerState> states;  // in capture order

  // The first recorded state of the layer.
  const CompLayerState* state(LayerId layer) const;
  // Ids recorded in `states` that the document's tree no longer holds, in the order of `states`.
  std::vector<LayerId> missing_layers(const Document& document) const;
  // Bit 0 visibility, bit 1 position, bit 2 appearance.
  std::uint8_t captured_info() const;
  // Sets the three flags from bits 0 to 2; other bits are ignored.
  void set_captured_info(std::uint8_t bits);

  friend bool operator==(const LayerComp&, const LayerComp&) = default;
};

}  // namespace ostrel::doc::comps
