// The effect-source combination: margins added per layer and through nested plain groups, hidden
// subtrees skipped, artboards and shapeless layers taken whole, saturation, order independence.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "compose/extents/effect_source.hpp"

using namespace ostrel::doc;
using ostrel::compose::extents::children_effect_source_bounds;
using ostrel::compose::extents::EffectSourceQueries;
using ostrel::geom::Rect;

namespace {

const ostrel::color::PixelFormat RGBA8{ostrel::color::ColorMode::Rgb, ostrel::color::SampleType::U8,
                                       true};

// Answers from tables keyed by layer id; records every layer it is asked about.
struct Fake : EffectSourceQueries {
  std::map<std::uint64_t, Rect> bounds;
  std::map<std::uint64_t, Rect> strokes;
  std::map<std::uint64_t, std::int32_t> margins;  // present: the layer has effects
  std::set<std::uint64_t> shapeless_layers;
  mutable std::set<std::uint64_t> asked;

  Rect layer_bounds(const Layer& layer, const Rect& region) const override {
    asked.insert(layer.id.value);
    if (shapeless_layers.contains(layer.id.value)) {
      return region;
    }
    if (const auto* board = layer.artboard()) {
      return board->rect;
    }
    auto it = bounds.find(layer.id.value);
    return it == bounds.end() ? Rect{} : it->second;
  }
  Rect frame_stroke_bounds(const Layer& layer, const Rect&) const override {
    asked.insert(layer.id.value);
    auto it = strokes.find(layer.id.value);
    return it == strokes.end() ? Rect{} : it->second;
  }
  bool shapeless(const Layer& layer) const override {
    asked.insert(layer.id.value);
    return shapeless_layers.contains(layer.id.value);
  }
  bool has_effects(const Layer& layer) const override {
    asked.insert(layer.id.value);
    return margins.contains(layer.id.value);
  }
  std::int32_t margin(const Layer& layer) const override { return margins.at(layer.id.value); }
};

Layer leaf(Fake& fake, Rect bounds, std::optional<std::int32_t> margin = std::nullopt) {
  Layer layer = Layer::raster("leaf", RGBA8);
  fake.bounds[layer.id.value] = bounds;
  if (margin) {
    fake.margins[layer.id.value] = *margin;
  }
  return layer;
}

Layer group_of(Layer child) {
  std::vector<Layer> children;
  children.push_back(std::move(child));
  return Layer::group("group", std::move(children));
}

const Rect REGION{-1000, -1000, 1000, 1000};

Rect combine(const std::vector<Layer>& layers, Rect start, const Fake& fake) {
  return children_effect_source_bounds(layers, start, REGION, fake);
}

TEST(EffectSource, NothingContributes) {
  Fake fake;
  EXPECT_EQ(combine({}, Rect{}, fake), Rect{});
  EXPECT_EQ(combine({}, Rect{5, 5, 9, 9}, fake), (Rect{5, 5, 9, 9}));

  std::vector<Layer> hidden;
  hidden.push_back(leaf(fake, {0, 0, 10, 10}));
  Layer group = group_of(leaf(fake, {0, 0, 50, 50}, 12));
  const auto inner_id = group.children()->front().id.value;
  group.visible = false;
  hidden.push_back(std::move(group));
  hidden[0].visible = false;
  EXPECT_EQ(combine(hidden, Rect{1, 1, 2, 2}, fake), (Rect{1, 1, 2, 2}));
  EXPECT_FALSE(fake.asked.contains(inner_id));
}

TEST(EffectSource, LayersGrowByTheirOwnMargin) {
  Fake fake;
  std::vector<Layer> plain;
  plain.push_back(leaf(fake, {10, 10, 20, 20}));
  EXPECT_EQ(combine(plain, Rect{}, fake), (Rect{10, 10, 20, 20}));

  std::vector<Layer> shadowed;
  shadowed.push_back(leaf(fake, {10, 10, 20, 20}, 12));
  EXPECT_EQ(combine(shadowed, Rect{}, fake), (Rect{-2, -2, 32, 32}));

  std::vector<Layer> empty;
  empty.push_back(leaf(fake, {}, 12));
  EXPECT_EQ(combine(empty, Rect{}, fake), Rect{});

  std::vector<Layer> saturated;
  saturated.push_back(leaf(fake, {0, 0, 2147483640, 10}, 12));
  EXPECT_EQ(combine(saturated, Rect{}, fake), (Rect{-12, -12, 2147483647, 22}));
}

TEST(EffectSource, ShapelessLayersTakeTheRegion) {
  Fake fake;
  std::vector<Layer> layers;
  layers.push_back(leaf(fake, {}, 3));
  fake.shapeless_layers.insert(layers[0].id.value);
  EXPECT_EQ(combine(layers, Rect{}, fake), REGION.inflate(3));
}

TEST(EffectSource, MarginsAddUpThroughPlainGroups) {
  Fake fake;
  std::vector<Layer> layers;
  layers.push_back(group_of(leaf(fake, {0, 0, 10, 10}, 12)));
  fake.margins[layers[0].id.value] = 7;
  EXPECT_EQ(combine(layers, Rect{}, fake), (Rect{-19, -19, 29, 29}));

  // The frame stroke starts the nested group's union.
  fake.strokes[layers[0].id.value] = Rect{100, 100, 110, 110};
  EXPECT_EQ(combine(layers, Rect{}, fake), (Rect{-19, -19, 117, 117}));
}

TEST(EffectSource, ArtboardsAndShapelessGroupsAreTakenWhole) {
  Fake fake;
  std::vector<Layer> layers;
  layers.push_back(group_of(leaf(fake, {0, 0, 500, 500})));
  std::get<Group>(layers[0].content.value).artboard = comps::Artboard{{10, 10, 20, 20}, {}, ""};
  fake.margins[layers[0].id.value] = 2;
  EXPECT_EQ(combine(layers, Rect{}, fake), (Rect{8, 8, 22, 22}));

  std::vector<Layer> shapeless;
  shapeless.push_back(group_of(leaf(fake, {0, 0, 5, 5})));
  fake.shapeless_layers.insert(shapeless[0].id.value);
  EXPECT_EQ(combine(shapeless, Rect{}, fake), REGION);
}

TEST(EffectSource, StartRectangleAndOrder) {
  Fake fake;
  std::vector<Layer> one;
  one.push_back(leaf(fake, {0, 0, 10, 10}));
  EXPECT_EQ(combine(one, Rect{100, 100, 100, 100}, fake), (Rect{0, 0, 10, 10}));
  EXPECT_EQ(combine(one, Rect{100, 100, 110, 110}, fake), (Rect{0, 0, 110, 110}));

  std::vector<Layer> many;
  many.push_back(leaf(fake, {0, 0, 10, 10}, 4));
  many.push_back(group_of(leaf(fake, {50, -20, 60, 5}, 2)));
  many.push_back(leaf(fake, {-30, 40, -20, 45}));
  many[1].clipped = true;
  Rect forward = combine(many, Rect{}, fake);
  std::reverse(many.begin(), many.end());
  EXPECT_EQ(combine(many, Rect{}, fake), forward);
  EXPECT_EQ(forward, (Rect{-30, -22, 62, 45}));
}

// A chain of nested groups deeper than any reader allows is combined without recursion.
TEST(EffectSource, DeepNesting) {
  Fake fake;
  Layer inner = leaf(fake, {0, 0, 1, 1}, 2);
  for (int i = 0; i < 100000; ++i) {
    inner = group_of(std::move(inner));
  }
  std::vector<Layer> layers;
  layers.push_back(std::move(inner));
  EXPECT_EQ(combine(layers, Rect{}, fake), (Rect{-2, -2, 3, 3}));
}

}  // namespace
