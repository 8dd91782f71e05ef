// Which layers a render prepares effects for, and how the preparation runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "compose/ctx_effects.hpp"
#include "compose/layer_blend.hpp"
#include "fixtures.hpp"

namespace {

using namespace ostrel;
using namespace ostrel::compose;
using namespace ostrel::compose::testing;

constexpr Rect AREA{2, 2, 6, 6};

doc::Layer with_shadow(const doc::Document& d, const std::string& name) {
  doc::Layer layer = solid(d, AREA, {1, 0, 0, 1});
  layer.name = name;
  doc::effects::Shadow shadow;
  shadow.distance = 2;
  layer.effects.items.push_back(
      doc::effects::make_effect<doc::effects::EffectKind::DropShadow>(shadow));
  return layer;
}

std::vector<std::string> names(std::span<const doc::Layer> layers, const Rect& rect) {
  std::vector<advanced::Source> out;
  ctx::effect_layers(layers, rect, 0, out);
  std::vector<std::string> n;
  for (const auto& s : out) {
    n.push_back(advanced::source_layer(s).name);
  }
  return n;
}

TEST(EffectLayers, WhichLayersArePrepared) {
  const doc::Document d = document(ColorMode::Rgb, SampleType::U8, 64, 64);
  doc::Layer hidden_base = solid(d, AREA, {0, 0, 1, 1});
  hidden_base.visible = false;
  doc::Layer clipped = with_shadow(d, "clipped");
  clipped.clipped = true;
  doc::Layer switched_off = with_shadow(d, "off");
  switched_off.effects.enabled = false;
  doc::Layer hidden = with_shadow(d, "hidden");
  hidden.visible = false;
  doc::Layer clipped_hidden = with_shadow(d, "clipped hidden");
  clipped_hidden.clipped = true;
  clipped_hidden.visible = false;
  doc::Layer clipped_after = with_shadow(d, "clipped after");
  clipped_after.clipped = true;

  struct Case {
    const char* what;
    std::vector<doc::Layer> layers;
    Rect rect;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"plain", {with_shadow(d, "a"), with_shadow(d, "b")}, d.bounds(), {"a", "b"}},
      {"clipped to a hidden base", {hidden_base, clipped}, d.bounds(), {}},
      {"effects off or hidden", {switched_off, hidden}, d.bounds(), {}},
      {"nothing in the region", {with_shadow(d, "a")}, Rect{40, 40, 64, 64}, {}},
      {"inside a group",
       {group({with_shadow(d, "inner")}), with_shadow(d, "top")},
       d.bounds(),
       {"inner", "top"}},
      // A hidden clipped layer leaves the base's visibility as it was.
      {"hidden clipped layer between",
       {with_shadow(d, "base"), clipped_hidden, clipped_after},
       d.bounds(),
       {"base", "clipped after"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(names(c.layers, c.rect), c.expected) << c.what;
  }
}

TEST(EffectLayers, DeepNestingStopsAtTheLimit) {
  const doc::Document d = document(ColorMode::Rgb, SampleType::U8, 8, 8);
  // Group k sits at depth k and holds effect layer "k" and group k + 1; groups at depth 64 are
  // not entered.
  doc::Layer tree = with_shadow(d, "deepest");
  for (std::size_t level = MAX_NESTING + 2; level-- > 0;) {
    tree = group({with_shadow(d, std::to_string(level)), std::move(tree)});
  }
  const std::vector<std::string> found = names(std::span<const doc::Layer>(&tree, 1), d.bounds());
  ASSERT_EQ(found.size(), MAX_NESTING);
  EXPECT_EQ(found.front(), "0");
  EXPECT_EQ(found.back(), std::to_string(MAX_NESTING - 1));
}

TEST(EffectLayers, PreparationRunsOncePerLayer) {
  const doc::Document d = document(ColorMode::Rgb, SampleType::U8, 8, 8);
  for (const std::size_t n : {0u, 1u, 7u}) {
    std::vector<doc::Layer> layers;
    for (std::size_t i = 0; i < n; ++i) {
      layers.push_back(with_shadow(d, std::to_string(i)));
    }
    std::vector<std::atomic<int>> runs(n);
    ctx::prepare_effects(layers, d.bounds(), [&](const doc::Layer& l) {
      runs[static_cast<std::size_t>(std::stoi(l.name))].fetch_add(1);
    });
    EXPECT_TRUE(std::all_of(runs.begin(), runs.end(), [](const auto& r) { return r == 1; })) << n;
  }
}

TEST(TextureCtx, OriginIsTheReferencePointElseTheFrameCorner) {
  doc::Document d = document(ColorMode::Rgb, SampleType::U8, 8, 8);
  d.layers.push_back(with_shadow(d, "a"));
  const Ctx c = Ctx::for_doc(d);
  const Rect rect{0, 0, 4, 4};
  composite::TextureCtx t = composite::texture_ctx(d.layers[0], rect, c);
  EXPECT_EQ(t.rect, rect);
  EXPECT_EQ(t.origin, (std::array<double, 2>{2.0, 2.0}));
  d.layers[0].effects.reference = std::pair{10.5, -3.0};
  t = composite::texture_ctx(d.layers[0], rect, c);
  EXPECT_EQ(t.origin, (std::array<double, 2>{10.5, -3.0}));
}

}  // namespace

namespace {

TEST(EffectMemo, ChangedClipDropsOnlyClippedMaps) {
  const doc::Document d = document(ColorMode::Rgb, SampleType::U8, 8, 8);
  const Ctx c = Ctx::for_doc(d);
  auto maps = std::make_shared<const effects::FxMaps>();
  c.set_fx_clip(Rect{0, 0, 4, 4});
  c.remember_maps(1, maps, true);
  c.remember_maps(2, maps, false);
  // The first maps stored under a key stay.
  EXPECT_EQ(c.remember_maps(2, std::make_shared<const effects::FxMaps>(), false), maps);
  c.set_fx_clip(Rect{0, 0, 4, 4});
  EXPECT_TRUE(c.memo_maps(1).has_value());
  c.set_fx_clip(Rect{0, 0, 8, 8});
  EXPECT_FALSE(c.memo_maps(1).has_value());
  EXPECT_TRUE(c.memo_maps(2).has_value());
}

TEST(EffectMemo, LayerKeysOfDocumentLayersAndOfCopies) {
  doc::Document d = document(ColorMode::Rgb, SampleType::U8, 8, 8);
  d.layers.push_back(with_shadow(d, "a"));
  const Ctx c = Ctx::for_doc(d);
  const std::uint64_t key = c.layer_key(d.layers[0]);
  EXPECT_EQ(c.layer_key(d.layers[0]), key);
  // A changed copy is not part of the document: its key is computed from what it holds.
  doc::Layer copy = d.layers[0];
  EXPECT_EQ(c.layer_key(copy), key);
  copy.fill_opacity = 0.5f;
  EXPECT_NE(c.layer_key(copy), key);
}

}  // namespace
