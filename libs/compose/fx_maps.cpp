// The render context as the effect-map request sees it.
#include "compose/fx_maps.hpp"

#include <utility>
#include <vector>

#include "compose/advanced.hpp"
#include "compose/effects/alloc.hpp"
#include "compose/effects/effect_maps.hpp"
#include "compose/extents.hpp"
#include "compose/layer_blend.hpp"
#include "compose/spans.hpp"

namespace ostrel::compose::fx {

namespace {

class RenderMaps final : public fx_cache::EffectMapContext {
 public:
  explicit RenderMaps(const Ctx& ctx) : ctx_(ctx) {}

  geom::Rect document() const override { return ctx_.canvas(); }
  geom::Rect source_bounds(const doc::Layer& layer) const override {
    return extents::effect_source_bounds(layer, ctx_.canvas());
  }
  std::optional<geom::Rect> effects_clip() const override { return ctx_.fx_clip(); }
  bool shapeless(const doc::Layer& layer) const override { return advanced::shapeless(layer); }
  bool over_budget() const override { return ctx_.fx_over_budget(); }
  doc::effects::GlobalLight light() const override { return ctx_.global_light(); }
  std::uint64_t identity(const doc::Layer& layer) const override { return ctx_.layer_key(layer); }
  fx_cache::SharedMaps memo_find(std::uint64_t key) const override {
    return ctx_.memo_maps(key).value_or(nullptr);
  }
  fx_cache::SharedMaps memo_insert(std::uint64_t key, fx_cache::SharedMaps maps,
                                   bool clipped) const override {
    return ctx_.remember_maps(key, std::move(maps), clipped);
  }
  bool shape_from_outline(const doc::Layer& layer) const override {
    return extents::effect_shape_from_outline(layer);
  }
  raster::Result<effects::Map> effect_shape(const doc::Layer& layer, const geom::Rect& region,
                                            bool& from_outline) const override {
    from_outline = extents::effect_shape_from_outline(layer);
    std::vector<float> shape = extents::effect_shape(layer, region, ctx_);
    // Into plane memory, copied on the worker pool.
    auto values = effects::try_plane_copy(shape.data(), shape.size());
    if (!values) {
      return std::unexpected(values.error());
    }
    return effects::Map::from_values(std::move(*values), region.width(), region.height());
  }
  effects::bevel::TextureContext texture(const doc::Layer& layer,
                                         const geom::Rect& region) const override {
    const composite::TextureCtx t = composite::texture_ctx(layer, region, ctx_);
    return {region, t.origin[0], t.origin[1]};
  }
  const pattern::PreparedPatterns& patterns() const override { return ctx_.patterns(); }
  effects::PositionNoise noise() const override { return composite::dissolve_noise; }

 private:
  const Ctx& ctx_;
};

}  // namespace

raster::Result<fx_cache::SharedMaps> effect_maps(const doc::Layer& layer, const Rect& region,
                                                 const Ctx& ctx) {
  return fx_cache::effect_maps(layer, region, RenderMaps(ctx));
}

}  // namespace ostrel::compose::fx
