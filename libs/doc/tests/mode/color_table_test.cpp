// Colour tables and stack modes: nearest entry, lookup, spellings and JSON forms.
#include <gtest/gtest.h>

#include <cmath>

#include "base/json/writer.hpp"
#include "doc/mode/color_table.hpp"

namespace json = ostrel::base::json;
using namespace ostrel::doc::mode;

namespace {

TEST(ColorTable, Nearest) {
  ColorTable table{{{255, 0, 0}, {0, 0, 255}, {255, 0, 0}}, std::nullopt};
  struct Case {
    std::array<float, 3> color;
    std::size_t index;
  };
  const Case cases[] = {
      {{1.0f, 0.0f, 0.0f}, 0}, {{0.6f, 0.0f, 0.4f}, 0},
      {{0.5f, 0.0f, 0.5f}, 0},  // equally near entries 0 and 1: the first wins
      {{0.0f, 0.0f, 0.9f}, 1}, {{std::nanf(""), 0.0f, 1.0f}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(table.nearest(c.color), c.index) << c.color[0] << " " << c.color[2];
  }
  EXPECT_EQ(ColorTable{}.nearest({0.5f, 0.5f, 0.5f}), 0u);
}

TEST(ColorTable, Rgb) {
  ColorTable table{{{255, 128, 0}}, std::nullopt};
  EXPECT_EQ(table.rgb(0), (std::array<float, 3>{1.0f, 128.0f / 255.0f, 0.0f}));
  EXPECT_EQ(table.rgb(3), (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(ColorTable{}.rgb(0), (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
}

TEST(ColorTable, EqualityCoversTheTransparentIndex) {
  ColorTable a{{{1, 2, 3}}, std::nullopt};
  ColorTable b{{{1, 2, 3}}, 0};
  EXPECT_NE(a, b);
  ColorTable c{{{1, 2, 4}}, std::nullopt};
  EXPECT_NE(a, c);
}

TEST(ColorTable, JsonForm) {
  ColorTable table{{{0, 0, 0}, {255, 10, 20}}, 1};
  auto text = json::to_text(table).value();
  EXPECT_EQ(text, R"({"colors":[[0,0,0],[255,10,20]],"transparent":1})");
  EXPECT_EQ(json::from_text<ColorTable>(text).value(), table);
  EXPECT_EQ(json::from_text<ColorTable>(R"({"colors":[[0,0,0]]})").value(),
            (ColorTable{{{0, 0, 0}}, std::nullopt}));
  EXPECT_EQ(json::from_text<ColorTable>(R"({"transparent":0})").error().message,
            "missing field `colors`");
  EXPECT_EQ(json::from_text<ColorTable>(R"({"colors":[[0,0,256]]})").error().message,
            "invalid value: integer `256`, expected u8");
  EXPECT_EQ(json::from_text<ColorTable>("[]").error().message,
            "invalid length 0, expected struct ColorTable with 2 elements");
}

TEST(StackMode, Spellings) {
  EXPECT_EQ(id(StackMode::StandardDeviation), "standardDeviation");
  EXPECT_EQ(label(StackMode::StandardDeviation), "Standard Deviation");
  EXPECT_EQ(json::to_text(StackMode::StandardDeviation).value(), "\"StandardDeviation\"");
  EXPECT_EQ(json::from_text<StackMode>(R"({"Median":null})").value(), StackMode::Median);
  EXPECT_EQ(json::from_text<StackMode>("\"standardDeviation\"").error().message,
            "unknown variant `standardDeviation`, expected one of `Entropy`, `Kurtosis`, "
            "`Maximum`, `Mean`, `Median`, `Minimum`, `Range`, `Skewness`, `StandardDeviation`, "
            "`Summation`, `Variance`");
}

}  // namespace
