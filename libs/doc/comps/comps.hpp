// The comp and artboard queries a document answers: capturing layer states, layer positions,
// comp ids, and the artboards among the root layers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "doc/document.hpp"

namespace ostrel::doc::comps {

// The state of every layer of the tree, at every depth, in walk order.
std::vector<CompLayerState> capture_states(const Document& document);

// What a layer's position is measured on: nothing for adjustment and fill layers, the artboard
// of a group (nothing for a plain group), and the content bounds of any other layer's raster.
geom::Rect position_bounds(const Layer& layer);
// The top-left corner of the position bounds; none when they are empty.
std::optional<std::array<std::int32_t, 2>> layer_position(const Layer& layer);

// An id for a new comp: one above the largest, wrapping past 2^32 - 1 to 1 and skipping ids in
// use; never 0.
std::uint32_t next_comp_id(const Document& document);
// The first comp with the id.
const LayerComp* comp(const Document& document, std::uint32_t id);

struct ArtboardEntry {
  LayerId layer;
  std::string name;
  Artboard artboard;
};

// Every root group holding an artboard, bottom first.
std::vector<ArtboardEntry> artboards(const Document& document);
bool has_artboards(const Document& document);
// The root artboard that holds the layer (the artboard itself for an artboard layer).
std::optional<LayerId> artboard_of(const Document& document, LayerId layer);

}  // namespace ostrel::doc::comps
