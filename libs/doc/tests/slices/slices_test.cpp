// Slices: automatic partition, visible pieces, resolution and naming, codes and JSON forms.
#include <gtest/gtest.h>

#include "base/json/writer.hpp"
#include "doc/slices/slices.hpp"

namespace json = ostrel::base::json;
using namespace ostrel::doc::slices;
using ostrel::geom::Rect;
using Rects = std::vector<Rect>;

namespace {

Slice stored(std::uint32_t id, std::string name, Rect rect) {
  Slice s;
  s.id = id;
  s.name = std::move(name);
  s.rect = rect;
  return s;
}

TEST(AutoSlices, Partition) {
  struct Case {
    Rect bounds;
    Rects occupied;
    Rects expected;
  };
  const Case cases[] = {
      {{0, 0, 100, 100}, {}, {{0, 0, 100, 100}}},
      {{0, 0, 0, 100}, {}, {}},
      {{0, 0, 100, 100},
       {{25, 25, 75, 75}},
       {{0, 0, 100, 25}, {0, 25, 25, 75}, {75, 25, 100, 75}, {0, 75, 100, 100}}},
      // The right-hand run of the band 20..40 grows down through the band 40..60.
      {{0, 0, 100, 100},
       {{0, 0, 20, 40}, {50, 20, 70, 60}},
       {{20, 0, 100, 20}, {20, 20, 50, 40}, {70, 20, 100, 60}, {0, 40, 50, 60}, {0, 60, 100, 100}}},
      {{0, 0, 100, 100}, {{200, 200, 300, 300}}, {{0, 0, 100, 100}}},
      {{0, 0, 100, 100}, {{-10, -10, 200, 200}}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(auto_slices(c.bounds, c.occupied), c.expected) << c.bounds;
  }
}

TEST(Slices, VisibleKeepsWhatLaterSlicesLeave) {
  std::vector<Slice> list = {stored(1, "a", {0, 0, 100, 20}), stored(2, "b", {40, 0, 60, 20}),
                             stored(3, "c", {200, 0, 300, 20})};
  auto pieces = visible(list, {0, 0, 100, 100});
  std::vector<std::pair<std::size_t, Rect>> expected = {
      {0, {0, 0, 40, 20}}, {0, {60, 0, 100, 20}}, {1, {40, 0, 60, 20}}};
  EXPECT_EQ(pieces, expected);
}

TEST(Slices, ResolveNamesAndNumbers) {
  std::vector<Slice> list = {stored(7, "nav", {0, 0, 100, 20}), stored(8, "", {40, 0, 60, 20})};
  list[1].origin = SliceOrigin::Layer;
  list[1].kind = SliceKind::Table;
  auto resolved = resolve("site.psd", {0, 0, 100, 100}, list);
  ASSERT_EQ(resolved.size(), 4u);
  const ResolvedSlice expected[] = {
      {"nav", 7, 1, {0, 0, 40, 20}, SliceOrigin::User, SliceKind::Image},
      {"site_02", 8, 2, {40, 0, 60, 20}, SliceOrigin::Layer, SliceKind::Table},
      {"nav-03", 7, 3, {60, 0, 100, 20}, SliceOrigin::User, SliceKind::Image},
      {"site_04", std::nullopt, 4, {0, 20, 100, 100}, SliceOrigin::Auto, SliceKind::Image},
  };
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(resolved[i], expected[i]) << i;
  }
}

TEST(Slices, ResolveSingleEntries) {
  auto none = resolve("photo.png", {0, 0, 10, 10}, {});
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0].name, "photo");
  EXPECT_EQ(none[0].origin, SliceOrigin::Auto);

  auto whole = resolve("photo.png", {0, 0, 10, 10}, {stored(4, "", {-5, -5, 50, 50})});
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_EQ(whole[0].name, "photo");
  EXPECT_EQ(whole[0].id, 4u);
  EXPECT_EQ(whole[0].rect, (Rect{0, 0, 10, 10}));

  EXPECT_TRUE(resolve("x", {0, 0, 0, 0}, {}).empty());
}

TEST(Slices, BaseName) {
  struct Case {
    const char* name;
    const char* base;
  };
  const Case cases[] = {
      {"", "Untitled"},
      {".psd", "Untitled"},
      {"a+b.psd", "a_b"},
      {"x-y", "x-y"},
      {"Bild ä 2.tif", "Bild_ä_2"},
      {"photo.final.png", "photo_final"},
      {"My Photo.png", "My_Photo"},
      {"写真.jpg", "写真"},
      {"\xff"
       "a.png",
       "_a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(base_name(c.name), c.base) << c.name;
  }
}

TEST(Slices, NextIdAndLookup) {
  Slices s;
  EXPECT_EQ(s.next_id(), 1u);
  s.list = {stored(3, "", {}), stored(9, "", {}), stored(3, "second", {})};
  EXPECT_EQ(s.next_id(), 10u);
  ASSERT_NE(s.get_mut(3), nullptr);
  EXPECT_EQ(s.get_mut(3)->name, "");
  EXPECT_EQ(s.get_mut(5), nullptr);
  s.list.push_back(stored(0xFFFFFFFF, "", {}));
  EXPECT_EQ(s.next_id(), std::nullopt);
  s.list.clear();
  s.group_name = "g";
  EXPECT_TRUE(s.is_empty());
}

TEST(Slices, KindsAndOrigins) {
  EXPECT_EQ(slice_kind_from_id("img"), SliceKind::Image);
  EXPECT_EQ(slice_kind_from_id("no-image"), SliceKind::NoImage);
  EXPECT_EQ(slice_kind_from_id("none"), SliceKind::NoImage);
  EXPECT_EQ(slice_kind_from_id("Image"), std::nullopt);
  EXPECT_EQ(slice_kind_from_code(0), SliceKind::NoImage);
  EXPECT_EQ(slice_kind_from_code(2), SliceKind::Table);
  EXPECT_EQ(slice_kind_from_code(7), SliceKind::Image);
  EXPECT_EQ(code(SliceKind::Image), 1u);
  EXPECT_EQ(code(SliceKind::NoImage), 0u);
  EXPECT_EQ(code(SliceOrigin::User), 2u);
  EXPECT_EQ(id(SliceKind::NoImage), "noImage");
  EXPECT_EQ(id(SliceOrigin::Layer), "layer");
}

TEST(Slices, JsonForms) {
  EXPECT_EQ(json::from_text<Slice>("{}").value(), Slice{});
  EXPECT_EQ(
      json::to_text(Slice{}).value(),
      R"({"id":0,"groupId":0,"origin":"user","layer":null,"name":"","rect":{"x0":0,"y0":0,"x1":0,"y1":0},)"
      R"("kind":"image","url":"","target":"","message":"","alt":"","cellTextIsHtml":false,"cellText":"",)"
      R"("horizontalAlign":0,"verticalAlign":0,"background":null,"outsets":[0,0,0,0]})");
  Slices s;
  s.group_name = "web";
  Slice full = stored(2, "hero", {1, 2, 3, 4});
  full.layer = ostrel::doc::LayerId{17};
  full.background = std::array<std::uint8_t, 4>{255, 1, 2, 3};
  full.kind = SliceKind::NoImage;
  s.list = {full};
  auto text = json::to_text(s).value();
  EXPECT_EQ(json::from_text<Slices>(text).value(), s);

  struct Bad {
    const char* text;
    const char* message;
  };
  const Bad cases[] = {
      {R"({"kind":"noimage"})",
       "unknown variant `noimage`, expected one of `image`, `noImage`, `table`"},
      {R"({"id":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"outsets":[1,2,3]})", "invalid length 3, expected an array of length 4"},
      {"5", "invalid type: integer `5`, expected struct Slice"},
  };
  for (const Bad& bad : cases) {
    auto result = json::from_text<Slice>(bad.text);
    ASSERT_FALSE(result.has_value()) << bad.text;
    EXPECT_EQ(result.error().message, bad.message) << bad.text;
  }
  EXPECT_EQ(json::from_text<Slices>("[]").value(), Slices{});
  EXPECT_EQ(json::from_text<Slices>("null").error().message,
            "invalid type: null, expected struct Slices");
}

}  // namespace
