// Blend-if ranges: weights at split points, channel storage, defaults, hashing and saved form.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/json/writer.hpp"
#include "doc/blend_if/blend_if.hpp"

namespace json = ostrel::base::json;
using ostrel::doc::blend_if::BlendIf;
using ostrel::doc::blend_if::BlendRange;
using ostrel::doc::blend_if::BlendRangePair;
using ostrel::doc::blend_if::FULL_PAIR;

namespace {

BlendRange range(std::uint8_t b0, std::uint8_t b1, std::uint8_t w0, std::uint8_t w1) {
  return BlendRange{{b0, b1}, {w0, w1}};
}

TEST(BlendRange, WeightAtSplitPoints) {
  struct Case {
    BlendRange range;
    float x;
    float weight;
  };
  const BlendRange full{};
  const Case cases[] = {
      {full, 0.0f, 1.0f},
      {full, 127.5f, 1.0f},
      {full, 255.0f, 1.0f},
      {range(50, 100, 255, 255), 49.0f, 0.0f},
      {range(50, 100, 255, 255), 75.0f, 0.5f},
      {range(50, 100, 255, 255), 100.0f, 1.0f},
      {range(0, 0, 200, 250), 200.0f, 1.0f},
      {range(0, 0, 200, 250), 225.0f, 0.5f},
      {range(0, 0, 200, 250), 251.0f, 0.0f},
      {range(50, 100, 200, 250), 75.0f, 0.5f},
      {range(50, 100, 0, 100), 75.0f, 0.125f},  // 0.5 ramping in times 0.25 ramping out
      // Unsplit and inverted pairs step: black at its low point, white at its high point.
      {range(100, 100, 255, 255), 99.9f, 0.0f},
      {range(100, 100, 255, 255), 100.0f, 1.0f},
      {range(120, 80, 255, 255), 119.0f, 0.0f},
      {range(120, 80, 255, 255), 120.0f, 1.0f},
      {range(0, 0, 200, 200), 200.0f, 1.0f},
      {range(0, 0, 200, 200), 200.1f, 0.0f},
      {range(0, 0, 240, 180), 180.0f, 1.0f},
      {range(0, 0, 240, 180), 181.0f, 0.0f},
      {full, NAN, 0.0f},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.range.weight(c.x), c.weight)
        << c.x << " in [" << int(c.range.black[0]) << "," << int(c.range.black[1]) << "] ["
        << int(c.range.white[0]) << "," << int(c.range.white[1]) << "]";
  }
}

TEST(BlendRange, BytesAndFullness) {
  EXPECT_EQ(range(10, 20, 230, 240).to_bytes(), (std::array<std::uint8_t, 4>{10, 20, 230, 240}));
  EXPECT_TRUE(BlendRange{}.is_full());
  EXPECT_FALSE(range(0, 1, 255, 255).is_full());
  EXPECT_FALSE(range(0, 0, 255, 254).is_full());
}

TEST(BlendIf, SetGetKeepNoTrailingFullPairs) {
  const BlendRangePair split{BlendRange{}, range(80, 120, 255, 255)};
  BlendIf blend;
  EXPECT_TRUE(blend.set(2, split));
  ASSERT_EQ(blend.ranges.size(), 3u);
  EXPECT_EQ(blend.ranges[0], FULL_PAIR);
  EXPECT_EQ(blend.ranges[1], FULL_PAIR);
  EXPECT_EQ(blend.get(2), split);
  EXPECT_EQ(blend.get(7), FULL_PAIR);
  EXPECT_FALSE(blend.is_default());

  EXPECT_TRUE(blend.set(9, FULL_PAIR));  // beyond the end: nothing to keep
  EXPECT_EQ(blend.ranges.size(), 3u);
  EXPECT_TRUE(blend.set(2, FULL_PAIR));  // the last pair goes, and the full ones before it
  EXPECT_TRUE(blend.ranges.empty());
  EXPECT_TRUE(blend.is_default());
}

TEST(BlendIf, ChannelBeyondTheLimitIsRefused) {
  BlendIf blend;
  const BlendRangePair split{range(1, 2, 255, 255), BlendRange{}};
  EXPECT_FALSE(blend.set(std::size_t{1} << 40, split));
  EXPECT_FALSE(blend.set(ostrel::doc::blend_if::MAX_BLEND_IF_CHANNELS, split));
  EXPECT_TRUE(blend.ranges.empty());
  EXPECT_TRUE(blend.set(ostrel::doc::blend_if::MAX_BLEND_IF_CHANNELS - 1, split));
}

TEST(BlendIf, HashFollowsValues) {
  const BlendRangePair a{range(1, 2, 3, 4), range(5, 6, 7, 8)};
  const BlendRangePair swapped{a[1], a[0]};
  std::hash<BlendRangePair> hash;
  EXPECT_EQ(hash(a), hash(BlendRangePair{a}));
  EXPECT_NE(hash(a), hash(swapped));
  // FNV-1a over 1, 2, 3, 4, worked byte by byte.
  std::uint64_t expected = 0xcbf29ce484222325ull;
  for (std::uint64_t byte : {1, 2, 3, 4}) {
    expected = (expected ^ byte) * 0x100000001b3ull;
  }
  EXPECT_EQ(std::hash<BlendRange>{}(a[0]), static_cast<std::size_t>(expected));
  std::unordered_set<BlendRangePair> set{a, swapped, a};
  EXPECT_EQ(set.size(), 2u);
}

TEST(BlendIf, SavedForm) {
  const std::string text =
      R"({"ranges":[[{"black":[0,0],"white":[255,255]},{"black":[80,120],"white":[255,255]}]]})";
  auto blend = json::from_text<BlendIf>(text).value();
  EXPECT_EQ(blend.get(0)[1], range(80, 120, 255, 255));
  EXPECT_EQ(json::to_text(blend).value(), text);

  // A list read from a file is used as read, even when it ends in full pairs.
  auto full = json::from_text<BlendIf>(
                  R"({"ranges":[[{"black":[0,0],"white":[255,255]},[[0,0],[255,255]]]]})")
                  .value();
  EXPECT_EQ(full.ranges.size(), 1u);
  EXPECT_TRUE(full.is_default());
  EXPECT_TRUE(json::from_text<BlendIf>(R"({"ranges":[]})").value().is_default());
}

TEST(BlendIf, ReaderRefusals) {
  struct Case {
    std::string_view text;
    std::string_view message;
  };
  const Case cases[] = {
      {R"({"black":[0,0]})", "missing field `white`"},
      {R"({"black":[0],"white":[255,255]})", "invalid length 1, expected an array of length 2"},
      {R"({"black":[0,0,0],"white":[255,255]})", "invalid length 3, expected an array of length 2"},
      {R"({"black":[0,256],"white":[255,255]})", "invalid value: integer `256`, expected u8"},
      {R"({"black":[0,1.5],"white":[255,255]})", "invalid type: floating point `1.5`, expected u8"},
      {R"({"black":[0,0],"white":[255,255],"black":[1,1]})", "duplicate field `black`"},
      {R"([[0,0]])", "invalid length 1, expected struct BlendRange with 2 elements"},
  };
  for (const auto& c : cases) {
    auto result = json::from_text<BlendRange>(c.text);
    ASSERT_FALSE(result.has_value()) << c.text;
    EXPECT_EQ(result.error().message, c.message) << c.text;
  }
  const Case lists[] = {
      {R"({})", "missing field `ranges`"},
      {R"({"ranges":[[{"black":[0,0],"white":[255,255]}]]})",
       "invalid length 1, expected an array of length 2"},
      {R"({"ranges":[[{"black":[0,0],"white":[255,255]},{"black":[0,0],"white":[255,255]},)"
       R"({"black":[0,0],"white":[255,255]}]]})",
       "invalid length 3, expected an array of length 2"},
  };
  for (const auto& c : lists) {
    auto result = json::from_text<BlendIf>(c.text);
    ASSERT_FALSE(result.has_value()) << c.text;
    EXPECT_EQ(result.error().message, c.message) << c.text;
  }
}

}  // namespace

namespace {

TEST(BlendRange, RowOfWeightsMatchesOneByOne) {
  std::vector<float> values;
  for (int i = -20; i <= 2600; ++i) {
    values.push_back(static_cast<float>(i) / 10.0f);
  }
  values.insert(values.end(), {NAN, INFINITY, -INFINITY, 99.9f, 200.1f, 127.5f});
  const BlendRange ranges[] = {BlendRange{},
                               range(50, 100, 200, 250),
                               range(100, 100, 200, 200),
                               range(120, 80, 240, 180),
                               range(0, 255, 0, 255),
                               range(255, 255, 0, 0)};
  for (const auto& r : ranges) {
    // Every length up to the vector width, so the tail is taken both ways.
    for (std::size_t n : {values.size(), values.size() - 1, std::size_t{3}, std::size_t{0}}) {
      std::vector<float> out(n, -1.0f);
      r.weights(std::span(values).first(n), out);
      for (std::size_t i = 0; i < n; ++i) {
        ASSERT_EQ(out[i], r.weight(values[i])) << values[i];
      }
    }
  }
}

}  // namespace
