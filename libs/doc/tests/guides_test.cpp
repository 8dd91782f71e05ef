// Guides: colour upkeep and the JSON form with its refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/json/writer.hpp"
#include "doc/guides.hpp"

namespace json = ostrel::base::json;
using ostrel::doc::Guides;
using ostrel::doc::Rgb8;

namespace {

const Rgb8 RED{255, 0, 0};
const Rgb8 BLUE{0, 0, 255};

TEST(Guides, SetColorKeepsOneEntryPerGuide) {
  Guides g;
  g.vertical = {100.0};
  g.horizontal = {100.0};
  g.set_color(true, RED, 100.0);
  g.set_color(false, BLUE, 100.0);
  g.set_color(true, BLUE, 100.0);
  ASSERT_EQ(g.colors.size(), 2u);
  EXPECT_FALSE(g.colors[0].vertical);
  EXPECT_EQ(g.colors[1].rgb.value, BLUE);
  EXPECT_EQ(g.color(true, 100.0), BLUE);
  EXPECT_EQ(g.color(false, 100.0), BLUE);

  g.set_color(false, std::nullopt, 100.0);
  EXPECT_EQ(g.color(false, 100.0), std::nullopt);
  Guides before = g;
  g.set_color(false, std::nullopt, 100.0);
  EXPECT_EQ(g, before);
}

TEST(Guides, ColorsMatchExactPositionsOnly) {
  Guides g;
  g.vertical = {0.1 + 0.2};
  g.set_color(true, RED, 0.1 + 0.2);
  EXPECT_EQ(g.color(true, 0.3), std::nullopt);
  EXPECT_EQ(g.color(true, 0.1 + 0.2), RED);
}

TEST(Guides, PruneDropsColoursOfMovedGuides) {
  Guides g;
  g.vertical = {100.0, 200.0};
  g.set_color(true, RED, 100.0);
  g.set_color(true, BLUE, 200.0);
  g.vertical[0] = 101.0;
  g.prune_colors();
  ASSERT_EQ(g.colors.size(), 1u);
  EXPECT_EQ(g.colors[0].position, 200.0);

  Guides twin;
  twin.vertical = {100.0, 100.0};
  twin.set_color(true, RED, 100.0);
  twin.vertical[0] = 101.0;
  twin.prune_colors();
  EXPECT_EQ(twin.color(true, 100.0), RED);

  Guides nan;
  double not_a_number = std::numeric_limits<double>::quiet_NaN();
  nan.vertical = {not_a_number};
  nan.colors.push_back({true, not_a_number, {RED}});
  nan.prune_colors();
  EXPECT_TRUE(nan.colors.empty());
}

TEST(Guides, EqualityFollowsOrderAndIeee) {
  Guides a;
  a.horizontal = {1.0, 2.0};
  Guides b;
  b.horizontal = {2.0, 1.0};
  EXPECT_NE(a, b);
  Guides zero;
  zero.vertical = {0.0};
  Guides minus_zero;
  minus_zero.vertical = {-0.0};
  EXPECT_EQ(zero, minus_zero);
  Guides nan;
  nan.vertical = {std::nan("")};
  Guides copy = nan;
  EXPECT_NE(nan, copy);
}

TEST(Guides, WritesAndReadsBack) {
  Guides empty;
  EXPECT_EQ(json::to_text(empty).value(), R"({"horizontal":[],"vertical":[]})");
  EXPECT_EQ(json::from_text<Guides>(json::to_text(empty).value()).value(), empty);

  Guides one;
  one.horizontal = {10.5};
  one.vertical = {3.0};
  one.set_color(true, RED, 3.0);
  auto text = json::to_text(one).value();
  EXPECT_EQ(
      text,
      R"({"horizontal":[10.5],"vertical":[3.0],"colors":[{"vertical":true,"position":3.0,"rgb":[255,0,0]}]})");
  EXPECT_EQ(json::from_text<Guides>(text).value(), one);

  Guides nan;
  nan.horizontal = {std::nan("")};
  EXPECT_TRUE(json::to_value(nan).value()["horizontal"][0].is_null());
}

TEST(Guides, ReadingForms) {
  EXPECT_EQ(json::from_text<Guides>(R"({"vertical":[1],"horizontal":[2],"other":{}})").value(),
            (Guides{{2.0}, {1.0}, {}}));
  EXPECT_EQ(json::from_text<Guides>("[[1],[2]]").value(), (Guides{{1.0}, {2.0}, {}}));

  struct Bad {
    const char* text;
    const char* message;
  };
  const Bad cases[] = {
      {R"({"horizontal":[]})", "missing field `vertical`"},
      {R"({})", "missing field `horizontal`"},
      {R"({"horizontal":[],"vertical":[],"colors":null})",
       "invalid type: null, expected a sequence"},
      {"[[]]", "invalid length 1, expected struct Guides with 3 elements"},
      {"[[],[],[],[]]", "invalid length 4, expected fewer elements in array"},
      {"true", "invalid type: boolean `true`, expected struct Guides"},
      {R"({"horizontal":[],"vertical":[],"colors":[{"vertical":true,"rgb":[1,2,3]}]})",
       "missing field `position`"},
      {R"({"horizontal":[],"vertical":[],"colors":[[true,1]]})",
       "invalid length 2, expected struct GuideColor with 3 elements"},
      {R"({"horizontal":[],"vertical":[],"colors":[[true,1,[1,2,256]]]})",
       "invalid value: integer `256`, expected u8"},
      {R"({"horizontal":[],"vertical":[],"colors":[[true,1,[1,2]]]})",
       "invalid length 2, expected an array of length 3"},
      {R"({"horizontal":[],"vertical":[],"colors":[[true,1,[1,2,3,4]]]})",
       "invalid length 4, expected fewer elements in array"},
      {R"({"horizontal":[],"vertical":[],"colors":["x"]})",
       "invalid type: string \"x\", expected struct GuideColor"},
  };
  for (const Bad& bad : cases) {
    auto result = json::from_text<Guides>(bad.text);
    ASSERT_FALSE(result.has_value()) << bad.text;
    EXPECT_EQ(result.error().message, bad.message) << bad.text;
  }
}

}  // namespace
