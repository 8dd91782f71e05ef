// Effect maps of a render through its memo and the process-wide cache.
#include "compose/fx_maps.hpp"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "compose/advanced.hpp"
#include "compose/effects/fx_identity.hpp"
#include "compose/effects/maps.hpp"
#include "compose/effects/queries.hpp"
#include "compose/extents.hpp"
#include "compose/layer_blend.hpp"
#include "compose/spans.hpp"

namespace ostrel::compose::fx {

namespace {

constexpr std::uint64_t MAX_MAP_BYTES = std::uint64_t{1} << 32;

bool too_big(const Rect& want, std::size_t planes) {
  const std::uint64_t w = want.width();
  const std::uint64_t h = want.height();
  if (w == 0 || h == 0) {
    return false;
  }
  const std::uint64_t p = planes == std::numeric_limits<std::size_t>::max() ? planes : planes + 1;
  // (planes + 1) x width x height x 4 bytes, refused past 4 GiB or on overflow.
  return p > MAX_MAP_BYTES / 4 / w / h || p * w * h * 4 > MAX_MAP_BYTES;
}

raster::Result<fx_cache::Built> build(const doc::Layer& layer, const Rect& want, const Ctx& ctx) {
  std::vector<float> shape;
  if (!want.is_empty()) {
    shape = extents::effect_shape(layer, want, ctx);
  }
  const effects::Map map = effects::Map::from_values(std::move(shape), want.width(), want.height());
  const composite::TextureCtx texture = composite::texture_ctx(layer, want, ctx);
  effects::composite::MapSources sources;
  sources.light = ctx.global_light();
  sources.texture = {want, texture.origin[0], texture.origin[1]};
  sources.patterns = &ctx.patterns();
  sources.noise = composite::dissolve_noise;
  auto maps = effects::composite::build_maps_prepared(layer, map, want, sources);
  if (!maps) {
    return std::unexpected(maps.error());
  }
  fx_cache::Built built{std::move(*maps), {}};
  // Only the tiles are wanted here: holding them keeps their addresses, which the key was made
  // from, from being reused while the entry lives.
  (void)fx_cache::layer_identity(layer, &built.deps);
  return built;
}

}  // namespace

MapRegion map_region(const doc::Layer& layer, const Rect& region, const Ctx& ctx) {
  const std::int32_t m = effects::margin(layer);
  const Rect canvas = ctx.canvas();
  const Rect want =
      extents::effect_source_bounds(layer, canvas).inflate(m).intersect(canvas.inflate(m));
  MapRegion out{want, false};
  const std::optional<Rect> clip = ctx.fx_clip();
  if (clip && clip->contains_rect(region) && (advanced::shapeless(layer) || ctx.fx_over_budget()) &&
      effects::maps_are_local(layer)) {
    const std::int64_t twice =
        std::min<std::int64_t>(std::int64_t{m} * 2, std::numeric_limits<std::int32_t>::max());
    out.want = want.intersect(clip->inflate(static_cast<std::int32_t>(twice)));
    out.clipped = out.want != want;
  }
  const bool outline_planes = layer.content.kind() == doc::ContentKind::Shape;
  if (too_big(out.want, effects::composite::map_count(layer.effects, outline_planes))) {
    out.want = Rect{};
  }
  return out;
}

raster::Result<fx_cache::SharedMaps> effect_maps(const doc::Layer& layer, const Rect& region,
                                                 const Ctx& ctx) {
  const MapRegion r = map_region(layer, region, ctx);
  auto make = [&] { return build(layer, r.want, ctx); };
  if (fx_cache::no_cache()) {
    auto built = make();
    if (!built) {
      return std::unexpected(built.error());
    }
    return std::make_shared<const effects::FxMaps>(std::move(built->maps));
  }
  const std::uint64_t key = fx_cache::map_key(ctx.layer_key(layer), r.want, ctx.global_light());
  if (auto memo = ctx.memo_maps(key)) {
    return *memo;
  }
  auto maps = fx_cache::maps_for(key, make);
  if (!maps) {
    return maps;
  }
  return ctx.remember_maps(key, std::move(*maps), r.clipped);
}

}  // namespace ostrel::compose::fx
