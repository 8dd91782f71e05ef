// Gradient ramps: sorting, sampling with midpoints and opacity stops, and dithering.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "compose/fill/ramp.hpp"

namespace {

using namespace ostrel::compose::gradient_fill;
using V = Ramp<4>::Values;

Ramp<4> ramp(std::vector<std::pair<float, V>> stops, std::vector<OpacityStop> opacity = {},
             std::vector<float> midpoints = {}) {
  return Ramp<4>::with_stops(std::move(stops), std::move(opacity), std::move(midpoints));
}

void expect_values(const V& got, const V& want) {
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(got[k], want[k], 1e-6f) << "channel " << k;
  }
}

TEST(Ramp, SamplingRules) {
  const V red{1, 0, 0, 1};
  const V blue{0, 0, 1, 1};
  EXPECT_EQ(ramp({}, {{0, 0.5f}}).sample(0.3f), (V{0, 0, 0, 0}));
  expect_values(ramp({{0.4f, red}}).sample(0.9f), red);
  Ramp<4> two = ramp({{0.0f, red}, {1.0f, blue}});
  expect_values(two.sample(0.25f), {0.75f, 0, 0.25f, 1});
  expect_values(two.sample(-1.0f), red);
  expect_values(two.sample(2.0f), blue);
  expect_values(two.sample(NAN), blue);
  // Stops given out of order are sorted; equal positions keep their order: a hard edge.
  Ramp<4> edge = ramp({{1.0f, blue}, {0.5f, red}, {0.5f, blue}, {0.0f, red}});
  expect_values(edge.sample(0.5f), red);
  expect_values(edge.sample(0.5001f), blue);
  // Positions outside 0..1 are used as they are.
  expect_values(ramp({{-1.0f, red}, {3.0f, blue}}).sample(1.0f), {0.5f, 0, 0.5f, 1});
}

TEST(Ramp, MidpointsAndOpacity) {
  EXPECT_EQ(midpoint_remap(0.3f, 0.5f), 0.3f);
  EXPECT_EQ(midpoint_remap(0.3f, 0.5000001f), 0.3f);
  EXPECT_FLOAT_EQ(midpoint_remap(0.25f, 0.25f), 0.5f);
  EXPECT_FLOAT_EQ(midpoint_remap(0.05f, 0.01f), 0.5f);  // acts as 0.05
  EXPECT_FLOAT_EQ(midpoint_remap(0.95f, 0.99f), 0.5f);  // acts as 0.95
  const V black{0, 0, 0, 1};
  const V white{1, 1, 1, 1};
  // Two segments, one midpoint: the second segment stays linear.
  Ramp<4> r = ramp({{0, black}, {0.5f, white}, {1, black}}, {}, {0.25f});
  EXPECT_FLOAT_EQ(r.sample(0.125f)[0], 0.5f);
  EXPECT_FLOAT_EQ(r.sample(0.75f)[0], 0.5f);

  std::vector<OpacityStop> op = {{0.5f, 0.0f}, {0.0f, 1.0f}};
  EXPECT_EQ(sample_opacity({}, 0.3f), 1.0f);
  Ramp<4> faded = ramp({{0, V{1, 1, 1, 0.5f}}}, op);
  EXPECT_FLOAT_EQ(faded.sample(0.25f)[3], 0.25f);  // the stop's alpha times the opacity
  EXPECT_FLOAT_EQ(faded.sample(0.9f)[3], 0.0f);
  EXPECT_FLOAT_EQ(faded.sample(-1.0f)[3], 0.5f);
}

TEST(Ramp, DitherOnlyColourChannels) {
  std::vector<float> px{0.5f, 0.0f, 1.0f, 0.3f};
  dither_channels_to(px, 3, 7, 9, std::nullopt);
  EXPECT_NEAR(px[0], 0.5f, 0.5f / 255.0f + 1e-7f);
  EXPECT_GE(px[1], 0.0f);
  EXPECT_LE(px[2], 1.0f);
  EXPECT_EQ(px[3], 0.3f);
  std::vector<float> q{0.5f, 0.2f, 0.9f, 0.3f};
  dither_channels_to(q, 3, 1, 2, 255.0f);
  for (int k = 0; k < 3; ++k) {
    EXPECT_FLOAT_EQ(q[k] * 255.0f, std::round(q[k] * 255.0f));
  }
  EXPECT_EQ(q[3], 0.3f);
}

}  // namespace
