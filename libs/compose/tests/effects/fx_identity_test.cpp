// Layer identities of effect-map keys and the bytes of a document's effect maps.
#include <gtest/gtest.h>

#include <vector>

#include "compose/effects/fx_identity.hpp"
#include "doc/vector/shape_layer.hpp"

namespace {

using namespace ostrel::compose;
namespace doc = ostrel::doc;
namespace de = ostrel::doc::effects;
using ostrel::geom::Rect;

doc::Layer pixel_layer() {
  doc::Layer l =
      doc::Layer::raster("p", {ostrel::color::ColorMode::Rgb, ostrel::color::SampleType::U8, true});
  auto* s = std::get_if<ostrel::raster::Surface>(&l.content.value);
  float red[4] = {1, 0, 0, 1};
  s->write_pixel(5, 5, red);
  l.effects.items = {de::make_effect<de::EffectKind::DropShadow>(de::Shadow{})};
  return l;
}

TEST(LayerIdentity, ChangesWithWhatTheMapsDependOn) {
  doc::Layer base = pixel_layer();
  fx_cache::Deps deps;
  std::uint64_t id = fx_cache::layer_identity(base, &deps);
  EXPECT_EQ(deps.size(), 1u);                                          // the one content tile
  EXPECT_EQ(fx_cache::layer_identity(doc::Layer(base), nullptr), id);  // copies share tiles

  auto edited = [&](auto change) {
    doc::Layer l = base;
    change(l);
    return fx_cache::layer_identity(l, nullptr);
  };
  float blue[4] = {0, 0, 1, 1};
  EXPECT_NE(edited([&](doc::Layer& l) {
              std::get_if<ostrel::raster::Surface>(&l.content.value)->write_pixel(6, 6, blue);
            }),
            id);
  EXPECT_NE(edited([](doc::Layer& l) {
              de::get_if<de::EffectKind::DropShadow>(l.effects.items[0])->size = 3;
            }),
            id);
  EXPECT_NE(edited([](doc::Layer& l) { l.effects.enabled = false; }), id);
  EXPECT_NE(edited([](doc::Layer& l) { l.fill_opacity = 0.5f; }), id);
  EXPECT_NE(edited([](doc::Layer& l) { l.mask = doc::LayerMask::reveal_all(); }), id);
  EXPECT_NE(edited([](doc::Layer& l) { l.advanced.transparency_shapes = false; }), id);
  // The layer's own opacity and blend mode do not shape its effect maps.
  EXPECT_EQ(edited([](doc::Layer& l) { l.opacity = 0.3f; }), id);

  doc::Layer group = doc::Layer::group("g", {base, pixel_layer()});
  std::uint64_t gid = fx_cache::layer_identity(group, nullptr);
  doc::Layer dimmed = group;
  (*dimmed.children_mut())[1].opacity = 0.5f;
  EXPECT_NE(fx_cache::layer_identity(dimmed, nullptr), gid);
}

TEST(EffectRegionBytes, VisibleLayersWithEffectsAndTheirChildren) {
  auto bounds = [](const doc::Layer&) { return Rect{0, 0, 10, 10}; };
  Rect region{0, 0, 100, 100};
  doc::Layer shadowed = pixel_layer();  // margin 2, two planes: 14 x 14 x 2 x 4 bytes
  std::vector<doc::Layer> layers{shadowed};
  EXPECT_EQ(fx_cache::fx_region_bytes(layers, region, bounds), 1568u);
  layers[0].visible = false;
  EXPECT_EQ(fx_cache::fx_region_bytes(layers, region, bounds), 0u);
  layers[0] = doc::Layer::group("g", {shadowed, shadowed});
  EXPECT_EQ(fx_cache::fx_region_bytes(layers, region, bounds), 2 * 1568u);
  EXPECT_FALSE(fx_cache::fx_over_budget(layers, region, bounds));
}

TEST(EffectRegionBytes, OutlinePlanesOnlyForShapesNotDrawnFromTheirOutline) {
  auto bounds = [](const doc::Layer&) { return Rect{0, 0, 10, 10}; };
  Rect region{0, 0, 100, 100};
  doc::Layer shape("s", doc::LayerContent{ostrel::doc::vector::ShapeLayer{}});
  de::StrokeFx outside;
  outside.position = de::StrokePosition::Outside;
  outside.size = 2;
  shape.effects.items = {de::make_effect<de::EffectKind::Stroke>(outside)};
  std::vector<doc::Layer> layers{shape};
  // Margin 4: 18 x 18 pixels of 4 bytes; shape, inside and fast outside planes, and the outline's
  // own outside plane unless the shape comes from the outline.
  EXPECT_EQ(fx_cache::fx_region_bytes(layers, region, bounds), 324u * 4 * 4);
  auto from_outline = [](const doc::Layer&) { return true; };
  auto from_pixels = [](const doc::Layer&) { return false; };
  EXPECT_EQ(fx_cache::fx_region_bytes(layers, region, bounds, from_outline), 324u * 4 * 3);
  EXPECT_EQ(fx_cache::fx_region_bytes(layers, region, bounds, from_pixels), 324u * 4 * 4);
}

}  // namespace
