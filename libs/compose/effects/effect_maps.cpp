// The effect-map request: region, clip, memo, cache, build.
#include "compose/effects/effect_maps.hpp"

#include <limits>
#include <utility>

#include "compose/effects/fx_identity.hpp"
#include "compose/effects/queries.hpp"

namespace ostrel::compose::fx_cache {
namespace {

std::int32_t doubled(std::int32_t m) {
  std::int64_t d = std::int64_t{m} * 2;
  return d > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                      : static_cast<std::int32_t>(d);
}

raster::Result<Built> build_for(const doc::Layer& layer, const geom::Rect& want,
                                const EffectMapContext& ctx) {
  bool from_outline = false;
  raster::Result<effects::Map> shape = effects::Map{};
  if (!want.is_empty()) {
    shape = ctx.effect_shape(layer, want, from_outline);
    if (!shape) {
      return std::unexpected(shape.error());
    }
  }
  effects::composite::MapSources sources;
  sources.light = ctx.light();
  sources.texture = ctx.texture(layer, want);
  sources.patterns = &ctx.patterns();
  sources.noise = ctx.noise();
  sources.from_outline = from_outline;
  // The shape is not needed afterwards: the map set takes it over.
  auto maps = effects::composite::build_maps_prepared(layer, std::move(*shape), want, sources);
  if (!maps) {
    return std::unexpected(maps.error());
  }
  Built built{std::move(*maps), {}};
  // Only the tiles are wanted here: they keep the identities in the key from being reused.
  KeyHasher ignored;
  layer_identity(layer, ignored, &built.deps);
  return built;
}

}  // namespace

geom::Rect wanted_region(const doc::Layer& layer, const geom::Rect& region,
                         const EffectMapContext& ctx, bool& clipped) {
  std::int32_t m = effects::margin(layer);
  std::size_t count = effects::composite::map_count(
      layer.effects,
      layer.content.kind() == doc::ContentKind::Shape && !ctx.shape_from_outline(layer));
  geom::Rect want = map_reach(ctx.source_bounds(layer), ctx.document(), m);
  clipped = false;
  std::optional<geom::Rect> clip = ctx.effects_clip();
  if (clip && clip->contains_rect(region) && (ctx.shapeless(layer) || ctx.over_budget()) &&
      effects::maps_are_local(layer)) {
    geom::Rect narrowed = want.intersect(clip->inflate(doubled(m)));
    clipped = narrowed != want;
    want = narrowed;
  }
  // The limit applies to what is built: a huge layer drawn within a small clip still gets its
  // maps for the clip.
  return within_map_limit(want, count);
}

raster::Result<SharedMaps> effect_maps(const doc::Layer& layer, const geom::Rect& region,
                                       const EffectMapContext& ctx) {
  bool clipped = false;
  geom::Rect want = wanted_region(layer, region, ctx, clipped);
  auto build = [&] { return build_for(layer, want, ctx); };
  if (no_cache()) {
    return maps_for(0, build);
  }
  std::uint64_t key = map_key(ctx.identity(layer), want, ctx.light());
  if (SharedMaps found = ctx.memo_find(key)) {
    return found;
  }
  auto maps = maps_for(key, build);
  if (!maps) {
    return maps;
  }
  return ctx.memo_insert(key, std::move(*maps), clipped);
}

}  // namespace ostrel::compose::fx_cache
