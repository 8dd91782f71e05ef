// Renders for display (RGB buffers) of CMYK, Lab and Multichannel documents, worked out by hand:
// each mode's own values mixed as its path mixes them, then converted with the same conversion
// the path uses (no profile: the built-in transforms).
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "color/cmyk.hpp"
#include "color/convert.hpp"
#include "compose/native_lab.hpp"
#include "compose/render.hpp"
#include "fixtures.hpp"

namespace {

using namespace ostrel;
using namespace ostrel::compose;
using namespace ostrel::compose::testing;
using M = color::blend::BlendMode;
namespace cv = ostrel::color::convert;

constexpr float N = 128.0f / 255.0f;  // the neutral a* and b* of stored Lab

Rgba from_cmyk(float c, float m, float y, float k) {
  const cv::Rgb rgb = cv::cmyk_to_rgb({c, m, y, k});
  return {rgb[0], rgb[1], rgb[2], 1};
}

// L* 0..100, a* and b* -128..127.
Rgba from_lab(float l, float a, float b) {
  const cv::Rgb rgb = cv::lab_to_srgb({l, a, b});
  return {rgb[0], rgb[1], rgb[2], 1};
}

Rgba mix(const Rgba& a, const Rgba& b, float t) {
  return {a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), a[2] + t * (b[2] - a[2]), 1};
}

void expect_pixels(const Buffer& got, const std::vector<Rgba>& want, float tol) {
  ASSERT_EQ(got.pixels.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(got.pixels[i][k], want[i][k], tol) << "pixel " << i << " channel " << k;
    }
  }
}

TEST(DisplayRender, CmykDocuments) {
  struct Case {
    const char* name;
    std::function<void(doc::Document&)> add;  // over (0.2, 0.4, 0, 0.1) on both pixels
    std::function<std::vector<Rgba>()> want;
  };
  const Case cases[] = {
      // Not an adjustment in the stack: each layer is converted, then mixed in RGB.
      {"layers mixed in RGB",
       [](doc::Document& d) {
         d.layers.push_back(solid(d, {0, 0, 1, 1}, {0.6f, 0, 0.3f, 0, 1}));
         d.layers.back().opacity = 0.5f;
       },
       [] {
         const Rgba base = from_cmyk(0.2f, 0.4f, 0, 0.1f);
         return std::vector<Rgba>{mix(base, from_cmyk(0.6f, 0, 0.3f, 0), 0.5f), base};
       }},
      // Multiply on converted colours: the channel products.
      {"multiply in RGB",
       [](doc::Document& d) {
         d.layers.push_back(solid(d, {0, 0, 1, 1}, {0, 0, 0.5f, 0, 1}));
         d.layers.back().blend = M::Multiply;
       },
       [] {
         const Rgba base = from_cmyk(0.2f, 0.4f, 0, 0.1f);
         const Rgba top = from_cmyk(0, 0, 0.5f, 0);
         return std::vector<Rgba>{{base[0] * top[0], base[1] * top[1], base[2] * top[2], 1}, base};
       }},
      // An adjustment sends the stack to the ink compositor: the inks are inverted first, then
      // converted once.
      {"invert composited in inks",
       [](doc::Document& d) {
         d.layers.push_back(doc::Layer(
             "invert", doc::LayerContent{doc::adjust::Adjustment{doc::adjust::Invert{}}}));
       },
       [] {
         const Rgba inverted = from_cmyk(0.8f, 0.6f, 1, 0.9f);
         return std::vector<Rgba>{inverted, inverted};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc::Document d = document(ColorMode::Cmyk, SampleType::F32, 2, 1);
    d.layers.push_back(solid(d, d.bounds(), {0.2f, 0.4f, 0, 0.1f, 1}));
    c.add(d);
    expect_pixels(render::render(d, d.bounds()), c.want(), 1e-4f);
  }
}

TEST(DisplayRender, LabDocuments) {
  struct Case {
    const char* name;
    std::function<void(doc::Document&)> add;  // over L* 50 grey on both pixels
    std::vector<Rgba> want;
  };
  const Case cases[] = {
      // Stored Lab values mixed at weight 0.5, then inverted as stored values: L* 100 x
      // (1 - 0.65); a float document's a and b become 256/255 - v, so a* = 128 - 255 v (neutral
      // stays neutral).
      {"native: mixed and inverted in stored Lab",
       [](doc::Document& d) {
         d.layers.push_back(solid(d, {0, 0, 1, 1}, {0.8f, 0.6f, 0.4f, 1}));
         d.layers.back().opacity = 0.5f;
         d.layers.push_back(doc::Layer(
             "invert", doc::LayerContent{doc::adjust::Adjustment{doc::adjust::Invert{}}}));
       },
       {from_lab(35, 128 - 255 * (N + 0.6f) / 2, 128 - 255 * (N + 0.4f) / 2), from_lab(50, 0, 0)}},
      // A Multiply layer leaves the native path: Multiply works on sRGB values, while Normal
      // mixes in Lab (white at half opacity over L* 50 gives L* 75).
      {"Multiply in RGB, Normal mixed in Lab",
       [](doc::Document& d) {
         d.layers.push_back(solid(d, {0, 0, 1, 1}, {0.8f, N, N, 1}));
         d.layers.back().blend = M::Multiply;
         d.layers.push_back(solid(d, {1, 0, 2, 1}, {1, N, N, 1}));
         d.layers.back().opacity = 0.5f;
       },
       {{from_lab(50, 0, 0)[0] * from_lab(80, 0, 0)[0],
         from_lab(50, 0, 0)[1] * from_lab(80, 0, 0)[1],
         from_lab(50, 0, 0)[2] * from_lab(80, 0, 0)[2], 1},
        from_lab(75, 0, 0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc::Document d = document(ColorMode::Lab, SampleType::F32, 2, 1);
    d.layers.push_back(solid(d, d.bounds(), {0.5f, N, N, 1}));
    c.add(d);
    expect_pixels(render::render(d, d.bounds()), c.want, 2e-4f);
  }
  // The native path's own entry point gives the same values.
  doc::Document d = document(ColorMode::Lab, SampleType::F32, 2, 1);
  d.layers.push_back(solid(d, d.bounds(), {0.5f, N, N, 1}));
  d.layers.push_back(
      doc::Layer("invert", doc::LayerContent{doc::adjust::Adjustment{doc::adjust::Invert{}}}));
  const auto native = native_lab::render_lab(d, d.bounds(), 256);
  ASSERT_TRUE(native);
  const Rgba inverted = from_lab(50, 0, 0);
  expect_pixels(*native, {inverted, inverted}, 2e-4f);
}

TEST(DisplayRender, MultichannelOverItsInks) {
  // One plain channel at 0.25 everywhere prints grey 0.25 on the paper, the backdrop of every
  // render. Pixel 0: red, then a deep knockout at fill opacity 0 that reveals the backdrop;
  // pixel 1: blue at half opacity over the backdrop; pixel 2: the backdrop alone.
  doc::Document d = document(ColorMode::Multichannel, SampleType::F32, 3, 1);
  doc::AlphaChannel channel(
      "ink", raster::Surface(color::PixelFormat{ColorMode::Grayscale, SampleType::F32, false}));
  const float v[] = {0.25f};
  (void)channel.surface.fill_rect(d.bounds(), v);
  d.channels.push_back(std::move(channel));
  d.layers.push_back(solid(d, {0, 0, 1, 1}, {1, 0, 0, 1}));
  d.layers.push_back(solid(d, {0, 0, 1, 1}, {0, 1, 0, 1}));
  d.layers.back().fill_opacity = 0;
  d.layers.back().advanced.knockout = doc::advanced::Knockout::Deep;
  d.layers.push_back(solid(d, {1, 0, 2, 1}, {0, 0, 1, 1}));
  d.layers.back().opacity = 0.5f;
  const Rgba grey{0.25f, 0.25f, 0.25f, 1};
  const std::vector<Rgba> want{grey, {0.125f, 0.125f, 0.625f, 1}, grey};
  expect_pixels(render::render(d, d.bounds()), want, 1e-5f);
  expect_pixels(render::flatten(d), want, 1e-5f);
}

}  // namespace
