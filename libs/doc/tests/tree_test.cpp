// The layer tree: walk order, searches, edits, locks and visibility down the hierarchy, the
// background layer, names and link groups, storage formats.
#include <gtest/gtest.h>

#include <limits>

#include "doc/document.hpp"

using namespace ostrel::doc;
using ostrel::color::ColorMode;
using ostrel::color::PixelFormat;
using ostrel::color::SampleType;

namespace {

const PixelFormat RGBA8{ColorMode::Rgb, SampleType::U8, true};

Layer pixel(std::string name) { return Layer::raster(std::move(name), RGBA8); }

// Root [A, G [B, C], D].
struct Tree {
  Document doc{"tree", 64, 64, ColorMode::Rgb, SampleType::U8};
  LayerId a, g, b, c, d;
  Tree() {
    Layer la = pixel("A");
    Layer lb = pixel("B");
    Layer lc = pixel("C");
    Layer ld = pixel("D");
    a = la.id;
    b = lb.id;
    c = lc.id;
    d = ld.id;
    std::vector<Layer> children;
    children.push_back(std::move(lb));
    children.push_back(std::move(lc));
    Layer lg = Layer::group("G", std::move(children));
    g = lg.id;
    doc.layers.push_back(std::move(la));
    doc.layers.push_back(std::move(lg));
    doc.layers.push_back(std::move(ld));
  }
  std::vector<std::string> names(const std::vector<Layer>& list) const {
    std::vector<std::string> out;
    for (const auto& l : list) {
      out.push_back(l.name);
    }
    return out;
  }
};

TEST(Tree, WalkOrder) {
  Tree t;
  auto entries = t.doc.walk();
  ASSERT_EQ(entries.size(), 5u);
  const char* names[] = {"A", "G", "B", "C", "D"};
  const LayerPath paths[] = {{0}, {1}, {1, 0}, {1, 1}, {2}};
  const std::size_t depths[] = {0, 0, 1, 1, 0};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(entries[i].layer->name, names[i]);
    EXPECT_EQ(entries[i].path, paths[i]) << i;
    EXPECT_EQ(entries[i].depth, depths[i]);
  }
  EXPECT_EQ(t.doc.layer_count(), 5u);
  EXPECT_EQ(t.doc.max_group_depth(), 1u);
  EXPECT_EQ(t.doc.top_layer(), t.d);
}

TEST(Tree, EmptyDocument) {
  Document doc("empty", 0, 0, ColorMode::Rgb, SampleType::U8);
  EXPECT_TRUE(doc.walk().empty());
  EXPECT_EQ(doc.layer_count(), 0u);
  EXPECT_EQ(doc.top_layer(), std::nullopt);
  EXPECT_EQ(doc.background_mut(), nullptr);
  EXPECT_EQ(doc.max_group_depth(), 0u);
  EXPECT_EQ(doc.next_layer_name("Layer"), "Layer 1");
  EXPECT_EQ(doc.unused_link_group(), 1u);
}

TEST(Tree, SearchesAndPaths) {
  Tree t;
  EXPECT_EQ(t.doc.path_of(t.c), (LayerPath{1, 1}));
  ASSERT_NE(t.doc.layer(t.b), nullptr);
  EXPECT_EQ(t.doc.layer(t.b)->name, "B");
  EXPECT_EQ(t.doc.layer_mut(t.b), t.doc.layer_at_mut({1, 0}));
  EXPECT_EQ(t.doc.layer(LayerId{0}), nullptr);
  EXPECT_EQ(t.doc.path_of(LayerId{0}), std::nullopt);

  EXPECT_EQ(t.doc.layer_at({1, 1})->name, "C");
  EXPECT_EQ(t.doc.layer_at({}), nullptr);
  EXPECT_EQ(t.doc.layer_at({3}), nullptr);
  EXPECT_EQ(t.doc.layer_at({1, 2}), nullptr);
  EXPECT_EQ(t.doc.layer_at({0, 0}), nullptr);  // A is not a group
}

TEST(Tree, InsertAbove) {
  Tree t;
  Layer x = pixel("X");
  LayerId xid = x.id;
  EXPECT_EQ(t.doc.insert_above(t.b, std::move(x)), xid);
  EXPECT_EQ(t.names(*t.doc.layer(t.g)->children()), (std::vector<std::string>{"B", "X", "C"}));

  t.doc.insert_above(t.g, pixel("Y"));
  EXPECT_EQ(t.names(t.doc.layers), (std::vector<std::string>{"A", "G", "Y", "D"}));
  t.doc.insert_above(LayerId{0}, pixel("Z"));
  t.doc.insert_above(std::nullopt, pixel("W"));
  EXPECT_EQ(t.names(t.doc.layers), (std::vector<std::string>{"A", "G", "Y", "D", "Z", "W"}));
}

TEST(Tree, Remove) {
  Tree t;
  auto removed = t.doc.remove(t.g);
  ASSERT_TRUE(removed.has_value());
  EXPECT_EQ(removed->children()->size(), 2u);
  EXPECT_EQ(t.names(t.doc.layers), (std::vector<std::string>{"A", "D"}));
  Document before = t.doc;
  EXPECT_EQ(t.doc.remove(t.g), std::nullopt);
  EXPECT_EQ(t.doc, before);
}

TEST(Tree, Shift) {
  Tree t;
  EXPECT_FALSE(t.doc.shift(t.a, -1));
  EXPECT_FALSE(t.doc.shift(t.d, 1));
  EXPECT_FALSE(t.doc.shift(t.b, 2));
  EXPECT_FALSE(t.doc.shift(LayerId{0}, 0));
  EXPECT_TRUE(t.doc.shift(t.a, 0));
  EXPECT_EQ(t.names(t.doc.layers), (std::vector<std::string>{"A", "G", "D"}));
  EXPECT_TRUE(t.doc.shift(t.a, 2));
  EXPECT_EQ(t.names(t.doc.layers), (std::vector<std::string>{"G", "D", "A"}));
  EXPECT_TRUE(t.doc.shift(t.a, -1));
  EXPECT_EQ(t.names(t.doc.layers), (std::vector<std::string>{"G", "A", "D"}));
  EXPECT_TRUE(t.doc.shift(t.c, -1));
  EXPECT_EQ(t.names(*t.doc.layer(t.g)->children()), (std::vector<std::string>{"C", "B"}));
}

TEST(Tree, LocksAndVisibilityDownTheHierarchy) {
  Tree t;
  t.doc.layer_mut(t.g)->locks.all = true;
  t.doc.layer_mut(t.b)->locks.pixels = true;
  Locks child = t.doc.effective_locks(t.b);
  EXPECT_TRUE(child.all && child.pixels);
  Locks group = t.doc.effective_locks(t.g);
  EXPECT_TRUE(group.all);
  EXPECT_FALSE(group.pixels);
  EXPECT_EQ(t.doc.effective_locks(LayerId{0}), Locks{});
  EXPECT_TRUE(t.doc.locks_at({1, 7}).all);  // the part that resolves
  EXPECT_EQ(t.doc.locks_at({}), Locks{});

  t.doc.layer_mut(t.g)->visible = false;
  EXPECT_FALSE(t.doc.shown_at({1, 0}));
  EXPECT_TRUE(t.doc.shown_at({0}));
  EXPECT_TRUE(t.doc.shown_at({}));
  EXPECT_FALSE(t.doc.shown_at({5}));
}

TEST(Tree, Background) {
  Document doc("bg", 4, 4, ColorMode::Rgb, SampleType::U8);
  Layer bottom = pixel("Background");
  bottom.locks.transparency = true;
  bottom.locks.position = true;
  LayerId id = bottom.id;
  doc.layers.push_back(std::move(bottom));
  doc.layers.push_back(pixel("Top"));
  EXPECT_TRUE(doc.is_background(id));
  EXPECT_EQ(doc.background_mut(), &doc.layers[0]);
  EXPECT_FALSE(doc.is_background(doc.layers[1].id));

  doc.layers[0].clipped = true;
  EXPECT_FALSE(doc.is_background(id));
  EXPECT_EQ(doc.background_mut(), nullptr);
}

TEST(Tree, NextLayerName) {
  Document doc("n", 1, 1, ColorMode::Rgb, SampleType::U8);
  doc.layers.push_back(pixel("Layer 1"));
  doc.layers.push_back(pixel("Layer 3"));
  EXPECT_EQ(doc.next_layer_name("Layer"), "Layer 2");
  EXPECT_EQ(doc.next_layer_name("Layer 3"), "Layer 3 1");
  EXPECT_EQ(doc.next_layer_name("layer"), "layer 1");
}

TEST(Tree, CopyName) {
  struct Case {
    std::vector<std::string> present;
    std::string copied;
    std::string expected;
  };
  const Case cases[] = {
      {{"Sky"}, "Sky", "Sky copy"},
      {{"Sky", "Sky copy"}, "Sky", "Sky copy 2"},
      {{"Sky copy 7"}, "Sky copy 7", "Sky copy"},
      {{"Sky copy", "Sky copy 2"}, "Sky copy", "Sky copy 3"},
      {{"Sky copy2"}, "Sky copy2", "Sky copy2 copy"},
      {{"Sky copy 2b"}, "Sky copy 2b", "Sky copy 2b copy"},
      {{"A copy B copy", "A copy B copy"}, "A copy B copy", "A copy B copy 2"},
      {{"Photo copy 12"}, "Photo copy 12", "Photo copy"},
      {{"Photo copy 1 2"}, "Photo copy 1 2", "Photo copy 1 2 copy"},
      {{"x copy "}, "x copy ", "x copy  copy"},
  };
  for (const Case& c : cases) {
    Document doc("n", 1, 1, ColorMode::Rgb, SampleType::U8);
    for (const auto& name : c.present) {
      doc.layers.push_back(pixel(name));
    }
    EXPECT_EQ(doc.copy_name(c.copied), c.expected) << c.copied;
  }
}

TEST(Tree, UnusedLinkGroup) {
  Document doc("n", 1, 1, ColorMode::Rgb, SampleType::U8);
  for (std::uint64_t g : {1u, 2u, 5u}) {
    Layer l = pixel("l");
    l.link_group = g;
    doc.layers.push_back(std::move(l));
  }
  EXPECT_EQ(doc.unused_link_group(), 6u);

  constexpr auto MAX = std::numeric_limits<std::uint64_t>::max();
  doc.layers[2].link_group = MAX;
  EXPECT_EQ(doc.unused_link_group(), 3u);

  Document full("n", 1, 1, ColorMode::Rgb, SampleType::U8);
  for (std::uint64_t g : {MAX, std::uint64_t{1}, std::uint64_t{0}}) {
    Layer l = pixel("l");
    l.link_group = g;
    full.layers.push_back(std::move(l));
  }
  EXPECT_EQ(full.unused_link_group(), 2u);
}

TEST(Tree, StorageFormats) {
  struct Case {
    ColorMode mode;
    ColorMode storage;
  };
  const Case cases[] = {
      {ColorMode::Bitmap, ColorMode::Grayscale}, {ColorMode::Grayscale, ColorMode::Grayscale},
      {ColorMode::Indexed, ColorMode::Rgb},      {ColorMode::Rgb, ColorMode::Rgb},
      {ColorMode::Cmyk, ColorMode::Cmyk},        {ColorMode::Lab, ColorMode::Lab},
      {ColorMode::Multichannel, ColorMode::Rgb}, {ColorMode::Duotone, ColorMode::Grayscale},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Document::pixel_format_for(c.mode, SampleType::U16),
              (PixelFormat{c.storage, SampleType::U16, true}));
  }
  Document huge("h", 0xFFFFFFFFu, 7, ColorMode::Rgb, SampleType::U8);
  EXPECT_EQ(huge.bounds(), (ostrel::geom::Rect{0, 0, 2147483647, 7}));
}

// Walks, searches, copies, comparisons and destruction use no call-stack frame per level, so a
// crafted chain of nested groups far deeper than any reader allows is still handled.
TEST(Tree, DeepNestingIsWalkedAndFreedIteratively) {
  constexpr std::size_t DEPTH = 100000;
  Layer inner = pixel("leaf");
  LayerId leaf = inner.id;
  for (std::size_t i = 0; i < DEPTH; ++i) {
    std::vector<Layer> one;
    one.push_back(std::move(inner));
    inner = Layer::group("g", std::move(one));
  }
  Document doc("deep", 1, 1, ColorMode::Rgb, SampleType::U8);
  doc.layers.push_back(std::move(inner));
  EXPECT_EQ(doc.max_group_depth(), DEPTH);
  EXPECT_EQ(doc.layer_count(), DEPTH + 1);
  EXPECT_EQ(doc.path_of(leaf)->size(), DEPTH + 1);
  EXPECT_TRUE(doc.layer(leaf) != nullptr);

  EXPECT_EQ(check_group_depth(doc).error().message, "layer groups nest deeper than 256 levels");

  Document copy = doc;
  EXPECT_EQ(copy, doc);
  EXPECT_EQ(copy.layer_count(), DEPTH + 1);
  copy.layer_mut(leaf)->name = "changed";
  EXPECT_NE(copy, doc);
  EXPECT_EQ(doc.layer(leaf)->name, "leaf");
  copy = doc;
  EXPECT_EQ(copy, doc);
  doc.layers.clear();
}

// Below a few dozen levels the walk continues on its own stack; paths and depths stay exact.
TEST(Tree, WalkThroughDeepGroups) {
  constexpr std::uint32_t DEPTH = 70;
  std::vector<Layer> leaves;
  leaves.push_back(pixel("first"));
  leaves.push_back(pixel("second"));
  Layer inner = Layer::group("g", std::move(leaves));
  for (std::uint32_t i = 1; i < DEPTH; ++i) {
    std::vector<Layer> two;
    two.push_back(pixel("side"));
    two.push_back(std::move(inner));
    inner = Layer::group("g", std::move(two));
  }
  Document doc("deep", 1, 1, ColorMode::Rgb, SampleType::U8);
  doc.layers.push_back(std::move(inner));
  EXPECT_TRUE(check_group_depth(doc).has_value());
  auto walk = doc.walk();
  ASSERT_EQ(walk.size(), doc.layer_count());
  auto last = walk.back();
  EXPECT_EQ(last.layer->name, "second");
  EXPECT_EQ(last.depth, DEPTH);
  EXPECT_EQ(last.path.size(), DEPTH + 1);
  EXPECT_EQ(last.path.back(), 1u);
  EXPECT_EQ(doc.layer_at(last.path), last.layer);
  EXPECT_EQ(doc.path_of(last.layer->id), last.path);
  for (std::size_t i = 0; i < walk.size(); ++i) {
    EXPECT_EQ(doc.layer_at(walk[i].path), walk[i].layer) << i;
  }
}

}  // namespace
