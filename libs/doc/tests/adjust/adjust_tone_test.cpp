// Curve maps, identity curves, levels channels and tone spaces.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "doc/adjust/tone.hpp"
#include "doc/tests/adjust/json_case.hpp"

namespace {

using namespace ostrel::doc::adjust;
using namespace ostrel::doc::testing;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

std::vector<float> identity_map() {
  std::vector<float> out;
  for (int i = 0; i < 256; ++i) {
    out.push_back(static_cast<float>(i) / 255.0f);
  }
  return out;
}

TEST(AdjustCurve, DegenerateAndReorderedListsGiveTheIdentityMap) {
  const std::vector<std::vector<CurvePoint>> lists = {
      {},
      {{0.3f, 0.9f}},
      {{NaN, 0.2f}, {0.5f, NaN}, {NaN, NaN}},
      {{1, 1}, {0, 0}},
      {{0, 0}, {std::numeric_limits<float>::infinity(), 0.5f}, {1, 1}},
  };
  for (const auto& list : lists) {
    EXPECT_EQ(curve_map_outputs(list), identity_map()) << list.size();
  }
}

TEST(AdjustCurve, SamplesStraightLinesBetweenSortedPoints) {
  auto falling = curve_map_outputs(std::vector<CurvePoint>{{0, 1}, {1, 0}});
  EXPECT_EQ(falling[0], 1.0f);
  EXPECT_EQ(falling[51], 0.8f);
  EXPECT_EQ(falling[255], 0.0f);

  // Two points share the input 0.5: below it the curve runs towards the first, above it from the
  // last.
  auto split =
      curve_map_outputs(std::vector<CurvePoint>{{0.5f, 0.2f}, {0.5f, 0.8f}, {0, 0}, {1, 1}});
  EXPECT_NEAR(split[127], 0.4f * 127.0f / 255.0f, 1e-6f);
  EXPECT_NEAR(split[128], 0.8f + (128.0f / 255.0f - 0.5f) * 0.4f, 1e-6f);

  // Flat beyond the end points, then clamped into 0..1.
  auto clamped = curve_map_outputs(std::vector<CurvePoint>{{0.2f, 1.5f}, {0.8f, -0.5f}});
  EXPECT_EQ(clamped[0], 1.0f);
  EXPECT_EQ(clamped[51], 1.0f);
  EXPECT_EQ(clamped[204], 0.0f);
  EXPECT_EQ(clamped[255], 0.0f);
  EXPECT_NEAR(clamped[127], 1.5f - (127.0f / 255.0f - 0.2f) * 2.0f / 0.6f, 1e-6f);

  // Differences too large for a float must not leave NaN in the map.
  constexpr float big = std::numeric_limits<float>::max();
  for (float v : curve_map_outputs(std::vector<CurvePoint>{{-big, -big}, {big, big}})) {
    EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << v;
  }
}

TEST(AdjustCurve, CurveMapRepeatsTheLastFiniteOutput) {
  struct Case {
    std::vector<float> outputs;
    float at0, at1, at2, at255;
  };
  const Case cases[] = {
      {{0.5f}, 0.5f, 0.5f, 0.5f, 0.5f},
      {{0.2f, NaN, 2.0f}, 0.2f, 0.2f, 1.0f, 1.0f},
      {{}, 0.0f, 0.0f, 0.0f, 0.0f},
      {{-3.0f, 0.25f}, 0.0f, 0.25f, 0.25f, 0.25f},
  };
  for (const auto& c : cases) {
    auto points = curve_map(c.outputs);
    ASSERT_EQ(points.size(), 256u);
    EXPECT_EQ(points[0].output, c.at0);
    EXPECT_EQ(points[1].output, c.at1);
    EXPECT_EQ(points[2].output, c.at2);
    EXPECT_EQ(points[255].output, c.at255);
    EXPECT_EQ(points[51].input, 0.2f);
    EXPECT_EQ(points[255].input, 1.0f);
  }
}

TEST(AdjustCurve, IdentityIsExactlyTheTwoCornersInOrder) {
  struct Case {
    std::vector<CurvePoint> points;
    bool identity;
  };
  const Case cases[] = {
      {{}, true},
      {{{0.4f, 0.1f}}, true},
      {{{0, 0}, {1, 1}}, true},
      {{{-0.0f, 0}, {1, 1}}, true},
      {{{1, 1}, {0, 0}}, false},
      {{{0, 0}, {0.5f, 0.5f}, {1, 1}}, false},
      {{{0, 0}, {1, 0.999f}}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_identity_curve(c.points), c.identity) << c.points.size();
  }
}

TEST(AdjustTone, JsonForms) {
  EXPECT_EQ(read_ok<CurvePoint>("[0.25, 0.5]"), (CurvePoint{0.25f, 0.5f}));
  EXPECT_EQ(compact(CurvePoint{0.1f, 1.0f}), R"({"input":0.1,"output":1.0})");
  // Written and read back bit for bit, also in a list kept in its stored order.
  std::vector<CurvePoint> curve{{0.7f, 0.3f}, {1.0f / 3.0f, 0.1f}, {0, 1e-8f}};
  EXPECT_EQ(read_ok<std::vector<CurvePoint>>(compact(curve)), curve);

  EXPECT_EQ(read_ok<LevelsChannel>("[0, 1, 1, 0, 1]"), LevelsChannel{});
  EXPECT_EQ(compact(LevelsChannel{}),
            R"({"in_black":0.0,"in_white":1.0,"gamma":1.0,"out_black":0.0,"out_white":1.0})");
  EXPECT_EQ(read_ok<ToneSpace>(R"("Lab")"), ToneSpace::Lab);
  EXPECT_EQ(read_ok<ToneSpace>(R"({"Cmyk": null})"), ToneSpace::Cmyk);

  expect_errors<CurvePoint>({
      {"[0.25]", "invalid length 1, expected struct CurvePoint with 2 elements"},
      {R"({"input": 0.25})", "missing field `output`"},
      {R"({"input": 0.25, "output": "1"})", "invalid type: string \"1\", expected f32"},
  });
  expect_errors<LevelsChannel>({
      {R"({"in_black": 0, "in_white": 1, "out_black": 0, "out_white": 1})",
       "missing field `gamma`"},
      {"[0, 1, 1, 0]", "invalid length 4, expected struct LevelsChannel with 5 elements"},
  });
  expect_errors<ToneSpace>({
      {R"("rgb")", "unknown variant `rgb`, expected one of `Rgb`, `Cmyk`, `Lab`"},
  });
}

}  // namespace
