// What the compositor reads of a layer beyond its plain fields, in one place: the layer style,
// the vector mask and the adjustment record of an adjustment layer. Each accessor answers null
// while the layer record does not carry that part.
#pragma once

#include <vector>

#include "doc/adjust/adjustment.hpp"
#include "doc/effects/layer_style.hpp"
#include "doc/layer.hpp"
#include "doc/vector/mask.hpp"

namespace ostrel::compose::model {

using doc::ContentKind;

inline ContentKind kind(const doc::Layer& layer) { return layer.content.kind(); }

// The layer's style, or null.
const doc::Effects* effects(const doc::Layer& layer);
// The layer's vector mask, or null.
const doc::vector::VectorMask* vector_mask(const doc::Layer& layer);
// The adjustment of an adjustment layer, or null.
const doc::adjust::Adjustment* adjustment(const doc::Layer& layer);

// An enabled layer mask, an enabled vector mask.
inline bool has_enabled_mask(const doc::Layer& layer) { return layer.mask && layer.mask->enabled; }
inline bool has_enabled_vector_mask(const doc::Layer& layer) {
  const auto* vm = vector_mask(layer);
  return vm != nullptr && vm->enabled;
}

// A copy of the layer without its layer mask, its vector mask, or both.
doc::Layer without_masks(const doc::Layer& layer, bool layer_mask, bool vector_mask);
// A layer with the same id and name, no pixels, and copies of the chosen masks only.
doc::Layer masks_only(const doc::Layer& layer, bool layer_mask, bool vector_mask);

}  // namespace ostrel::compose::model
