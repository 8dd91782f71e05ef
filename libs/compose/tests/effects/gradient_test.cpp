// The gradient coordinate of the five styles, the extent units and the effect gradient sampler.
#include <gtest/gtest.h>

#include <vector>

#include "compose/effects/gradient.hpp"

namespace {

using namespace ostrel::compose::effects::paint;
namespace de = ostrel::doc::effects;
using ostrel::color::Color;
using ostrel::geom::Rect;
using Style = de::GradientStyle;

TEST(GradientCoordinate, StylesOverAHundredPixelFrame) {
  struct Case {
    Style style;
    bool reverse;
    float scale;
    float offset_x;
    float x, y;
    float t;
  };
  // Frame 0..100 square at angle 0: the centre is (50, 50), span and length are 100.
  const Case cases[] = {
      {Style::Linear, false, 1, 0, 0.5f, 50.5f, 0.0f},
      {Style::Linear, false, 1, 0, 50.5f, 50.5f, 0.5f},
      {Style::Linear, false, 1, 0, 99.5f, 3.0f, 0.99f},
      {Style::Linear, true, 1, 0, 0.5f, 50.5f, 1.0f},
      {Style::Linear, false, 1, 0.25f, 75.5f, 50.0f, 0.5f},
      {Style::Linear, false, 0, 0, 51.5f, 50.0f, 1.0f},  // scale 0 acts as 0.001
      {Style::Linear, false, 0, 0, 49.5f, 50.0f, 0.0f},
      {Style::Radial, false, 1, 0, 75.0f, 50.0f, 0.5f},
      {Style::Radial, false, 1, 0, 50.0f, 150.0f, 1.0f},
      {Style::Angle, false, 1, 0, 75.0f, 50.0f, 0.0f},
      {Style::Angle, false, 1, 0, 50.0f, 25.0f, 0.75f},
      {Style::Angle, false, 1, 0, 50.0f, 75.0f, 0.25f},
      {Style::Reflected, false, 1, 0, 75.0f, 50.0f, 0.49f},
      {Style::Reflected, false, 1, 0, 25.5f, 50.0f, 0.5f},
      {Style::Diamond, false, 1, 0, 60.0f, 65.0f, 0.5f},
      {Style::Diamond, true, 1, 0, 60.0f, 35.0f, 0.5f},
  };
  Rect frame{0, 0, 100, 100};
  for (const Case& c : cases) {
    float t = gradient_t(c.style, c.reverse, frame, 0.0f, c.scale, c.offset_x, 0.0f, c.x, c.y);
    EXPECT_NEAR(t, c.t, 1e-5f) << static_cast<int>(c.style) << " at " << c.x << ", " << c.y;
  }
  // At 90 degrees a linear gradient runs upwards: the bottom row is near its start.
  EXPECT_NEAR(gradient_t(Style::Linear, false, frame, 90, 1, 0, 0, 50, 99.5f), 0.01f, 1e-5f);
}

TEST(GradientCoordinate, Units) {
  struct Case {
    float angle, w, h, span, length;
  };
  const Case cases[] = {
      {0, 100, 50, 100, 100},
      {90, 100, 50, 50, 50},
      {45, 100, 50, 70.710678f, 79.056942f},
      {0, 0.25f, 0.25f, 1, 1},
  };
  for (const Case& c : cases) {
    GradientUnits u = gradient_units(c.angle, c.w, c.h);
    EXPECT_NEAR(u.span, c.span, 1e-3f) << c.angle;
    EXPECT_NEAR(u.length, c.length, 1e-3f) << c.angle;
  }
}

TEST(EffectGradient, SamplesStopsInStoredOrder) {
  de::Gradient ramp;  // black to white
  auto [grey, full] = sample_gradient(ramp, 0.25f);
  EXPECT_NEAR(grey[0], 0.25f, 1e-6f);
  EXPECT_EQ(full, 1.0f);

  de::Gradient none;
  none.stops.clear();
  none.opacity_stops = {{0.0f, 1.0f}, {1.0f, 0.0f}};
  auto [t_grey, fading] = sample_gradient(none, 0.3f);
  EXPECT_EQ(t_grey, (Rgb{0.3f, 0.3f, 0.3f}));
  EXPECT_NEAR(fading, 0.7f, 1e-6f);

  de::Gradient unsorted;
  unsorted.stops = {
      {0.5f, Color::rgb(1, 0, 0)}, {0.2f, Color::rgb(0, 1, 0)}, {0.8f, Color::rgb(0, 0, 1)}};
  PreparedGradient g = PreparedGradient::from(unsorted);
  struct Case {
    float t;
    Rgb rgb;
  };
  const Case cases[] = {
      {0.1f, {1, 0, 0}},                // at or before the first stored stop
      {0.6f, {0, 1 / 3.0f, 2 / 3.0f}},  // between stops 2 and 3
      {0.9f, {0, 0, 1}},                // past every stop
  };
  for (const Case& c : cases) {
    Rgb got = g.sample(c.t).first;
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(got[k], c.rgb[k], 1e-6f) << c.t;
    }
  }

  de::Gradient step;
  step.stops = {{0.5f, Color::rgb(1, 1, 1)}, {0.5f, Color::rgb(0, 0, 0)}};
  EXPECT_EQ(sample_gradient(step, 0.5f).first, (Rgb{1, 1, 1}));
  EXPECT_EQ(sample_gradient(step, 0.5001f).first, (Rgb{0, 0, 0}));
}

}  // namespace
