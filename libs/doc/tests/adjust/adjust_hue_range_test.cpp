// Hue ranges: the neutral defaults, canonical bounds and the weight of a hue.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "doc/adjust/hue_range.hpp"
#include "doc/tests/adjust/json_case.hpp"

namespace {

using namespace ostrel::doc::adjust;
using namespace ostrel::doc::testing;
using Bounds = std::array<float, 4>;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

HueRange range(Bounds b) { return HueRange{10, 0, 0, b}; }

TEST(AdjustHueRange, NeutralRangesAndDefaults) {
  auto ranges = default_hue_ranges();
  const Bounds expected[] = {{-45, -15, 15, 45},   {15, 45, 75, 105},    {75, 105, 135, 165},
                             {135, 165, 195, 225}, {195, 225, 255, 285}, {255, 285, 315, 345}};
  for (std::size_t k = 0; k < 6; ++k) {
    EXPECT_EQ(ranges[k].bounds, expected[k]) << k;
    EXPECT_TRUE(ranges[k].is_neutral());
  }
  EXPECT_EQ(HueRange::neutral(6).bounds, (Bounds{315, 345, 375, 405}));
  EXPECT_TRUE((HueRange{-0.0f, 0, -0.0f, {}}).is_neutral());
  EXPECT_FALSE((HueRange{0, 0, 1e-30f, {}}).is_neutral());
}

TEST(AdjustHueRange, CanonicalBounds) {
  struct Case {
    Bounds in;
    Bounds out;
  };
  const Case cases[] = {
      {{315, 345, 15, 45}, {-45, -15, 15, 45}},  {{0, 10, 5, 20}, {0, 10, 359, 359}},
      {{-45, -15, 15, 45}, {-45, -15, 15, 45}},  {{NaN, 0, 0, 0}, {-45, -15, 15, 45}},
      {{0, 0, Inf, 0}, {-45, -15, 15, 45}},      {{700, 730, 760, 790}, {-20, 10, 40, 70}},
      {{300, 330, 360, 390}, {-60, -30, 0, 30}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(range(c.in).canonical_bounds(), c.out) << c.in[0] << " " << c.in[1];
  }
}

TEST(AdjustHueRange, Weight) {
  struct Case {
    Bounds bounds;
    float hue;
    float weight;
  };
  const Bounds red{-45, -15, 15, 45};
  const Bounds point{100, 100, 100, 100};
  const Case cases[] = {
      {red, -45, 0},
      {red, 315, 0},
      {red, -30, 0.5f},
      {red, 30, 0.5f},
      {red, 0, 1},
      {red, 15, 1},
      {red, -15, 1},
      {red, 45, 0},
      {red, 180, 0},
      {red, 390, 0.5f},
      {point, 100, 1},
      {point, 99, 0},
      {point, 101, 0},
      {point, 460, 1},
      // Non-finite: the start bound gives no weight at all; another bound or the hue counts as 0.
      {{NaN, -15, 15, 45}, 0, 0},
      {{-45, -15, 15, Inf}, 30, 0},
      {red, NaN, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(range(c.bounds).weight(c.hue), c.weight) << c.bounds[0] << " at " << c.hue;
  }
}

TEST(AdjustHueRange, JsonForm) {
  EXPECT_EQ(compact(HueRange::neutral(1)),
            R"({"hue":0.0,"saturation":0.0,"lightness":0.0,"bounds":[15.0,45.0,75.0,105.0]})");
  EXPECT_EQ(read_ok<HueRange>(R"({"name":"x","hue":1,"saturation":2,"lightness":3,
                                  "bounds":[1,2,3,4]})"),
            (HueRange{1, 2, 3, {1, 2, 3, 4}}));
  expect_errors<HueRange>({
      {R"({"hue":0,"saturation":0,"lightness":0})", "missing field `bounds`"},
      {R"({"hue":0,"saturation":0,"lightness":0,"bounds":[1,2,3]})",
       "invalid length 3, expected an array of length 4"},
      {"[0, 0, 0]", "invalid length 3, expected struct HueRange with 4 elements"},
  });
}

}  // namespace
