// Layer comp capture and lookups, layer positions and artboard queries.
#include "doc/comps/comps.hpp"

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace ostrel::doc::comps {

std::vector<CompLayerState> capture_states(const Document& document) {
  std::vector<CompLayerState> states;
  visit_layers_by_depth(
      std::span<const Layer>(document.layers), [&](const Layer& layer, const auto&) {
        states.push_back(
            {layer.id, layer.visible, layer_position(layer),
             CompAppearance{layer.blend, layer.opacity, layer.fill_opacity, layer.effects}});
        return Visit::Continue;
      });
  return states;
}

geom::Rect position_bounds(const Layer& layer) {
  switch (layer.content.kind()) {
    case ContentKind::Adjustment:
    case ContentKind::Fill:
      return {};
    case ContentKind::Group: {
      const auto* board = layer.artboard();
      return board ? board->rect : geom::Rect{};
    }
    default:
      break;
  }
  const auto* surface = layer.surface();
  return surface ? surface->content_bounds() : geom::Rect{};
}

std::optional<std::array<std::int32_t, 2>> layer_position(const Layer& layer) {
  geom::Rect r = position_bounds(layer);
  if (r.is_empty()) {
    return std::nullopt;
  }
  return std::array<std::int32_t, 2>{r.x0, r.y0};
}

std::uint32_t next_comp_id(const Document& document) {
  const auto& all = document.layer_comps;
  if (all.empty()) {
    return 1;
  }
  constexpr std::uint32_t MAX = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t largest = 0;
  std::unordered_set<std::uint32_t> used;
  for (const auto& c : all) {
    largest = std::max(largest, c.id);
    used.insert(c.id);
  }
  std::uint32_t candidate = largest == 0 || largest == MAX ? 1 : largest + 1;
  // At most 2^32 - 1 candidates exist and fewer comps than that can be held, so this ends.
  while (used.contains(candidate)) {
    candidate = candidate == MAX ? 1 : candidate + 1;
  }
  return candidate;
}

const LayerComp* comp(const Document& document, std::uint32_t id) {
  for (const auto& c : document.layer_comps) {
    if (c.id == id) {
      return &c;
    }
  }
  return nullptr;
}

std::vector<ArtboardEntry> artboards(const Document& document) {
  std::vector<ArtboardEntry> out;
  for (const auto& layer : document.layers) {
    if (const auto* board = layer.artboard()) {
      out.push_back({layer.id, layer.name, *board});
    }
  }
  return out;
}

bool has_artboards(const Document& document) {
  return std::any_of(document.layers.begin(), document.layers.end(),
                     [](const Layer& layer) { return layer.artboard() != nullptr; });
}

std::optional<LayerId> artboard_of(const Document& document, LayerId layer) {
  auto path = document.path_of(layer);
  if (!path || path->empty()) {
    return std::nullopt;
  }
  const Layer& root = document.layers[(*path)[0]];
  if (root.artboard()) {
    return root.id;
  }
  return std::nullopt;
}

}  // namespace ostrel::doc::comps

namespace ostrel::doc::comps {

const CompLayerState* LayerComp::state(LayerId layer) const {
  for (const auto& s : states) {
    if (s.layer == layer) {
      return &s;
    }
  }
  return nullptr;
}

std::vector<LayerId> LayerComp::missing_layers(const Document& document) const {
  std::unordered_set<LayerId> present;
  visit_layers_by_depth(std::span<const Layer>(document.layers),
                        [&](const Layer& layer, const auto&) {
                          present.insert(layer.id);
                          return Visit::Continue;
                        });
  std::vector<LayerId> missing;
  for (const auto& s : states) {
    if (!present.contains(s.layer)) {
      missing.push_back(s.layer);
    }
  }
  return missing;
}

std::uint8_t LayerComp::captured_info() const {
  return static_cast<std::uint8_t>((apply_visibility ? 1 : 0) | (apply_position ? 2 : 0) |
                                   (apply_appearance ? 4 : 0));
}

void LayerComp::set_captured_info(std::uint8_t bits) {
  apply_visibility = (bits & 1) != 0;
  apply_position = (bits & 2) != 0;
  apply_appearance = (bits & 4) != 0;
}

}  // namespace ostrel::doc::comps
