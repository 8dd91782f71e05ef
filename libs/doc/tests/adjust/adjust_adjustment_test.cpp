// The adjustment record: labels, the JSON form of all seventeen kinds with their defaults and
// errors, sharing of large payloads, the finiteness walk and the consumer-side checks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "doc/adjust/adjustment.hpp"
#include "doc/tests/adjust/json_case.hpp"
#include "format/finite.hpp"

namespace {

using namespace ostrel::doc::adjust;
using namespace ostrel::doc::testing;
namespace json = ostrel::base::json;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

constexpr std::string_view IDENTITY_LEVELS =
    R"({"in_black":0,"in_white":1,"gamma":1,"out_black":0,"out_white":1})";

std::string levels_text(std::string_view extra = "") {
  std::string l(IDENTITY_LEVELS);
  return R"({"Levels":{"master":)" + l + R"(,"per_channel":[)" + l + "," + l + "," + l + "]" +
         std::string(extra) + "}}";
}

// One record of every kind, each with values that differ from the defaults.
std::vector<Adjustment> one_of_each() {
  Curves curves;
  curves.master = {{0, 0.1f}, {1, 0.9f}};
  curves.per_channel[2] = {{0.5f, 0.25f}};
  curves.space = ToneSpace::Cmyk;
  curves.black = {{0, 1}, {1, 0}};
  curves.pencil = true;
  Levels levels;
  levels.master.gamma = 1.25f;
  levels.per_channel[1].out_white = 0.75f;
  levels.space = ToneSpace::Lab;
  HueSaturation hue{12, -5, 3, true, default_hue_ranges()};
  hue.ranges[4].saturation = 40;
  ColorLookup lookup{"Warm", LutSamples(std::vector<float>(24, 0.5f)),
                     2,      true,
                     true,   LutSource{LutFormat::ThreeDl, ostrel::doc::SharedBytes({1, 2, 255})}};
  ChannelMixer mixer{{{{1, 0, 0, 0.1f}, {0, 1, 0, 0}, {0, 0, 1, -0.2f}}}, true};
  SelectiveColor selective;
  selective.relative = true;
  selective.adjustments[8] = {1, -2, 3, -4};
  return {
      {BrightnessContrast{10, -20, true}},
      {levels},
      {curves},
      {Exposure{1.5f, -0.25f, 0.8f}},
      {Vibrance{30, -40}},
      {hue},
      {ColorBalance{{1, 2, 3}, {-4, -5, -6}, {7, 8, 9}, true}},
      {BlackWhite{{40, 60, 40, 60, 20, 80}, Rgb{0.9f, 0.8f, 0.6f}}},
      {PhotoFilter{{0.9f, 0.5f, 0.1f}, 0.25f, true}},
      {mixer},
      {lookup},
      {Invert{}},
      {Posterize{6}},
      {Threshold{0.5f}},
      {GradientMap{{{0.0f, {0, 0, 0}}, {1.0f, {1, 0.5f, 0}}}, true, true}},
      {selective},
      {Unsupported{"blwh", ostrel::doc::SharedBytes({0, 7, 255})}},
  };
}

TEST(AdjustAdjustment, LabelsFollowTheKind) {
  const std::string_view labels[] = {
      "Brightness/Contrast", "Levels",        "Curves",        "Exposure",     "Vibrance",
      "Hue/Saturation",      "Color Balance", "Black & White", "Photo Filter", "Channel Mixer",
      "Color Lookup",        "Invert",        "Posterize",     "Threshold",    "Gradient Map",
      "Selective Color",     "Adjustment",
  };
  auto all = one_of_each();
  ASSERT_EQ(all.size(), std::size(labels));
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i].value.index(), i);
    EXPECT_EQ(all[i].label(), labels[i]);
  }
}

TEST(AdjustAdjustment, EveryKindRoundTripsAsTextAndAsValue) {
  for (const auto& a : one_of_each()) {
    auto text = json::to_text(a, json::Layout::Indented).value();
    EXPECT_EQ(read_ok<Adjustment>(text), a) << text;
    auto value = json::to_value(a).value();
    EXPECT_EQ(json::from_value<Adjustment>(value).value(), a) << value.dump();
  }
}

TEST(AdjustAdjustment, WritesEveryKeyInOrder) {
  EXPECT_EQ(compact(Adjustment{Invert{}}), R"("Invert")");
  EXPECT_EQ(compact(Adjustment{Exposure{1, 0, 2.2f}}),
            R"({"Exposure":{"exposure":1.0,"offset":0.0,"gamma":2.2}})");
  EXPECT_EQ(compact(Adjustment{ColorLookup{"a", std::nullopt, 33, false, false, std::nullopt}}),
            R"({"ColorLookup":{"name":"a","lut":null,"size":33,"tetrahedral":false,)"
            R"("dither":false}})");
  EXPECT_EQ(compact(Adjustment{BlackWhite{{1, 2, 3, 4, 5, 6}, std::nullopt}}),
            R"({"BlackWhite":{"weights":[1.0,2.0,3.0,4.0,5.0,6.0],"tint":null}})");
  EXPECT_EQ(compact(Adjustment{Unsupported{"xyz ", ostrel::doc::SharedBytes()}}),
            R"({"Unsupported":{"psd_key":"xyz ","raw":[]}})");
  EXPECT_EQ(compact(Adjustment{GradientMap{{{0.5f, {1, 0, 0}}}, false, false}}),
            R"({"GradientMap":{"stops":[[0.5,[1.0,0.0,0.0]]],"reverse":false,"dither":false}})");
  EXPECT_EQ(
      compact(Adjustment{ColorLookup{"b", std::nullopt, 2, false, false,
                                     LutSource{LutFormat::Look, ostrel::doc::SharedBytes({9})}}}),
      R"({"ColorLookup":{"name":"b","lut":null,"size":2,"tetrahedral":false,)"
      R"("dither":false,"source":{"format":"look","bytes":[9]}}})");
}

TEST(AdjustAdjustment, ReadsDefaultsForAbsentKeys) {
  auto levels = std::get<Levels>(read_ok<Adjustment>(levels_text()).value);
  EXPECT_EQ(levels.space, ToneSpace::Rgb);
  EXPECT_EQ(levels.black, LevelsChannel{});

  auto curves = std::get<Curves>(
      read_ok<Adjustment>(R"({"Curves":{"master":[],"per_channel":[[],[[0.5,0.5]],[]]}})").value);
  EXPECT_EQ(curves.space, ToneSpace::Rgb);
  EXPECT_TRUE(curves.black.empty());
  EXPECT_FALSE(curves.pencil);
  EXPECT_EQ(curves.per_channel[1], (std::vector<CurvePoint>{{0.5f, 0.5f}}));

  auto hue = std::get<HueSaturation>(
      read_ok<Adjustment>(R"({"HueSaturation":{"hue":5,"saturation":0,"lightness":0,
                                                "colorize":false}})")
          .value);
  EXPECT_EQ(hue.ranges, default_hue_ranges());

  auto lookup = std::get<ColorLookup>(
      read_ok<Adjustment>(R"({"ColorLookup":{"name":"x","lut":[0,1,2],"size":7}})").value);
  EXPECT_FALSE(lookup.tetrahedral);
  EXPECT_FALSE(lookup.dither);
  EXPECT_FALSE(lookup.source.has_value());
  EXPECT_EQ(lookup.lut->size(), 3u);

  auto bw = std::get<BlackWhite>(
      read_ok<Adjustment>(R"({"BlackWhite":{"weights":[1,2,3,4,5,6]}})").value);
  EXPECT_FALSE(bw.tint.has_value());

  // Both unit forms, a key of another kind skipped, the array form of a kind's content, and values
  // far outside the usual ranges kept as they are.
  EXPECT_EQ(read_ok<Adjustment>(R"({"Invert":null})"), Adjustment{Invert{}});
  EXPECT_EQ(read_ok<Adjustment>(R"({"Invert":{}})"), Adjustment{Invert{}});
  EXPECT_EQ(read_ok<Adjustment>(
                R"({"BrightnessContrast":{"brightness":1,"contrast":2,"legacy":false,
                                          "per_channel":[]}})"),
            (Adjustment{BrightnessContrast{1, 2, false}}));
  EXPECT_EQ(read_ok<Adjustment>(R"({"Posterize":[1000]})"), Adjustment{Posterize{1000}});
  EXPECT_EQ(read_ok<Adjustment>(R"({"Posterize":{"levels":0}})"), Adjustment{Posterize{0}});
  EXPECT_EQ(read_ok<Adjustment>(R"({"Threshold":[3]})"), Adjustment{Threshold{3}});
}

TEST(AdjustAdjustment, ReadErrors) {
  std::string l(IDENTITY_LEVELS);
  expect_errors<Adjustment>({
      {R"("Levels")", "invalid type: unit variant, expected struct variant"},
      {R"("levels")",
       "unknown variant `levels`, expected one of `BrightnessContrast`, `Levels`, "
       "`Curves`, `Exposure`, `Vibrance`, `HueSaturation`, `ColorBalance`, "
       "`BlackWhite`, `PhotoFilter`, `ChannelMixer`, `ColorLookup`, `Invert`, "
       "`Posterize`, `Threshold`, `GradientMap`, `SelectiveColor`, `Unsupported`"},
      {R"({"Invert":1})", "invalid type: integer `1`, expected unit"},
      {"{}", "invalid value: map, expected map with a single key"},
      {R"({"Levels":{},"Curves":{}})", "invalid value: map, expected map with a single key"},
      {"3", "invalid type: integer `3`, expected string or map"},
      {R"({"Posterize":"4"})", "invalid type: string \"4\", expected struct variant"},
      {R"({"Posterize":{"levels":2.0}})", "invalid type: floating point `2.0`, expected u32"},
      {R"({"Posterize":{"levels":-1}})", "invalid value: integer `-1`, expected u32"},
      {R"({"Posterize":[]})",
       "invalid length 0, expected struct variant Adjustment::Posterize with 1 element"},
      {R"({"Posterize":[4,5]})", "invalid length 2, expected fewer elements in array"},
      {R"({"HueSaturation":{"hue":5,"saturation":0,"lightness":0}})", "missing field `colorize`"},
      {R"({"ColorLookup":{"name":"x","lut":null}})", "missing field `size`"},
      {R"({"Exposure":{"exposure":1,"offset":0,"gamma":1,"gamma":2}})", "duplicate field `gamma`"},
      {R"({"Levels":{"master":)" + l + R"(,"per_channel":[)" + l + "," + l + "]}}",
       "invalid length 2, expected an array of length 3"},
      {R"({"Levels":{"master":)" + l + R"(,"per_channel":[)" + l + "," + l + "," + l + "," + l +
           "]}}",
       "invalid length 4, expected an array of length 3"},
      {R"({"BlackWhite":{"weights":[1,2,3,4,5],"tint":null}})",
       "invalid length 5, expected an array of length 6"},
      {R"({"SelectiveColor":{"relative":true,"adjustments":[[0,0,0,0],[0,0,0],[0,0,0,0],[0,0,0,0],
          [0,0,0,0],[0,0,0,0],[0,0,0,0],[0,0,0,0],[0,0,0,0]]}})",
       "invalid length 3, expected an array of length 4"},
      {R"({"HueSaturation":{"hue":5,"saturation":0,"lightness":0,"colorize":false,
          "ranges":[[0,0,0,[0,0,0,0]]]}})",
       "invalid length 1, expected an array of length 6"},
      {R"({"GradientMap":{"stops":[[0.5]],"reverse":false}})",
       "invalid length 1, expected a tuple of size 2"},
      {R"({"Unsupported":{"psd_key":"abcd","raw":[1,256]}})",
       "invalid value: integer `256`, expected u8"},
      {R"({"Unsupported":{"psd_key":"abcd","raw":"AQI="}})",
       "invalid type: string \"AQI=\", expected a sequence"},
      {R"({"ColorLookup":{"name":"x","lut":null,"size":2,"source":{"format":"3DL","bytes":[]}}})",
       "unknown variant `3DL`, expected one of `cube`, `3dl`, `look`"},
  });
}

TEST(AdjustAdjustment, CopiesShareLargePayloads) {
  Adjustment a{ColorLookup{"a", LutSamples(std::vector<float>(81, 0.25f)), 3, false, false,
                           LutSource{LutFormat::Cube, ostrel::doc::SharedBytes({1, 2, 3})}}};
  Adjustment b = a;
  const auto& la = std::get<ColorLookup>(a.value);
  const auto& lb = std::get<ColorLookup>(b.value);
  EXPECT_TRUE(la.lut->same_buffer(*lb.lut));
  EXPECT_TRUE(la.source->bytes.same_buffer(lb.source->bytes));
  EXPECT_EQ(a, b);
  // Equal content in another buffer is equal; a NaN sample is never equal.
  EXPECT_EQ(LutSamples({1, 2}), LutSamples({1, 2}));
  EXPECT_NE(LutSamples({1, NaN}), LutSamples({1, NaN}));
  EXPECT_NE(ostrel::doc::SharedBytes({1, 2}), ostrel::doc::SharedBytes({1, 2, 3}));
}

TEST(AdjustAdjustment, FinitenessWalkNamesThePath) {
  struct Case {
    Adjustment adjustment;
    std::string_view path;
  };
  Curves curves;
  curves.per_channel[1] = {{0, 0}, {NaN, 1}};
  HueSaturation hue;
  hue.ranges[3].bounds[2] = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {{Exposure{1, 0, NaN}}, "Exposure.gamma"},
      {{GradientMap{{{0, {0, 0, 0}}, {NaN, {1, 1, 1}}}, false, false}}, "GradientMap.stops[1][0]"},
      {{ColorLookup{"x", LutSamples({0, 1, 2, std::numeric_limits<float>::infinity()}), 2, false,
                    false, std::nullopt}},
       "ColorLookup.lut[3]"},
      {{curves}, "Curves.per_channel[1][1].input"},
      {{hue}, "HueSaturation.ranges[3].bounds[2]"},
      {{BlackWhite{{}, Rgb{0, NaN, 0}}}, "BlackWhite.tint[1]"},
  };
  for (const auto& c : cases) {
    auto result = ostrel::format::finite::check(c.adjustment);
    ASSERT_FALSE(result.has_value()) << c.path;
    EXPECT_EQ(result.error().text, c.path);
  }
  for (const auto& a : one_of_each()) {
    EXPECT_TRUE(ostrel::format::finite::check(a).has_value()) << a.label();
  }
}

TEST(AdjustAdjustment, ValuesUsedAsCountsAreCheckedWhereUsed) {
  const std::pair<std::uint32_t, std::uint32_t> levels[] = {{0, 2}, {1, 2},     {2, 2},
                                                            {7, 7}, {255, 255}, {1000, 255}};
  for (auto [stored, used] : levels) {
    EXPECT_EQ(posterize_levels(Posterize{stored}), used) << stored;
  }

  auto table = [](std::size_t samples, std::uint32_t size) {
    return ColorLookup{
        "t", LutSamples(std::vector<float>(samples, 0.5f)), size, false, false, std::nullopt};
  };
  EXPECT_EQ(lookup_table(table(107811, 33))->size(), 107811u);
  EXPECT_FALSE(lookup_table(table(107811, 34)).has_value());
  EXPECT_EQ(lookup_table(table(30, 2))->size(), 24u);
  EXPECT_FALSE(lookup_table(table(24, 1)).has_value());
  EXPECT_FALSE(lookup_table(table(24, 4294967295u)).has_value());
  EXPECT_FALSE(lookup_table(ColorLookup{"t", std::nullopt, 2, false, false, std::nullopt}));
}

TEST(AdjustAdjustment, LargePayloadsReadPackedAsTheyReadPlain) {
  std::vector<float> samples(3 * 11 * 11 * 11);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<float>(i % 97) / 96.0f;
  }
  std::vector<std::uint8_t> file(5000);
  for (std::size_t i = 0; i < file.size(); ++i) {
    file[i] = static_cast<std::uint8_t>(i * 31);
  }
  Adjustment lookup{ColorLookup{"big", LutSamples(samples), 11, true, false,
                                LutSource{LutFormat::Cube, ostrel::doc::SharedBytes(file)}}};
  Adjustment raw{Unsupported{"abcd", ostrel::doc::SharedBytes(file)}};
  for (const auto& a : {lookup, raw}) {
    auto text = json::to_text(a, json::Layout::Indented).value();
    auto packed = json::from_text<Adjustment>(text, {.pack_number_arrays = true});
    ASSERT_TRUE(packed.has_value()) << packed.error().message;
    EXPECT_EQ(*packed, a);
  }
}

}  // namespace
