// What the effect-map cache keys a layer by, and how much a document's effect maps would take:
// the layer identity feeds every record that can change a layer's effect shape or its effects
// (content tiles by identity, masks, the style, the blending options) into a key hasher, and the
// region bytes add up the map planes of every visible layer with effects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "compose/effects/fx_cache.hpp"
#include "doc/layer.hpp"
#include "geom/rect.hpp"

namespace ostrel::compose::fx_cache {

// Feeds the layer's identity into `hasher`; every tile that enters it is recorded in `deps` when
// given. Groups are walked on an explicit stack, so no nesting depth can exhaust the call stack.
void layer_identity(const doc::Layer& layer, KeyHasher& hasher, Deps* deps);
// The same as a finished 64-bit identity.
std::uint64_t layer_identity(const doc::Layer& layer, Deps* deps);

// The rectangle a layer's effects are drawn from, without its effect margin (the compositor's
// effect source bounds).
using SourceBounds = std::function<geom::Rect(const doc::Layer& layer)>;

// Whether a layer's effect shape comes from its vector outline; absent, none is assumed to.
using OutlineShape = std::function<bool(const doc::Layer& layer)>;

// The bytes the effect maps of every visible layer with effects (groups' children included, down
// to a nesting depth of 64) would take for `region`, saturating.
std::size_t fx_region_bytes(std::span<const doc::Layer> layers, const geom::Rect& region,
                            const SourceBounds& bounds, const OutlineShape& from_outline = {});
// Whether they exceed the cache's budget.
bool fx_over_budget(std::span<const doc::Layer> layers, const geom::Rect& region,
                    const SourceBounds& bounds, const OutlineShape& from_outline = {});

}  // namespace ostrel::compose::fx_cache
