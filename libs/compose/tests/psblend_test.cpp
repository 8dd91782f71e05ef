// The compositor's blend arithmetic against values worked out by hand from the formulas: the over
// operator with its alpha edge cases, the modes computed with their own thresholds, fill opacity
// in the special modes, the float ceiling, Lab mixing, text gamma and the Normal span.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "compose/psblend.hpp"

namespace {

using namespace ostrel::compose::psblend;
using M = BlendMode;

void expect_near(const Rgba& got, const Rgba& want, float tol = 1e-6f) {
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(got[i], want[i], tol) << "component " << i;
  }
}

TEST(Psblend, OverOperator) {
  struct Case {
    const char* name;
    M mode;
    Rgba b, s;
    float opacity;
    Rgba want;
  };
  const Case cases[] = {
      // as = 0.4 over nothing: the source colour with alpha 0.4.
      {"normal over transparent",
       M::Normal,
       {0.2f, 0.4f, 0.6f, 0},
       {0.5f, 0.25f, 1, 0.8f},
       0.5f,
       {0.5f, 0.25f, 1, 0.4f}},
      // wb = 0.75, ao = 1.
      {"normal quarter over opaque",
       M::Normal,
       {1, 0, 0, 1},
       {0, 0, 1, 1},
       0.25f,
       {0.75f, 0, 0.25f, 1}},
      {"multiply opaque",
       M::Multiply,
       {0.5f, 0.5f, 0.5f, 1},
       {0.5f, 1, 0, 1},
       1,
       {0.25f, 0.5f, 0, 1}},
      // wb = 0, ao = 1: 0.5 x (1 - 0.5) + 0.75 x 0.5.
      {"screen over half backdrop",
       M::Screen,
       {0.5f, 0.5f, 0.5f, 0.5f},
       {0.5f, 0.5f, 0.5f, 1},
       1,
       {0.625f, 0.625f, 0.625f, 1}},
      // as = 0.5 over ab = 0.5: wb = 0.25, ao = 0.75;
      // (0.8 x 0.25 + 0.4 x 0.5 x 0.5 + 0.32 x 0.5 x 0.5) / 0.75 = 0.5067.
      {"multiply half over half",
       M::Multiply,
       {0.8f, 0.8f, 0.8f, 0.5f},
       {0.4f, 0.4f, 0.4f, 1},
       0.5f,
       {0.38f / 0.75f, 0.38f / 0.75f, 0.38f / 0.75f, 0.75f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_near(composite(c.mode, c.b, c.s, c.opacity), c.want);
  }
}

TEST(Psblend, InvisibleSourceLeavesBackdropExactly) {
  const Rgba b{0.3f, 0.6f, 0.9f, 0.0f};
  for (M mode : {M::Normal, M::Multiply, M::ColorDodge, M::Hue}) {
    EXPECT_EQ(composite(mode, b, {1, 0, 0, 0}, 1.0f), b);
    EXPECT_EQ(composite(mode, b, {1, 0, 0, 1}, 0.0f), b);
    EXPECT_EQ(composite_fill(mode, b, {1, 0, 0, 0}, 1.0f, 0.5f, 1.45f), b);
  }
  // Over a transparent backdrop every mode shows the source colour.
  EXPECT_EQ(composite(M::Multiply, {0.3f, 0.6f, 0.9f, 0.0f}, {1, 0, 0, 1}, 1.0f),
            (Rgba{1, 0, 0, 1}));
}

TEST(Psblend, OwnThresholds) {
  EXPECT_EQ(blend_rgb(M::ColorBurn, {0.99995f, 1, 0.5f}, {0, 0.2f, 1}), (Rgb{1, 1, 0.5f}));
  EXPECT_EQ(blend_rgb(M::ColorDodge, {0.00005f, 0, 0.5f}, {1, 0.9f, 0}), (Rgb{0, 0, 0.5f}));
  // Vivid Light without a threshold on cb: 1 - min(0.99995 / (2 x 0.25), 1) = 0.
  EXPECT_EQ(blend_rgb(M::VividLight, {0.00005f, 0.5f, 0.5f}, {0.25f, 0.75f, 1})[0], 0.0f);
  EXPECT_EQ(blend_rgb(M::VividLight, {0.5f, 0.5f, 0.5f}, {0.25f, 0.75f, 1}), (Rgb{0, 1, 1}));
  for (float cb : {0.0f, 0.2f, 0.5f, 0.51f, 1.0f}) {
    for (float cs : {0.0f, 0.3f, 0.5f, 0.7f, 1.0f}) {
      float v = blend_rgb(M::HardMix, {cb, cb, cb}, {cs, cs, cs})[0];
      EXPECT_TRUE(v == 0.0f || v == 1.0f);
    }
  }
}

TEST(Psblend, FillFoldsIntoTheBlend) {
  const Rgb cb{0.3f, 0.6f, 1.2f};
  const Rgb cs{0.9f, 0.1f, 0.4f};
  // Fill 0 moves the source to the mode's neutral colour and the blend gives the backdrop back.
  for (M mode : {M::ColorDodge, M::ColorBurn, M::VividLight, M::LinearLight}) {
    Rgb got = blend_rgb_fill(mode, {0.3f, 0.6f, 0.8f}, cs, 0.0f);
    EXPECT_NEAR(got[0], 0.3f, 1e-6) << static_cast<int>(mode);
    EXPECT_NEAR(got[1], 0.6f, 1e-6) << static_cast<int>(mode);
  }
  EXPECT_EQ(blend_rgb_fill(M::HardMix, cb, cs, 0.0f), (Rgb{0.3f, 0.6f, 1.0f}));
  // Hard Mix at fill 0.5: clamp((cb - 0.5 (1 - cs)) / 0.5).
  Rgb hm = blend_rgb_fill(M::HardMix, {0.5f, 0.5f, 0.5f}, {0.9f, 0.1f, 0.5f}, 0.5f);
  EXPECT_NEAR(hm[0], 0.9f, 1e-6);
  EXPECT_NEAR(hm[1], 0.1f, 1e-6);
  EXPECT_NEAR(hm[2], 0.5f, 1e-6);
  // A mode that is not special ignores the fill.
  EXPECT_EQ(blend_rgb_fill(M::Multiply, cb, cs, 0.2f), blend_rgb(M::Multiply, cb, cs));
  EXPECT_TRUE(fill_is_special(M::Difference));
  EXPECT_FALSE(fill_is_special(M::Multiply));
  EXPECT_FALSE(fill_is_special(M::Exclusion));
}

TEST(Psblend, SpecialFillComposite) {
  // Over an opaque backdrop fill 0 gives the backdrop with alpha 1; over a transparent one,
  // transparent black (the fill scales the coverage there).
  expect_near(
      composite_fill(M::ColorDodge, {0.3f, 0.6f, 0.8f, 1}, {0.9f, 0.1f, 0.4f, 1}, 1.0f, 0.0f, 1.0f),
      {0.3f, 0.6f, 0.8f, 1});
  EXPECT_EQ(
      composite_fill(M::ColorDodge, {0.3f, 0.6f, 0.8f, 0}, {0.9f, 0.1f, 0.4f, 1}, 1.0f, 0.0f, 1.0f),
      (Rgba{0, 0, 0, 0}));
  // Fill 0.5 over transparent: alpha 0.5 x opacity x source alpha, the source colour.
  expect_near(
      composite_fill(M::ColorDodge, {0, 0, 0, 0}, {0.9f, 0.1f, 0.4f, 0.8f}, 0.5f, 0.5f, 1.0f),
      {0.9f, 0.1f, 0.4f, 0.2f});
  // Multiply is not special: fill 0.5 acts as opacity.
  EXPECT_EQ(
      composite_fill(M::Multiply, {0.8f, 0.8f, 0.8f, 1}, {0.4f, 0.5f, 0.6f, 1}, 1.0f, 0.5f, 1.0f),
      composite(M::Multiply, {0.8f, 0.8f, 0.8f, 1}, {0.4f, 0.5f, 0.6f, 1}, 0.5f));
}

TEST(Psblend, FloatCeiling) {
  EXPECT_EQ(blend_rgb(M::LinearDodge, {0.8f, 0, 0}, {0.7f, 0, 0})[0], 1.0f);
  with_hdr(true, [] {
    EXPECT_NEAR(blend_rgb(M::LinearDodge, {0.8f, 0, 0}, {0.7f, 0, 0})[0], 1.5f, 1e-6);
    EXPECT_EQ(blend_rgb(M::ColorDodge, {0.8f, 0, 0}, {0.7f, 0, 0})[0], 1.0f);
  });
  EXPECT_FALSE(hdr());
}

TEST(Psblend, LabMixOnlyOverCoveredBackdrop) {
  with_lab_mix(true, [] {
    // Over nothing the plain mix gives the source exactly.
    EXPECT_EQ(composite(M::Normal, {0.1f, 0.2f, 0.3f, 0}, {0.9f, 0.5f, 0.1f, 1}, 0.5f),
              (Rgba{0.9f, 0.5f, 0.1f, 0.5f}));
    // Half black over opaque white mixes L* halfway: L* 50 is grey 0.4663 in sRGB, not 0.5.
    Rgba mixed = composite(M::Normal, {1, 1, 1, 1}, {0, 0, 0, 1}, 0.5f);
    EXPECT_NEAR(mixed[0], 0.4663f, 2e-3);
    EXPECT_NEAR(mixed[1], 0.4663f, 2e-3);
    EXPECT_EQ(mixed[3], 1.0f);
  });
  EXPECT_FALSE(lab_mix());
  EXPECT_NEAR(composite(M::Normal, {1, 1, 1, 1}, {0, 0, 0, 1}, 0.5f)[0], 0.5f, 1e-7);
}

TEST(Psblend, TextGamma) {
  EXPECT_EQ(text_gamma(), 1.45f);
  // 50 % black over white: the weighted sum 0.5 of the decoded inputs, raised to 1.45, encoded:
  // 0.366 -> 0.639, against 0.5 at gamma 1.
  Rgba g = composite_gamma(M::Normal, {1, 1, 1, 1}, {0, 0, 0, 1}, 0.5f, 1.45f);
  EXPECT_NEAR(g[0], 0.639f, 1e-3);
  EXPECT_EQ(g[3], 1.0f);
  EXPECT_EQ(composite_gamma(M::Normal, {1, 1, 1, 1}, {0, 0, 0, 1}, 0.5f, 1.0f)[0], 0.5f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::pair<float, float> cases[] = {{0.5f, 1.0f},
                                           {3.0f, 2.2f},
                                           {1.8f, 1.8f},
                                           {nan, 1.45f},
                                           {std::numeric_limits<float>::infinity(), 1.45f}};
  for (auto [in, out] : cases) {
    set_text_gamma(in);
    EXPECT_EQ(text_gamma(), out);
  }
  set_text_gamma(1.45f);
}

TEST(Psblend, NormalSpanTouchesOnlyTheShorterLength) {
  std::vector<Rgba> dst(20, Rgba{1, 0, 0, 1});
  std::vector<Rgba> src(13, Rgba{0, 0, 1, 1});
  src[5] = {0, 1, 0, 0};  // invisible: untouched
  composite_normal_rgb_span(dst, src, 0.25f);
  for (std::size_t i = 0; i < 20; ++i) {
    Rgba want = i < 13 && i != 5 ? Rgba{0.75f, 0, 0.25f, 1} : Rgba{1, 0, 0, 1};
    EXPECT_EQ(dst[i], want) << i;
  }
  // The span and the scalar rule agree bit for bit on random pixels.
  std::vector<Rgba> a(37);
  std::vector<Rgba> s(37);
  for (std::size_t i = 0; i < 37; ++i) {
    float f = static_cast<float>(i) / 37.0f;
    a[i] = {f, 1 - f, f * f, (i % 3) / 2.0f};
    s[i] = {1 - f * f, f, 0.5f, (i % 4) / 3.0f};
  }
  std::vector<Rgba> b = a;
  composite_normal_rgb_span(b, s, 0.7f);
  for (std::size_t i = 0; i < 37; ++i) {
    Rgba want = s[i][3] > 0 ? composite(M::Normal, a[i], s[i], 0.7f) : a[i];
    EXPECT_EQ(b[i], want) << i;
  }
}

TEST(Psblend, SpanLoopsEqualTheScalarRuleInEveryMode) {
  std::vector<Rgba> a(61);
  std::vector<Rgba> s(61);
  for (std::size_t i = 0; i < a.size(); ++i) {
    float f = static_cast<float>(i) / 61.0f;
    a[i] = {f, 1 - f, f * f, (i % 5) / 4.0f};
    s[i] = {1 - f * f, f * 0.5f, (i % 7) / 6.0f, (i % 4) / 3.0f};
  }
  for (std::size_t m = 0; m < ostrel::color::blend::BLEND_MODE_COUNT; ++m) {
    const auto mode = static_cast<BlendMode>(m);
    for (bool float_depth : {false, true}) {
      with_hdr(float_depth, [&] {
        std::vector<Rgba> b = a;
        composite_span(mode, b, s, 0.8f, 1.0f);
        for (std::size_t i = 0; i < a.size(); ++i) {
          Rgba want = s[i][3] > 0 ? composite(mode, a[i], s[i], 0.8f) : a[i];
          EXPECT_EQ(b[i], want) << "mode " << m << " pixel " << i;
        }
      });
    }
  }
}

}  // namespace
