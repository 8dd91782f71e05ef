// Layer comps and artboards: comp ids, positions, capture, missing layers, artboard lookups,
// backgrounds and the artboard's JSON form.
#include <gtest/gtest.h>

#include "base/json/writer.hpp"
#include "doc/comps/comps.hpp"

namespace json = ostrel::base::json;
using namespace ostrel::doc;
using namespace ostrel::doc::comps;
using ostrel::color::Color;
using ostrel::color::ColorMode;
using ostrel::color::SampleType;
using ostrel::geom::Rect;

namespace {

Document document() { return Document("c", 100, 100, ColorMode::Rgb, SampleType::U8); }

Layer pixel(std::string name, const Document& doc) {
  return Layer::raster(std::move(name), doc.pixel_format());
}

TEST(Comps, NextCompId) {
  struct Case {
    std::vector<std::uint32_t> ids;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {{}, 1}, {{1, 2, 5}, 6}, {{4294967295u, 1}, 2}, {{0}, 1}, {{4294967295u}, 1},
  };
  for (const Case& c : cases) {
    Document doc = document();
    for (auto id : c.ids) {
      LayerComp comp;
      comp.id = id;
      doc.layer_comps.push_back(comp);
    }
    EXPECT_EQ(next_comp_id(doc), c.expected);
  }
}

TEST(Comps, PositionBounds) {
  Document doc = document();
  Layer blank = pixel("blank", doc);
  EXPECT_TRUE(position_bounds(blank).is_empty());
  EXPECT_EQ(layer_position(blank), std::nullopt);

  Layer painted = pixel("painted", doc);
  const float red[] = {1, 0, 0, 1};
  ASSERT_TRUE(painted.surface_mut()->fill_rect({5, 6, 9, 8}, red).has_value());
  EXPECT_EQ(position_bounds(painted), (Rect{5, 6, 9, 8}));
  EXPECT_EQ(layer_position(painted), (std::array<std::int32_t, 2>{5, 6}));

  Layer group = Layer::group("g", {});
  EXPECT_TRUE(position_bounds(group).is_empty());
  std::get<Group>(group.content.value).artboard = Artboard{{10, 20, 30, 40}, White{}, ""};
  std::get<Group>(group.content.value).children.push_back(std::move(painted));
  EXPECT_EQ(position_bounds(group), (Rect{10, 20, 30, 40}));
}

TEST(Comps, CaptureAndMissingLayers) {
  Document doc = document();
  Layer a = pixel("a", doc);
  a.visible = false;
  a.opacity = 0.5f;
  std::vector<Layer> inner;
  inner.push_back(pixel("b", doc));
  std::vector<Layer> outer;
  outer.push_back(Layer::group("inner", std::move(inner)));
  outer.push_back(pixel("c", doc));
  doc.layers.push_back(std::move(a));
  doc.layers.push_back(Layer::group("outer", std::move(outer)));

  LayerComp comp;
  comp.states = capture_states(doc);
  auto walk = doc.walk();
  ASSERT_EQ(comp.states.size(), walk.size());
  for (std::size_t i = 0; i < walk.size(); ++i) {
    EXPECT_EQ(comp.states[i].layer, walk[i].layer->id);
  }
  EXPECT_FALSE(comp.states[0].visible);
  EXPECT_EQ(comp.states[0].appearance->opacity, 0.5f);
  EXPECT_EQ(comp.states[1].appearance->blend, ostrel::color::blend::BlendMode::PassThrough);
  EXPECT_EQ(comp.state(walk[3].layer->id), &comp.states[3]);
  EXPECT_EQ(comp.state(LayerId{0}), nullptr);
  EXPECT_TRUE(comp.missing_layers(doc).empty());

  std::vector<LayerId> expected = {walk[1].layer->id, walk[2].layer->id, walk[3].layer->id,
                                   walk[4].layer->id};
  doc.remove(doc.layers[1].id);
  EXPECT_EQ(comp.missing_layers(doc), expected);
  comp.states.push_back(comp.states[4]);
  EXPECT_EQ(comp.missing_layers(doc).size(), 5u);
}

TEST(Comps, CapturedInfo) {
  LayerComp comp;
  comp.set_captured_info(5);
  EXPECT_TRUE(comp.apply_visibility);
  EXPECT_FALSE(comp.apply_position);
  EXPECT_TRUE(comp.apply_appearance);
  EXPECT_EQ(comp.captured_info(), 5);
  comp.set_captured_info(0xFA);
  EXPECT_EQ(comp.captured_info(), 2);
}

TEST(Comps, CompLookup) {
  Document doc = document();
  LayerComp first;
  first.id = 3;
  first.name = "first";
  LayerComp second = first;
  second.name = "second";
  doc.layer_comps = {first, second};
  EXPECT_EQ(comp(doc, 3)->name, "first");
  EXPECT_EQ(comp(doc, 4), nullptr);
}

TEST(Artboards, Lookups) {
  Document doc = document();
  std::vector<Layer> deep;
  deep.push_back(pixel("leaf", doc));
  LayerId leaf = deep[0].id;
  std::vector<Layer> children;
  children.push_back(Layer::group("inner", std::move(deep)));
  Layer board = Layer::group("Artboard 1", std::move(children));
  std::get<Group>(board.content.value).artboard = Artboard{{0, 0, 50, 50}, Black{}, "Web"};
  LayerId board_id = board.id;
  Layer plain = pixel("plain", doc);
  LayerId plain_id = plain.id;
  doc.layers.push_back(std::move(plain));
  doc.layers.push_back(std::move(board));

  EXPECT_TRUE(has_artboards(doc));
  auto all = artboards(doc);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].layer, board_id);
  EXPECT_EQ(all[0].name, "Artboard 1");
  EXPECT_EQ(all[0].artboard.preset, "Web");
  EXPECT_EQ(artboard_of(doc, leaf), board_id);
  EXPECT_EQ(artboard_of(doc, board_id), board_id);
  EXPECT_EQ(artboard_of(doc, plain_id), std::nullopt);
  EXPECT_EQ(artboard_of(doc, LayerId{0}), std::nullopt);
  EXPECT_FALSE(has_artboards(document()));
}

TEST(Artboards, Backgrounds) {
  EXPECT_EQ(name(ArtboardBackground(Transparent{})), "transparent");
  EXPECT_EQ(psd_type(ArtboardBackground(Black{})), 2u);
  EXPECT_EQ(psd_type(ArtboardBackground(Color::rgb(0, 0, 0))), 4u);
  EXPECT_EQ(rgba(White{}), (std::array<float, 4>{1, 1, 1, 1}));
  EXPECT_EQ(rgba(Black{}), (std::array<float, 4>{0, 0, 0, 1}));
  EXPECT_EQ(rgba(Transparent{}), std::nullopt);
  EXPECT_EQ(rgba(Color::rgba(0.25f, 0.5f, 1.0f, 0.0f)), std::nullopt);
  EXPECT_EQ(rgba(Color::rgba(0.25f, 0.5f, 1.0f, 0.5f)),
            (std::array<float, 4>{0.25f, 0.5f, 1.0f, 0.5f}));
}

TEST(Artboards, JsonForm) {
  Artboard board{{1, 2, 3, 4}, Color::rgb(1, 0, 0), "Phone"};
  auto text = json::to_text(board).value();
  EXPECT_EQ(
      text,
      R"({"rect":{"x0":1,"y0":2,"x1":3,"y1":4},"background":{"custom":{"mode":"Rgb","c":[1.0,0.0,0.0,0.0],"alpha":1.0}},"preset":"Phone"})");
  EXPECT_EQ(json::from_text<Artboard>(text).value(), board);
  EXPECT_EQ(json::from_text<Artboard>(R"({"rect":[0,0,1,1],"background":"white"})").value(),
            (Artboard{{0, 0, 1, 1}, White{}, ""}));
  EXPECT_EQ(json::from_text<Artboard>(R"({"rect":[0,0,1,1]})").error().message,
            "missing field `background`");
  EXPECT_EQ(json::from_text<Artboard>(R"({"rect":[0,0,1,1],"background":"grey"})").error().message,
            "unknown variant `grey`, expected one of `white`, `black`, `transparent`, `custom`");
  EXPECT_EQ(json::from_text<Artboard>("1").error().message,
            "invalid type: integer `1`, expected struct Artboard");
  EXPECT_EQ(json::from_text<std::optional<Artboard>>("null").value(), std::nullopt);
}

}  // namespace
