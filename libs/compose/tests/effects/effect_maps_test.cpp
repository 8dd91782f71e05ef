// The effect-map request through a render's context: region, clip, memo and cache.
#include <gtest/gtest.h>

#include <map>

#include "compose/effects/effect_maps.hpp"
#include "compose/effects/fx_identity.hpp"
#include "doc/vector/shape_layer.hpp"

namespace {

using namespace ostrel::compose;
namespace doc = ostrel::doc;
namespace de = ostrel::doc::effects;
using ostrel::geom::Rect;

struct FakeRender : fx_cache::EffectMapContext {
  Rect doc_rect{0, 0, 100, 100};
  Rect bounds{10, 10, 20, 20};
  std::optional<Rect> clip;
  bool budget_exceeded = false;
  bool outline = false;
  de::GlobalLight global;
  mutable int shapes = 0;
  mutable std::map<std::uint64_t, fx_cache::SharedMaps> memo;
  mutable std::map<std::uint64_t, bool> clipped;
  pattern::PreparedPatterns none{{}, 0};

  Rect document() const override { return doc_rect; }
  Rect source_bounds(const doc::Layer&) const override { return bounds; }
  std::optional<Rect> effects_clip() const override { return clip; }
  bool shapeless(const doc::Layer&) const override { return false; }
  bool over_budget() const override { return budget_exceeded; }
  de::GlobalLight light() const override { return global; }
  std::uint64_t identity(const doc::Layer& l) const override {
    return fx_cache::layer_identity(l, nullptr);
  }
  fx_cache::SharedMaps memo_find(std::uint64_t key) const override {
    auto it = memo.find(key);
    return it == memo.end() ? nullptr : it->second;
  }
  fx_cache::SharedMaps memo_insert(std::uint64_t key, fx_cache::SharedMaps maps,
                                   bool was_clipped) const override {
    clipped.emplace(key, was_clipped);
    return memo.emplace(key, std::move(maps)).first->second;
  }
  bool shape_from_outline(const doc::Layer&) const override { return outline; }
  ostrel::raster::Result<effects::Map> effect_shape(const doc::Layer&, const Rect& region,
                                                    bool& from_outline) const override {
    ++shapes;
    from_outline = outline;
    return effects::Map::try_new(region.width(), region.height(), 1.0f);
  }
  effects::bevel::TextureContext texture(const doc::Layer&, const Rect& region) const override {
    return {region, 0, 0};
  }
  const pattern::PreparedPatterns& patterns() const override { return none; }
  effects::PositionNoise noise() const override { return nullptr; }
};

doc::Layer shadowed() {
  doc::Layer l =
      doc::Layer::raster("s", {ostrel::color::ColorMode::Rgb, ostrel::color::SampleType::U8, true});
  l.effects.items = {de::make_effect<de::EffectKind::DropShadow>(de::Shadow{})};
  return l;
}

TEST(EffectMapRequest, RegionMemoAndCache) {
  if (fx_cache::no_cache()) {
    GTEST_SKIP() << "caching is switched off in this environment";
  }
  fx_cache::purge_effect_cache();
  doc::Layer layer = shadowed();
  FakeRender render;
  auto maps = fx_cache::effect_maps(layer, {0, 0, 100, 100}, render);
  ASSERT_TRUE(maps);
  EXPECT_EQ((*maps)->frame, (Rect{8, 8, 22, 22}));  // the bounds grown by the margin of 2
  EXPECT_EQ((*maps)->maps.size(), 1u);
  auto again = fx_cache::effect_maps(layer, {0, 0, 100, 100}, render);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->get(), maps->get());
  EXPECT_EQ(render.shapes, 1);

  // Another render finds the maps in the process-wide cache.
  FakeRender second;
  auto cached = fx_cache::effect_maps(layer, {0, 0, 100, 100}, second);
  ASSERT_TRUE(cached);
  EXPECT_EQ(cached->get(), maps->get());
  EXPECT_EQ(second.shapes, 0);

  // A different light is a different key.
  second.global.angle = 30;
  ASSERT_TRUE(fx_cache::effect_maps(layer, {0, 0, 100, 100}, second));
  EXPECT_EQ(second.shapes, 1);
  fx_cache::purge_effect_cache();
}

TEST(EffectMapRequest, ClipNarrowsLocalMapsOnlyWhenAllowed) {
  doc::Layer layer = shadowed();
  FakeRender render;
  render.clip = Rect{0, 0, 12, 12};
  bool clipped = true;
  EXPECT_EQ(fx_cache::wanted_region(layer, {0, 0, 10, 10}, render, clipped), (Rect{8, 8, 22, 22}));
  EXPECT_FALSE(clipped);  // neither shapeless nor over budget
  render.budget_exceeded = true;
  EXPECT_EQ(fx_cache::wanted_region(layer, {0, 0, 10, 10}, render, clipped), (Rect{8, 8, 16, 16}));
  EXPECT_TRUE(clipped);
  // A region the clip does not contain, or maps that are not local, keep the whole reach.
  EXPECT_EQ(fx_cache::wanted_region(layer, {0, 0, 50, 50}, render, clipped), (Rect{8, 8, 22, 22}));
  de::get_if<de::EffectKind::DropShadow>(layer.effects.items[0])->noise = 0.5f;
  EXPECT_EQ(fx_cache::wanted_region(layer, {0, 0, 10, 10}, render, clipped), (Rect{8, 8, 22, 22}));
}

TEST(EffectMapRequest, SizeLimitAppliesToTheClippedRegion) {
  doc::Layer layer = shadowed();
  FakeRender render;
  // (1 + 1 + 1) planes x 40000^2 x 4 bytes is far past 4 GiB.
  render.doc_rect = Rect{0, 0, 40000, 40000};
  render.bounds = render.doc_rect;
  bool clipped = true;
  EXPECT_TRUE(fx_cache::wanted_region(layer, {0, 0, 10, 10}, render, clipped).is_empty());
  EXPECT_FALSE(clipped);

  // Drawn within a small clip, the layer gets its maps for the clip grown by twice the margin.
  render.clip = Rect{1000, 2000, 1100, 2050};
  render.budget_exceeded = true;
  Rect want = fx_cache::wanted_region(layer, {1000, 2000, 1100, 2050}, render, clipped);
  EXPECT_EQ(want, (Rect{996, 1996, 1104, 2054}));
  EXPECT_TRUE(clipped);
  auto maps = fx_cache::effect_maps(layer, {1000, 2000, 1100, 2050}, render);
  ASSERT_TRUE(maps);
  EXPECT_EQ((*maps)->frame, want);
  ASSERT_EQ((*maps)->maps.size(), 1u);
  EXPECT_EQ((*maps)->maps[0][0].values.size(), std::size_t{108} * 58);
  fx_cache::purge_effect_cache();
}

TEST(EffectMapRequest, SizeLimitCountsOutlinePlanesOnlyWhenBuilt) {
  doc::Layer shape("s", doc::LayerContent{ostrel::doc::vector::ShapeLayer{}});
  de::StrokeFx outside;
  outside.position = de::StrokePosition::Outside;
  outside.size = 2;
  shape.effects.items = {de::make_effect<de::EffectKind::Stroke>(outside)};
  FakeRender render;
  render.doc_rect = Rect{0, 0, 15000, 15000};
  render.bounds = render.doc_rect;
  // Over 15008^2 pixels (margin 4) of 4 bytes, (3 + 1) planes (shape, inside, fast outside) fit
  // in 4 GiB; (4 + 1) with the outline's outside plane do not.
  bool clipped = false;
  render.outline = false;
  EXPECT_TRUE(fx_cache::wanted_region(shape, {0, 0, 10, 10}, render, clipped).is_empty());
  render.outline = true;
  EXPECT_EQ(fx_cache::wanted_region(shape, {0, 0, 10, 10}, render, clipped),
            (Rect{-4, -4, 15004, 15004}));
}

}  // namespace
