// A layer's effect maps for a region, as the per-layer compositing asks for them right before the
// effect passes: the region the effects can reach (clipped to the render's effects clip where the
// maps allow it), the render's own memo first, then the process-wide cache, else a build from the
// layer's effect shape.
//
// What only the render knows (its document rectangle, effects clip, memo, per-layer identities,
// the effect shape and texture placement of a layer) comes through `EffectMapContext`, which the
// compositor's render context implements.
#pragma once

#include <cstdint>
#include <optional>

#include "compose/effects/bevel.hpp"
#include "compose/effects/fx_cache.hpp"
#include "compose/effects/maps.hpp"
#include "doc/layer.hpp"
#include "geom/rect.hpp"
#include "raster/error.hpp"

namespace ostrel::compose::fx_cache {

class EffectMapContext {
 public:
  virtual ~EffectMapContext() = default;
  virtual geom::Rect document() const = 0;
  // The layer's effect source bounds in the document rectangle, without the effect margin.
  virtual geom::Rect source_bounds(const doc::Layer& layer) const = 0;
  // The region the render is limited to for effects, when set.
  virtual std::optional<geom::Rect> effects_clip() const = 0;
  // Whether the layer is drawn as a whole region rather than by its shape.
  virtual bool shapeless(const doc::Layer& layer) const = 0;
  // Whether the whole document's maps would exceed the cache's budget.
  virtual bool over_budget() const = 0;
  virtual doc::effects::GlobalLight light() const = 0;
  // The layer's identity (`layer_identity`), memoised per render.
  virtual std::uint64_t identity(const doc::Layer& layer) const = 0;
  // The render's memo: the maps stored under `key`, or null.
  virtual SharedMaps memo_find(std::uint64_t key) const = 0;
  // Stores the maps unless the key is present, and returns the stored ones.
  virtual SharedMaps memo_insert(std::uint64_t key, SharedMaps maps, bool clipped) const = 0;
  // Whether the layer's effect shape comes from its vector outline (then its strokes need no
  // outline planes of their own); `effect_shape` reports the same.
  virtual bool shape_from_outline(const doc::Layer& layer) const = 0;
  // The layer's effect shape over `region` (coverage 0..1), and whether it came from the layer's
  // vector outline.
  virtual raster::Result<effects::Map> effect_shape(const doc::Layer& layer,
                                                    const geom::Rect& region,
                                                    bool& from_outline) const = 0;
  virtual effects::bevel::TextureContext texture(const doc::Layer& layer,
                                                 const geom::Rect& region) const = 0;
  // The render's prepared patterns and position noise for the map builder.
  virtual const pattern::PreparedPatterns& patterns() const = 0;
  virtual effects::PositionNoise noise() const = 0;
};

// The region the layer's maps are built for under the context's clip; `clipped` tells whether the
// clip reduced it.
geom::Rect wanted_region(const doc::Layer& layer, const geom::Rect& region,
                         const EffectMapContext& ctx, bool& clipped);

// The maps of the layer covering at least the part of `region` its effects can reach.
raster::Result<SharedMaps> effect_maps(const doc::Layer& layer, const geom::Rect& region,
                                       const EffectMapContext& ctx);

}  // namespace ostrel::compose::fx_cache
