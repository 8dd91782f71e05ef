// Fill layers through the compositor: solid colours, gradients laid out in the fill frame,
// patterns placed at the frame's corner, and solid fills of a CMYK document made in inks.
#include <gtest/gtest.h>

#include <vector>

#include "compose/render.hpp"
#include "fixtures.hpp"

namespace {

using namespace ostrel;
using namespace ostrel::compose;
using namespace ostrel::compose::testing;

const Rgba R{1, 0, 0, 1};
const Rgba B{0, 0, 1, 1};
const Rgba CLEAR{0, 0, 0, 0};

doc::Layer fill_layer(doc::Fill fill) {
  doc::Layer layer = doc::Layer::raster("fill", {ColorMode::Rgb, SampleType::U8, true});
  layer.content.value = std::move(fill);
  return layer;
}

doc::pattern::Pattern red_blue() {
  raster::Surface s(color::PixelFormat{ColorMode::Rgb, SampleType::F32, true});
  (void)s.fill_rect(Rect{0, 0, 1, 1}, std::vector<float>{1, 0, 0, 1});
  (void)s.fill_rect(Rect{1, 0, 2, 1}, std::vector<float>{0, 0, 1, 1});
  return doc::pattern::Pattern::create("red blue", std::move(s), 2, 1);
}

TEST(FillContent, GoldenRows) {
  doc::FillGradient ramp;
  ramp.stops = {{0.0f, color::Color::rgb(0, 0, 0)}, {1.0f, color::Color::rgb(1, 1, 1)}};
  ramp.angle = 0;  // left to right across the frame
  doc::FillPattern pattern;
  pattern.name = "red blue";
  struct Case {
    const char* what;
    doc::Fill fill;
    std::optional<Rect> mask;  // the layer mask shows only this area
    std::vector<Rgba> want;
  };
  const float q = 1.0f / 8.0f;
  const Case cases[] = {
      {"solid", {color::Color::rgb(1, 0, 0)}, std::nullopt, {R, R, R, R}},
      {"solid under a mask", {color::Color::rgb(1, 0, 0)}, Rect{1, 0, 3, 1}, {CLEAR, R, R, CLEAR}},
      // Pixel centres at 1/8, 3/8, 5/8 and 7/8 of the frame.
      {"gradient over the canvas",
       {ramp},
       std::nullopt,
       {{q, q, q, 1},
        {3 * q, 3 * q, 3 * q, 1},
        {5 * q, 5 * q, 5 * q, 1},
        {7 * q, 7 * q, 7 * q, 1}}},
      // The mask's box becomes the frame: the ramp spans pixels 2 and 3 only.
      {"gradient in the masked frame",
       {ramp},
       Rect{2, 0, 4, 1},
       {CLEAR, CLEAR, {0.25f, 0.25f, 0.25f, 1}, {0.75f, 0.75f, 0.75f, 1}}},
      {"pattern from the frame corner", {pattern}, std::nullopt, {R, B, R, B}},
      {"pattern shifted with the masked frame", {pattern}, Rect{1, 0, 4, 1}, {CLEAR, R, B, R}},
  };
  for (const Case& c : cases) {
    doc::Document d = document(ColorMode::Rgb, SampleType::F32, 4, 1);
    d.patterns.push_back(red_blue());
    d.layers.push_back(fill_layer(c.fill));
    if (c.mask) {
      d.layers.back().mask = mask(*c.mask, 1.0f);
    }
    const render::Rendered r = render::render_reported(d, d.bounds());
    EXPECT_TRUE(r.dropped.empty()) << c.what;
    ASSERT_EQ(r.buffer.pixels.size(), c.want.size()) << c.what;
    for (std::size_t i = 0; i < c.want.size(); ++i) {
      for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(r.buffer.pixels[i][k], c.want[i][k], 1e-5) << c.what << " pixel " << i;
      }
    }
  }
}

TEST(FillContent, CmykSolidFillIsMadeInInks) {
  // Blank paper is white in every CMYK space; a fill holding no ink shows it exactly.
  doc::Document d = document(ColorMode::Cmyk, SampleType::U8, 2, 1);
  color::Color paper{ColorMode::Cmyk, {0, 0, 0, 0}, 1.0f};
  d.layers.push_back(fill_layer({paper}));
  const render::Rendered r = render::render_reported(d, d.bounds());
  EXPECT_TRUE(r.dropped.empty());
  for (const Rgba& p : r.buffer.pixels) {
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(p[k], 1.0f, 1e-3);
    }
  }
}

}  // namespace
