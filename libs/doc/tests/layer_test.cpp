// The layer record: constructors and defaults, content kinds, copying with shared tiles,
// duplication with fresh ids, equality, and mask reads.
#include <gtest/gtest.h>

#include <functional>
#include <string_view>
#include <tuple>
#include <vector>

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

// Each kind with its display name and article, and whether it has a raster to hand out: pixels
// always, type, shape and smart objects only once rendered, the rest never.
TEST(Layer, ContentKinds) {
  using ostrel::color::Color;
  struct Case {
    LayerContent content;
    std::string_view name;
    std::string_view article;
    bool cached;  // the kind keeps a rendered copy in `cache`
  };
  std::vector<Case> cases;
  cases.push_back({LayerContent{Surface(RGBA8)}, "Pixel", "a", false});
  cases.push_back({LayerContent{Group()}, "Group", "a", false});
  cases.push_back({LayerContent{ostrel::doc::adjust::Adjustment{}}, "Adjustment", "an", false});
  cases.push_back({LayerContent{Fill{Color::rgb(1, 0, 0)}}, "Fill", "a", false});
  cases.push_back({LayerContent{TextLayer{}}, "Type", "a", true});
  cases.push_back({LayerContent{vector::ShapeLayer{}}, "Shape", "a", true});
  cases.push_back({LayerContent{SmartObject(LinkedSource{"a.psb"}, {}, std::nullopt)},
                   "Smart Object", "a", true});
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Layer layer("l", std::move(c.content));
    EXPECT_EQ(layer.content.kind_name(), c.name);
    EXPECT_EQ(layer.content.article(), c.article);
    const bool pixel = layer.content.kind() == ContentKind::Pixel;
    EXPECT_EQ(layer.surface() != nullptr, pixel);
    EXPECT_EQ(layer.surface_mut() != nullptr, pixel);
    EXPECT_EQ(layer.is_group(), layer.content.kind() == ContentKind::Group);
    // A fill cache is not the layer's raster.
    layer.fill_cache = FillCache{Fill{Color::rgb(1, 0, 0)}, painted()};
    EXPECT_EQ(layer.surface() != nullptr, pixel);
    std::visit(
        [&](auto& payload) {
          if constexpr (requires { payload.cache; }) {
            payload.cache = painted();
          }
        },
        layer.content.value);
    EXPECT_EQ(layer.surface() != nullptr, pixel || c.cached);
    EXPECT_EQ(layer.surface_mut() != nullptr, pixel);
  }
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

// Layer equality is written out field by field: a change to any one field, inside the content
// included, makes two layers unequal, and a copy with the same change is equal again.
TEST(Layer, EveryFieldTakesPartInEquality) {
  using ostrel::color::Color;
  using Edit = std::function<void(Layer&)>;
  const Color red = Color::rgb(1, 0, 0);
  const std::vector<std::pair<const char*, Edit>> edits = {
      {"id", [](Layer& l) { l.id = LayerId::fresh(); }},
      {"name", [](Layer& l) { l.name = "other"; }},
      {"visible", [](Layer& l) { l.visible = false; }},
      {"locks", [](Layer& l) { l.locks.artboard = true; }},
      {"blend", [](Layer& l) { l.blend = BlendMode::Multiply; }},
      {"opacity", [](Layer& l) { l.opacity = 0.5f; }},
      {"fill_opacity", [](Layer& l) { l.fill_opacity = 0.5f; }},
      {"clipped", [](Layer& l) { l.clipped = true; }},
      {"mask", [](Layer& l) { l.mask = LayerMask::hide_all(); }},
      {"vector_mask", [](Layer& l) { l.vector_mask = vector::VectorMask{}; }},
      {"effects", [](Layer& l) { l.effects.enabled = false; }},
      {"label", [](Layer& l) { l.label = LabelColor::Red; }},
      {"content", [](Layer& l) { l.content = LayerContent{Fill{Color::rgb(0, 0, 1)}}; }},
      {"psd_blocks",
       [](Layer& l) {
         l.psd_blocks.push_back({{'l', 'u', 'n', 'i'}, {}});
       }},
      {"psd_id", [](Layer& l) { l.psd_id = 4; }},
      {"fill_cache", [](Layer& l) { l.fill_cache.reset(); }},
      {"fill_cache.fill", [](Layer& l) { l.fill_cache->fill = Fill{Color::rgb(0, 0, 1)}; }},
      {"fill_cache.surface",
       [](Layer& l) {
         const float px[] = {1, 0, 0, 1};
         ASSERT_TRUE(l.fill_cache->surface.fill_rect({0, 0, 1, 1}, px).has_value());
       }},
      {"link_group", [](Layer& l) { l.link_group = 2; }},
      {"excluded_channels", [](Layer& l) { l.excluded_channels = 1; }},
      {"blend_if", [](Layer& l) { l.blend_if.ranges.push_back({}); }},
      {"advanced", [](Layer& l) { l.advanced.blend_interior = true; }},
      {"video", [](Layer& l) { l.video = video::VideoData({}, 24.0f); }},
      {"xmp", [](Layer& l) { l.xmp = SharedText("<x/>"); }},
  };
  Layer base("f", LayerContent{Fill{red}});
  base.fill_cache = FillCache{Fill{red}, Surface(RGBA8)};
  for (const auto& [field, edit] : edits) {
    SCOPED_TRACE(field);
    Layer changed = base;
    edit(changed);
    EXPECT_NE(changed, base);
    EXPECT_EQ(Layer(changed), changed);
  }
}

// Changes deep inside a content: a text record, a shape, a group's frame stroke.
TEST(Layer, ContentEquality) {
  Layer text("t", LayerContent{TextLayer{}});
  std::get<TextLayer>(text.content.value).text = "Hello";
  Layer shape("s", LayerContent{vector::ShapeLayer{}});
  Layer group = Layer::group("g", {});
  using Edit = std::function<void(Layer&)>;
  const std::vector<std::tuple<const char*, const Layer*, Edit>> cases = {
      {"text", &text, [](Layer& l) { std::get<TextLayer>(l.content.value).text = "Hullo"; }},
      {"text cache", &text,
       [](Layer& l) { std::get<TextLayer>(l.content.value).cache = painted(); }},
      {"antialias", &text,
       [](Layer& l) {
         std::get<TextLayer>(l.content.value).antialias = ostrel::doc::text::AntiAlias::Sharp;
       }},
      {"shape stroke", &shape,
       [](Layer& l) {
         std::get<vector::ShapeLayer>(l.content.value).stroke = vector::ShapeStroke{};
       }},
      {"shape cache", &shape,
       [](Layer& l) { std::get<vector::ShapeLayer>(l.content.value).cache = painted(); }},
      {"frame stroke", &group,
       [](Layer& l) { std::get<Group>(l.content.value).frame_stroke = vector::ShapeStroke{}; }},
      {"expanded", &group, [](Layer& l) { std::get<Group>(l.content.value).expanded = false; }},
  };
  for (const auto& [what, layer, edit] : cases) {
    SCOPED_TRACE(what);
    Layer changed = *layer;
    EXPECT_EQ(changed, *layer);
    edit(changed);
    EXPECT_NE(changed, *layer);
  }
}

// A copied frame group keeps its stroke; copies of shape and fill caches share their tiles.
TEST(Layer, CopiesOfCachesShareTiles) {
  Layer frame = Layer::group("frame", {});
  vector::ShapeStroke stroke;
  stroke.width = 7.0f;
  std::get<Group>(frame.content.value).frame_stroke = stroke;
  Layer frame_copy = frame.duplicate();
  ASSERT_TRUE(std::get<Group>(frame_copy.content.value).frame_stroke.has_value());
  EXPECT_EQ(std::get<Group>(frame_copy.content.value).frame_stroke->width, 7.0f);

  vector::ShapeLayer shape;
  shape.cache = painted();
  shape.psd_raw = SharedBytes({1, 2});
  Layer layer("s", LayerContent{std::move(shape)});
  layer.fill_cache = FillCache{Fill{ostrel::color::Color::rgb(0, 1, 0)}, painted()};
  Layer copy = layer;
  const auto& a = std::get<vector::ShapeLayer>(layer.content.value);
  const auto& b = std::get<vector::ShapeLayer>(copy.content.value);
  EXPECT_TRUE(same_tile(*a.cache->tile({0, 0}), *b.cache->tile({0, 0})));
  EXPECT_TRUE(a.psd_raw->same_buffer(*b.psd_raw));
  EXPECT_TRUE(
      same_tile(*layer.fill_cache->surface.tile({0, 0}), *copy.fill_cache->surface.tile({0, 0})));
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
