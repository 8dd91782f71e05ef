// The layer record: constructors and defaults, content kinds, copying with shared tiles,
// duplication with fresh ids, equality, and mask reads.
#include <gtest/gtest.h>

#include "doc/layer.hpp"

using namespace ostrel::doc;
using ostrel::color::ColorMode;
using ostrel::color::PixelFormat;
using ostrel::color::SampleType;
using ostrel::color::blend::BlendMode;
using ostrel::geom::Rect;
using ostrel::raster::Surface;

namespace {

const PixelFormat RGBA8{ColorMode::Rgb, SampleType::U8, true};
const PixelFormat GRAY8{ColorMode::Grayscale, SampleType::U8, false};

Surface painted() {
  Surface s(RGBA8);
  const float red[] = {1.0f, 0.0f, 0.0f, 1.0f};
  EXPECT_TRUE(s.fill_rect({0, 0, 300, 10}, red).has_value());
  return s;
}

TEST(Layer, NewLayerDefaults) {
  Layer l("Layer 1", LayerContent{Surface(RGBA8)});
  EXPECT_EQ(l.name, "Layer 1");
  EXPECT_TRUE(l.visible);
  EXPECT_EQ(l.blend, BlendMode::Normal);
  EXPECT_EQ(l.opacity, 1.0f);
  EXPECT_EQ(l.fill_opacity, 1.0f);
  EXPECT_FALSE(l.clipped);
  EXPECT_FALSE(l.locks.any());
  EXPECT_EQ(l.label, LabelColor::None);
  EXPECT_FALSE(l.mask.has_value());
  EXPECT_FALSE(l.vector_mask.has_value());
  EXPECT_TRUE(l.effects.enabled);
  EXPECT_TRUE(l.effects.items.empty());
  EXPECT_FALSE(l.effects.psd_raw || l.effects.reference);
  EXPECT_TRUE(l.psd_blocks.empty());
  EXPECT_FALSE(l.psd_id || l.link_group || l.video || l.xmp);
  EXPECT_EQ(l.excluded_channels, 0u);
  EXPECT_TRUE(l.blend_if.ranges.empty());
  EXPECT_EQ(l.advanced, ostrel::doc::advanced::AdvancedBlending{});

  Layer next("Layer 2", LayerContent{Surface(RGBA8)});
  EXPECT_GT(next.id.value, l.id.value);
}

TEST(Layer, GroupAndRasterConstructors) {
  Layer a = Layer::raster("a", RGBA8);
  Layer b = Layer::raster("b", GRAY8);
  LayerId ida = a.id;
  std::vector<Layer> children;
  children.push_back(std::move(a));
  children.push_back(std::move(b));
  Layer g = Layer::group("g", std::move(children));
  EXPECT_EQ(g.blend, BlendMode::PassThrough);
  ASSERT_TRUE(g.is_group());
  const auto& group = std::get<Group>(g.content.value);
  EXPECT_TRUE(group.expanded);
  EXPECT_FALSE(group.artboard.has_value());
  ASSERT_EQ(group.children.size(), 2u);
  EXPECT_EQ(group.children[0].id, ida);
  EXPECT_EQ(group.children[1].name, "b");
  EXPECT_TRUE(Layer::group("empty", {}).children()->empty());

  const Surface* s = group.children[1].surface();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->format(), GRAY8);
  EXPECT_EQ(s->tile_count(), 0u);
  EXPECT_EQ(s->default_bytes().size(), 1u);
  EXPECT_EQ(s->default_bytes()[0], 0);
}

TEST(Layer, ContentKinds) {
  Layer pixels = Layer::raster("p", RGBA8);
  EXPECT_EQ(pixels.content.kind_name(), "Pixel");
  EXPECT_EQ(pixels.content.article(), "a");
  Layer group = Layer::group("g", {});
  EXPECT_EQ(group.content.kind_name(), "Group");
  Layer adjustment("a", LayerContent{ostrel::doc::adjust::Adjustment{}});
  EXPECT_EQ(adjustment.content.kind_name(), "Adjustment");
  EXPECT_EQ(adjustment.content.article(), "an");
  EXPECT_EQ(adjustment.surface(), nullptr);
  Layer type("t", LayerContent{TextLayer{}});
  EXPECT_EQ(type.content.kind_name(), "Type");
  EXPECT_EQ(type.content.article(), "a");
  EXPECT_EQ(type.surface(), nullptr);
  std::get<TextLayer>(type.content.value).cache = painted();
  EXPECT_NE(type.surface(), nullptr);
  EXPECT_EQ(type.surface_mut(), nullptr);
  Layer smart("s", LayerContent{SmartObject(LinkedSource{"a.psb"}, {}, std::nullopt)});
  EXPECT_EQ(smart.content.kind_name(), "Smart Object");
  EXPECT_EQ(smart.content.article(), "a");
  EXPECT_EQ(smart.surface(), nullptr);
  EXPECT_EQ(smart.surface_mut(), nullptr);
  std::get<SmartObject>(smart.content.value).cache = painted();
  EXPECT_NE(smart.surface(), nullptr);
  EXPECT_EQ(smart.surface_mut(), nullptr);
  EXPECT_EQ(group.surface(), nullptr);
}

TEST(Layer, CopySharesTilesAndStaysIndependent) {
  Layer original("p", LayerContent{painted()});
  original.xmp = SharedText("<x/>");
  Layer copy = original;
  EXPECT_EQ(copy, original);
  EXPECT_EQ(copy.id, original.id);
  const auto* a = original.surface()->tile({0, 0});
  const auto* b = copy.surface()->tile({0, 0});
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(same_tile(*a, *b));
  EXPECT_TRUE(copy.xmp->same_buffer(*original.xmp));

  const float blue[] = {0.0f, 0.0f, 1.0f, 1.0f};
  ASSERT_TRUE(copy.surface_mut()->fill_rect({0, 0, 1, 1}, blue).has_value());
  EXPECT_NE(copy, original);
  EXPECT_EQ(original.surface()->pixel(0, 0), (std::vector<float>{1.0f, 0.0f, 0.0f, 1.0f}));
}

// Text contents compare every field, the rendering included.
TEST(Layer, TextContentEquality) {
  Layer a("t", LayerContent{TextLayer{}});
  std::get<TextLayer>(a.content.value).text = "Hello";
  Layer b = a;
  EXPECT_EQ(a, b);
  std::get<TextLayer>(b.content.value).text = "Hullo";
  EXPECT_NE(a, b);
  b = a;
  std::get<TextLayer>(b.content.value).cache = painted();
  EXPECT_NE(a, b);
  b = a;
  std::get<TextLayer>(b.content.value).antialias = ostrel::doc::text::AntiAlias::Sharp;
  EXPECT_NE(a, b);
}

TEST(Layer, EqualBuffersCompareEqual) {
  Layer a = Layer::raster("p", RGBA8);
  Layer b = a;
  a.xmp = SharedText("<packet/>");
  b.xmp = SharedText("<packet/>");
  EXPECT_FALSE(a.xmp->same_buffer(*b.xmp));
  EXPECT_EQ(a, b);
  b.xmp = SharedText("<other/>");
  EXPECT_NE(a, b);
  b.xmp.reset();
  EXPECT_NE(a, b);
}

TEST(Layer, DuplicateGivesFreshIds) {
  std::vector<Layer> children;
  for (const char* name : {"x", "y", "z"}) {
    Layer child = Layer::raster(name, RGBA8);
    child.psd_id = 7;
    child.locks.pixels = true;
    children.push_back(std::move(child));
  }
  children[2].mask = LayerMask::hide_all();
  Layer group = Layer::group("g", std::move(children));
  group.psd_id = 3;
  group.link_group = 9;

  Layer copy = group.duplicate();
  std::vector<LayerId> ids = {group.id};
  for (const auto& child : *group.children()) {
    ids.push_back(child.id);
  }
  std::vector<LayerId> fresh = {copy.id};
  for (const auto& child : *copy.children()) {
    fresh.push_back(child.id);
    EXPECT_FALSE(child.psd_id.has_value());
    EXPECT_TRUE(child.locks.pixels);
  }
  ASSERT_EQ(fresh.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    for (std::size_t j = 0; j < 4; ++j) {
      EXPECT_NE(fresh[i], ids[j]);
      if (i != j) {
        EXPECT_NE(fresh[i], fresh[j]);
      }
    }
  }
  EXPECT_GT(fresh[1].value, fresh[0].value);  // a parent before its children
  EXPECT_FALSE(copy.psd_id.has_value());
  EXPECT_EQ(copy.link_group, 9u);
  EXPECT_EQ((*copy.children())[2].name, "z");
  EXPECT_EQ((*copy.children())[2].mask, LayerMask::hide_all());

  Layer smart("s", LayerContent{SmartObject(EmbeddedSource{"a.png", SharedBytes({1, 2, 3})}, {},
                                            std::nullopt)});
  Layer smart_copy = smart.duplicate();
  EXPECT_EQ(std::get<SmartObject>(smart_copy.content.value).contents_id,
            std::get<SmartObject>(smart.content.value).contents_id);
}

TEST(LayerMask, Values) {
  LayerMask hidden = LayerMask::hide_all();
  hidden.density = 0.5f;
  EXPECT_EQ(hidden.value(10, -300), 0.5f);
  EXPECT_EQ(LayerMask::reveal_all().value(5, 5), 1.0f);
  LayerMask off = LayerMask::hide_all();
  off.enabled = false;
  EXPECT_EQ(off.value(0, 0), 1.0f);

  std::vector<float> out = {9.0f};
  off.values_into({0, 0, 3, 2}, out);
  EXPECT_EQ(out, std::vector<float>(6, 1.0f));
  off.values_into({0, 0, 0, 5}, out);
  EXPECT_TRUE(out.empty());

  LayerMask painted_mask = LayerMask::reveal_all();
  const float black[] = {0.0f};
  ASSERT_TRUE(painted_mask.surface.fill_rect({1, 0, 2, 1}, black).has_value());
  painted_mask.density = 0.25f;
  painted_mask.values_into({0, 0, 3, 1}, out);
  EXPECT_EQ(out, (std::vector<float>{1.0f, 0.75f, 1.0f}));
  EXPECT_EQ(painted_mask.value(1, 0), 0.75f);
}

// A mask on a surface with alpha keeps only the first channel of each pixel.
TEST(LayerMask, ValuesOfMultiChannelSurfaces) {
  LayerMask mask;
  mask.surface = Surface(PixelFormat{ColorMode::Grayscale, SampleType::U16, true});
  const float grey[] = {0.2f, 1.0f};
  ASSERT_TRUE(mask.surface.fill_rect({0, 0, 2, 1}, grey).has_value());
  std::vector<float> out;
  mask.values_into({0, 0, 2, 2}, out);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_NEAR(out[0], 0.2f, 1e-4f);
  EXPECT_EQ(out[2], 0.0f);
}

}  // namespace
