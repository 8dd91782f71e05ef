// Gradient layout on whole pixels: snapped ends re-expressed as angle, scale and offset, worked
// out by hand for small frames.
#include <gtest/gtest.h>

#include <limits>

#include "compose/fill_layout.hpp"

namespace {

using namespace ostrel::compose::fill_layout;
using ostrel::geom::Rect;

void expect_near(const Layout& got, const Layout& want) {
  EXPECT_NEAR(got.angle, want.angle, 1e-4);
  EXPECT_NEAR(got.scale, want.scale, 1e-6);
  EXPECT_NEAR(got.offset_x, want.offset_x, 1e-6);
  EXPECT_NEAR(got.offset_y, want.offset_y, 1e-6);
}

TEST(FillLayout, Snapping) {
  struct Case {
    const char* name;
    GradientStyle style;
    Rect frame;
    Layout in;
    Layout want;
  };
  const Case cases[] = {
      // Ends at x = 0 and 100 already.
      {"horizontal", GradientStyle::Linear, {0, 0, 100, 50}, {0, 1, 0, 0}, {0, 1, 0, 0}},
      // Centre 50.3: ends snap to 0 and 100, the middle moves back to 50.
      {"offset snapped", GradientStyle::Linear, {0, 0, 100, 50}, {0, 1, 0.003f, 0}, {0, 1, 0, 0}},
      // Diagonal of a square: ends (100, 0) and (0, 100).
      {"diagonal", GradientStyle::Linear, {0, 0, 100, 100}, {45, 1, 0, 0}, {45, 1, 0, 0}},
      // Reflected: the start stays at the centre 50.3, the end snaps to 100; span 2 x 49.7.
      {"reflected",
       GradientStyle::Reflected,
       {0, 0, 100, 50},
       {0, 1, 0.003f, 0},
       {0, 0.994f, 0.003f, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_near(gradient_layout(c.style, c.frame, c.in), c.want);
  }
}

TEST(FillLayout, PassesThrough) {
  const Layout in{33, 0.7f, 0.1f, -0.2f};
  EXPECT_EQ(gradient_layout(GradientStyle::Radial, Rect{0, 0, 10, 10}, in), in);
  EXPECT_EQ(gradient_layout(GradientStyle::Diamond, Rect{0, 0, 10, 10}, in), in);
  const Layout nan{std::numeric_limits<float>::quiet_NaN(), 1, 0, 0};
  Layout out = gradient_layout(GradientStyle::Linear, Rect{0, 0, 10, 10}, nan);
  EXPECT_TRUE(std::isnan(out.angle));
  // A frame of zero width counts as one pixel; a scale of 0 as 0.001: both ends snap to the same
  // pixel, so the input comes back.
  const Layout tiny{0, 0, 0, 0};
  EXPECT_EQ(gradient_layout(GradientStyle::Linear, Rect{0, 0, 0, 1}, tiny), tiny);
}

}  // namespace
