// Ink blending and ink buffers against values worked out by hand: light-value blending with its
// exactness rule, the over operator, text gamma on inks, special fill opacity, Dissolve, rounding
// to an integer depth, and tiling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "compose/cmyk/ink_blend.hpp"
#include "compose/spans.hpp"

namespace {

using namespace ostrel::compose;
using namespace ostrel::compose::cmyk;
using M = BlendMode;

TEST(InkBlend, LightValues) {
  Inks m = blend_ink(M::Multiply, {0.5f, 0, 0, 0, 1}, {0.2f, 0, 0, 0, 1});
  EXPECT_NEAR(m[0], 0.6f, 1e-6);  // 1 - 0.8 x 0.5
  EXPECT_EQ(m[1], 0.0f);
  EXPECT_EQ(m[2], 0.0f);
  EXPECT_EQ(m[3], 0.0f);
  const Ink d{0.3f, 0.7f, 0.123f, 0.9f, 1};
  const Ink s{0.6f, 0.1f, 0.456f, 0.2f, 1};
  EXPECT_EQ(blend_ink(M::Normal, d, s), (Inks{0.6f, 0.1f, 0.456f, 0.2f}));
  // Darken on light values: the larger ink wins, bit for bit.
  EXPECT_EQ(blend_ink(M::Darken, d, s), (Inks{0.6f, 0.7f, 0.456f, 0.9f}));
}

TEST(InkBlend, OverOperator) {
  const Ink d{0.1f, 0.2f, 0.3f, 0.4f, 1};
  const Ink s{0.9f, 0.8f, 0.7f, 0.6f, 1};
  EXPECT_EQ(composite_ink(M::Normal, d, s, 1.0f, 1.0f), s);
  EXPECT_EQ(composite_ink(M::Normal, d, s, 0.0f, 1.0f), d);
  EXPECT_EQ(composite_ink(M::Normal, {0, 0, 0, 0, 0}, s, 0.5f, 1.0f),
            (Ink{0.9f, 0.8f, 0.7f, 0.6f, 0.5f}));
  // Nothing over nothing keeps the backdrop as it is.
  const Ink ghost{0.3f, 0, 0, 0, 0};
  EXPECT_EQ(composite_ink(M::Normal, ghost, {1, 1, 1, 1, 0}, 1.0f, 1.0f), ghost);
  // Half over opaque: an ink equal on both sides stays exact, the others mix.
  Ink half = composite_ink(M::Normal, {0.2f, 0.5f, 0, 0, 1}, {0.6f, 0.5f, 0, 0, 1}, 0.5f, 1.0f);
  EXPECT_NEAR(half[0], 0.4f, 1e-6);
  EXPECT_EQ(half[1], 0.5f);
  EXPECT_EQ(half[4], 1.0f);
}

TEST(InkBlend, TextGammaOnInks) {
  // Black at 50 % over paper with gamma 1.45: (0.5 x 1 + 0.5 x 0)^1.45 = 0.366, encoded 0.639,
  // ink 1 - 0.639.
  Ink t = composite_ink(M::Normal, {0, 0, 0, 0, 1}, {0, 0, 0, 1, 1}, 0.5f, 1.45f);
  EXPECT_NEAR(t[3], 0.361f, 1e-3);
  EXPECT_EQ(t[0], 0.0f);
  EXPECT_EQ(t[4], 1.0f);
}

TEST(InkBlend, FillOpacity) {
  const Ink s{0.3f, 0.4f, 0.5f, 0.6f, 0.8f};
  Ink dodge = composite_ink_fill(M::ColorDodge, {0, 0, 0, 0, 0}, s, 1.0f, 0.5f, 1.0f);
  EXPECT_NEAR(dodge[4], 0.4f, 1e-6);
  EXPECT_NEAR(dodge[0], 0.3f, 1e-6);
  EXPECT_NEAR(composite_ink_fill(M::ColorDodge, {0, 0, 0, 0, 0}, s, 1.0f, 1.0f, 1.0f)[4], 0.8f,
              1e-6);
  // Multiply is not special: fill 0.5 at opacity 1 equals fill 1 at opacity 0.5.
  CmykBuffer a = CmykBuffer::transparent(Rect{0, 0, 2, 1});
  a.pixels[0] = {0.5f, 0.2f, 0.1f, 0.0f, 1};
  a.pixels[1] = {0.1f, 0.9f, 0.4f, 0.3f, 0.5f};
  CmykBuffer b = a;
  const Ink src[2] = {s, {0.7f, 0.1f, 0.2f, 0.9f, 1}};
  blend_into_fill(a, src, M::Multiply, 1.0f, 0.5f, 1.0f);
  blend_into_fill(b, src, M::Multiply, 0.5f, 1.0f, 1.0f);
  EXPECT_EQ(a.pixels, b.pixels);
}

TEST(InkBlend, DissolveKeepsOrReplaces) {
  CmykBuffer buf = CmykBuffer::transparent(Rect{-3, 7, 13, 11});
  std::vector<Ink> src(buf.pixels.size(), Ink{0.1f, 0.2f, 0.3f, 0.4f, 1});
  blend_into_fill(buf, src, M::Dissolve, 0.5f, 1.0f, 1.0f);
  for (std::size_t i = 0; i < buf.pixels.size(); ++i) {
    auto x = static_cast<std::int32_t>(-3 + static_cast<int>(i % 16));
    auto y = static_cast<std::int32_t>(7 + static_cast<int>(i / 16));
    Ink want = composite::dissolve_noise(x, y) < 0.5f ? Ink{0.1f, 0.2f, 0.3f, 0.4f, 1} : Ink{};
    EXPECT_EQ(buf.pixels[i], want) << i;
  }
}

TEST(InkBuffer, Quantize) {
  Ink p[2] = {{0.25f, 0.5f, 0.0f, 1.0f, 0.5f}, {0.1f, 0.9f, 0.3f, 0.7f, 1.0f}};
  quantize_inks(p, 255.0f);
  EXPECT_EQ(p[0], (Ink{64 / 255.0f, 127 / 255.0f, 0.0f, 1.0f, 128 / 255.0f}));
  for (float v : p[1]) {
    float light = (1.0f - v) * 255.0f;
    EXPECT_NEAR(light, std::round(light), 1e-3);
  }
}

TEST(InkBuffer, RenderWithTiles) {
  std::mutex m;
  std::vector<Rect> seen;
  CmykBuffer out = render_with(Rect{10, 20, 610, 320}, 256, [&](const Rect& r) {
    {
      std::lock_guard lock(m);
      seen.push_back(r);
    }
    CmykBuffer t = CmykBuffer::transparent(r);
    for (std::size_t i = 0; i < t.pixels.size(); ++i) {
      t.pixels[i] = {static_cast<float>(r.x0), static_cast<float>(r.y0), 0, 0, 1};
    }
    return t;
  });
  std::sort(seen.begin(), seen.end(),
            [](const Rect& a, const Rect& b) { return a.y0 != b.y0 ? a.y0 < b.y0 : a.x0 < b.x0; });
  const std::vector<Rect> want = {{10, 20, 266, 276},  {266, 20, 522, 276},  {522, 20, 610, 276},
                                  {10, 276, 266, 320}, {266, 276, 522, 320}, {522, 276, 610, 320}};
  EXPECT_EQ(seen, want);
  // Pixel (600, 300) comes from the tile at (522, 276).
  EXPECT_EQ(out.pixels[(300 - 20) * 600 + (600 - 10)], (Ink{522, 276, 0, 0, 1}));
  EXPECT_EQ(render_with(Rect{}, 256, [](const Rect& r) { return CmykBuffer::transparent(r); })
                .pixels.size(),
            0u);
}

}  // namespace
