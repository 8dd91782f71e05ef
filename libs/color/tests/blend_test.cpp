// Blend formulas against values worked out by hand from the formulas: every mode over a set of
// channel pairs, the whole-colour modes, the high-dynamic-range variant, compositing with its
// alpha edge cases, and the row functions agreeing bit for bit with the scalar ones.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "color/blend.hpp"

namespace {

using namespace ostrel::color::blend;
using M = BlendMode;

const float NAN_F = std::numeric_limits<float>::quiet_NaN();

// Channel pairs (backdrop, source) the table below is worked out for.
constexpr float PAIRS[7][2] = {{0.25f, 0.75f}, {0.75f, 0.25f}, {0.5f, 0.5f}, {1.0f, 0.0f},
                               {0.0f, 1.0f},   {0.75f, 0.75f}, {0.25f, 0.5f}};

struct ChannelRow {
  BlendMode mode;
  float expected[7];
};

const float THIRD = 0.25f / 0.75f;
const float TWO_THIRDS = 1.0f - 0.25f / 0.75f;
const float SOFT_F = 0.375f + 0.5f * std::sqrt(0.75f);

const ChannelRow CHANNEL_TABLE[] = {
    {M::Normal, {0.75f, 0.25f, 0.5f, 0.0f, 1.0f, 0.75f, 0.5f}},
    {M::PassThrough, {0.75f, 0.25f, 0.5f, 0.0f, 1.0f, 0.75f, 0.5f}},
    {M::Dissolve, {0.75f, 0.25f, 0.5f, 0.0f, 1.0f, 0.75f, 0.5f}},
    {M::Hue, {0.75f, 0.25f, 0.5f, 0.0f, 1.0f, 0.75f, 0.5f}},
    {M::Darken, {0.25f, 0.25f, 0.5f, 0.0f, 0.0f, 0.75f, 0.25f}},
    {M::Multiply, {0.1875f, 0.1875f, 0.25f, 0.0f, 0.0f, 0.5625f, 0.125f}},
    {M::ColorBurn, {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, TWO_THIRDS, 0.0f}},
    {M::LinearBurn, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f}},
    {M::Lighten, {0.75f, 0.75f, 0.5f, 1.0f, 1.0f, 0.75f, 0.5f}},
    {M::Screen, {0.8125f, 0.8125f, 0.75f, 1.0f, 1.0f, 0.9375f, 0.625f}},
    {M::ColorDodge, {1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.5f}},
    {M::LinearDodge, {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.75f}},
    {M::Overlay, {0.375f, 0.625f, 0.5f, 1.0f, 0.0f, 0.875f, 0.25f}},
    {M::SoftLight, {0.375f, 0.65625f, 0.5f, 1.0f, 0.0f, SOFT_F, 0.25f}},
    {M::HardLight, {0.625f, 0.375f, 0.5f, 0.0f, 1.0f, 0.875f, 0.25f}},
    {M::VividLight, {0.5f, 0.5f, 0.5f, 0.0f, 1.0f, 1.0f, 0.25f}},
    {M::LinearLight, {0.75f, 0.25f, 0.5f, 0.0f, 1.0f, 1.0f, 0.25f}},
    {M::PinLight, {0.5f, 0.5f, 0.5f, 0.0f, 1.0f, 0.75f, 0.25f}},
    {M::HardMix, {1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f}},
    {M::Difference, {0.5f, 0.5f, 0.0f, 1.0f, 1.0f, 0.0f, 0.25f}},
    {M::Exclusion, {0.625f, 0.625f, 0.5f, 1.0f, 1.0f, 0.375f, 0.5f}},
    {M::Subtract, {0.0f, 0.5f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f}},
    {M::Divide, {THIRD, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.5f}},
    {M::Reflect, {0.25f, 0.75f, 0.5f, 1.0f, 1.0f, 1.0f, 0.125f}},
    {M::Glow, {0.75f, 0.25f, 0.5f, 1.0f, 1.0f, 1.0f, THIRD}},
    {M::Negation, {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.75f}},
    // 0.25 -> 64, 0.75 -> 191, 0.5 -> 128 (halves away from zero): 64 ^ 191 = 255, 64 ^ 128 = 192.
    {M::Xor, {1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 192.0f / 255.0f}},
    {M::PaintNetColorBurn, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, TWO_THIRDS, 0.0f}},
    {M::PaintNetColorDodge, {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.5f}},
};

TEST(BlendFormulas, ChannelTable) {
  for (const auto& row : CHANNEL_TABLE) {
    for (int p = 0; p < 7; ++p) {
      float cb = PAIRS[p][0];
      float cs = PAIRS[p][1];
      SCOPED_TRACE(testing::Message() << to_string(row.mode) << " cb=" << cb << " cs=" << cs);
      EXPECT_EQ(channel(row.mode, cb, cs, 1.0f), row.expected[p]);
      // Only LinearDodge and Divide read the upper bound; here it only changes their capped values.
      float hdr = channel(row.mode, cb, cs, HDR_UPPER);
      if (row.mode == M::LinearDodge && p == 5) {
        EXPECT_EQ(hdr, 1.5f);
      } else if (row.mode == M::Divide && p == 1) {
        EXPECT_EQ(hdr, 3.0f);
      } else {
        EXPECT_EQ(hdr, row.expected[p]);
      }
    }
  }
}

TEST(BlendFormulas, ChannelEdges) {
  struct Case {
    BlendMode mode;
    float cb;
    float cs;
    float expected;
  };
  const Case cases[] = {
      {M::ColorBurn, 1.0f, 0.0f, 1.0f},
      {M::PaintNetColorBurn, 1.0f, 0.0f, 0.0f},
      {M::ColorDodge, 0.0f, 1.0f, 0.0f},
      {M::PaintNetColorDodge, 0.0f, 1.0f, 1.0f},
      {M::Divide, 0.5f, 0.0f, 1.0f},
      {M::Divide, 0.0f, 0.0f, 0.0f},
      {M::Divide, 0.5f, -1.0f, 1.0f},
      {M::LinearLight, 0.75f, 0.75f, 1.0f},
      {M::LinearLight, 0.0f, 0.25f, 0.0f},
      {M::HardMix, 0.5f, 0.5f, 1.0f},
      {M::HardMix, 0.9999f, 0.0f, 1.0f},  // the backdrop threshold comes before Cs <= 0
      {M::HardMix, 0.0001f, 1.0f, 0.0f},  // the backdrop threshold comes before Cs >= 1
      {M::HardMix, NAN_F, 0.75f, 1.0f},   // min(1, NaN) ignores the NaN quotient: v = 1
      {M::Xor, 1.0f, 0.5f, 127.0f / 255.0f},
      {M::Xor, 2.0f, 0.5f, 127.0f / 255.0f},
      {M::Xor, -3.0f, 0.25f, 64.0f / 255.0f},
      {M::Xor, 0.3f, 0.3f, 0.0f},
      {M::Xor, NAN_F, 1.0f, 1.0f},
      {M::Xor, NAN_F, NAN_F, 0.0f},
      {M::SoftLight, -0.5f, 0.75f, -0.25f},  // D = 0 for a negative backdrop
      {M::Multiply, 2.0f, 3.0f, 6.0f},       // nothing bounds it
      {M::Screen, 2.0f, 0.5f, 1.5f},
      {M::Darken, NAN_F, 0.25f, 0.25f},  // min ignores NaN
      {M::Lighten, 0.25f, NAN_F, 0.25f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << to_string(c.mode) << " cb=" << c.cb << " cs=" << c.cs);
    EXPECT_EQ(channel(c.mode, c.cb, c.cs, 1.0f), c.expected);
  }
  EXPECT_EQ(reflect(0.5f, 0.5f), 0.5f);
  EXPECT_EQ(reflect(0.0f, 1.0f), 1.0f);
}

TEST(BlendFormulas, HighDynamicRangeLiftsOnlyTheUpperBound) {
  const Rgb cb = {1.0f, 0.75f, 0.25f};
  const Rgb cs = {0.25f, 0.5f, 0.0f};
  EXPECT_EQ(blend_rgb(M::Divide, cb, cs), (Rgb{1.0f, 1.0f, 1.0f}));
  EXPECT_EQ(blend_rgb_hdr(M::Divide, cb, cs), (Rgb{4.0f, 1.5f, 1.0f}));
  EXPECT_EQ(blend_rgb(M::LinearDodge, cb, cs), (Rgb{1.0f, 1.0f, 0.25f}));
  EXPECT_EQ(blend_rgb_hdr(M::LinearDodge, cb, cs), (Rgb{1.25f, 1.25f, 0.25f}));
  // Separable modes are bounded by 1 under blend_rgb_within whatever U is.
  EXPECT_EQ(blend_rgb_within(M::LinearDodge, cb, cs, HDR_UPPER), (Rgb{1.0f, 1.0f, 0.25f}));
  EXPECT_EQ(blend_rgb_hdr(M::LinearLight, {0.75f, 0, 0}, {0.75f, 0, 0})[0], 1.0f);

  // Color over a backdrop of luminosity 2: clipped to a grey of that luminosity at U = 1, left as
  // computed with the bound lifted. Lum(1, 0, 0) = 0.3, so the shifted source is (2.7, 1.7, 1.7).
  const Rgb bright = {2.0f, 2.0f, 2.0f};
  Rgb clipped = blend_rgb(M::Color, bright, {1.0f, 0.0f, 0.0f});
  EXPECT_NEAR(clipped[0], 2.0f, 1e-6f);
  EXPECT_EQ(clipped[0], clipped[1]);
  EXPECT_EQ(clipped[1], clipped[2]);
  Rgb lifted = blend_rgb_hdr(M::Color, bright, {1.0f, 0.0f, 0.0f});
  EXPECT_NEAR(lifted[0], 2.7f, 1e-6f);
  EXPECT_NEAR(lifted[1], 1.7f, 1e-6f);
  EXPECT_NEAR(lifted[2], 1.7f, 1e-6f);
}

TEST(BlendFormulas, WholeColourModes) {
  // Lum(cb) = 0.15 + 0.1475 + 0.0825 = 0.38, Lum(cs) = 0.3 + 0.295 = 0.595, Sat(cb) = 0.5.
  const Rgb cb = {0.5f, 0.25f, 0.75f};
  const Rgb cs = {1.0f, 0.5f, 0.0f};
  struct Case {
    BlendMode mode;
    Rgb expected;
  };
  const Case cases[] = {
      {M::DarkerColor, cb},
      {M::LighterColor, cs},
      // set_sat(cs, 0.5) = (0.5, 0.25, 0), luminosity 0.2975, shifted by 0.0825.
      {M::Hue, {0.5825f, 0.3325f, 0.0825f}},
      // set_sat(cb, 1) = (0.5, 0, 1), shifted by 0.12 to (0.62, 0.12, 1.12), then clipped at 1:
      // 0.38 + 0.62 (c - 0.38) / 0.74.
      {M::Saturation, {0.58108108f, 0.16216216f, 1.0f}},
      // cs shifted by -0.215 to (0.785, 0.285, -0.215), then lifted: 0.38 + 0.38 (c - 0.38) /
      // 0.595.
      {M::Color, {0.63865546f, 0.31932773f, 0.0f}},
      {M::Luminosity, {0.715f, 0.465f, 0.965f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(to_string(c.mode));
    Rgb got = blend_rgb(c.mode, cb, cs);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(got[i], c.expected[i], 2e-7f) << i;
    }
    if (c.mode != M::Saturation) {
      EXPECT_EQ(blend_rgb_hdr(c.mode, cb, cs), got);  // nothing else reaches the upper clip
    }
  }
  Rgb unclipped = blend_rgb_hdr(M::Saturation, cb, cs);
  EXPECT_NEAR(unclipped[0], 0.62f, 1e-6f);
  EXPECT_NEAR(unclipped[1], 0.12f, 1e-6f);
  EXPECT_NEAR(unclipped[2], 1.12f, 1e-6f);
  // Lum(0.11, 0, 0) and Lum(0, 0, 0.3) are the same f32: equal luminosities give the backdrop.
  const Rgb a = {0.11f, 0.0f, 0.0f};
  const Rgb b = {0.0f, 0.0f, 0.3f};
  EXPECT_EQ(blend_rgb(M::DarkerColor, a, b), a);
  EXPECT_EQ(blend_rgb(M::LighterColor, a, b), a);
}

TEST(BlendFormulas, LuminosityAndSaturationOperations) {
  EXPECT_EQ(set_lum({1.0f, 1.0f, 1.0f}, 2.0f), (Rgb{2.0f, 2.0f, 2.0f}));
  EXPECT_EQ(set_lum_within({1.0f, 1.0f, 1.0f}, 2.0f, HDR_UPPER), (Rgb{2.0f, 2.0f, 2.0f}));
  // Shifted channels below 0 with a target luminosity <= 0: a grey of that luminosity.
  Rgb grey = set_lum({0.0f, 0.0f, 1.0f}, -0.5f);
  EXPECT_EQ(grey[0], grey[1]);
  EXPECT_EQ(grey[1], grey[2]);
  EXPECT_NEAR(grey[0], -0.5f, 1e-6f);

  EXPECT_EQ(set_sat({0.5f, 0.5f, 0.5f}, 0.7f), (Rgb{0.0f, 0.0f, 0.0f}));
  // Equal top channels: the later one (B) is the maximum, G the middle.
  EXPECT_EQ(set_sat({0.2f, 0.8f, 0.8f}, 0.4f), (Rgb{0.0f, 0.4f, 0.4f}));
  EXPECT_EQ(set_sat({0.2f, 0.6f, 1.0f}, 0.5f),
            (Rgb{0.0f, (0.5f * (0.6f - 0.2f)) / (1.0f - 0.2f), 0.5f}));
  EXPECT_EQ(set_sat({1.0f, 0.25f, 0.5f}, 1.0f), (Rgb{1.0f, 0.0f, 0.25f / 0.75f}));
}

TEST(BlendFormulas, Composite) {
  const Rgba b = {0.5f, 0.25f, 1.0f, 0.5f};
  const Rgba s = {0.5f, 1.0f, 0.0f, 0.5f};
  // Multiply: B = (0.25, 0.25, 0); wb = 0.25, ao = 0.75, ws = 0.25, wx = 0.25.
  Rgba over = composite(M::Multiply, b, s, 1.0f);
  EXPECT_EQ(over, (Rgba{0.3125f / 0.75f, 0.5f, 0.25f / 0.75f, 0.75f}));
  // Atop: c = cb (1 - 0.5) + B 0.5, alpha stays 0.5.
  EXPECT_EQ(composite_atop(M::Multiply, b, s, 1.0f), (Rgba{0.375f, 0.25f, 0.5f, 0.5f}));
  // Half opacity: as = 0.25; wb = 0.375, ao = 0.625, ws = 0.125, wx = 0.125.
  EXPECT_EQ(composite(M::Normal, b, s, 0.5f),
            (Rgba{((0.5f * 0.375f + 0.5f * 0.125f) + 0.5f * 0.125f) / 0.625f,
                  ((0.25f * 0.375f + 1.0f * 0.125f) + 1.0f * 0.125f) / 0.625f,
                  ((1.0f * 0.375f + 0.0f) + 0.0f) / 0.625f, 0.625f}));

  // Nothing to lay down: the backdrop comes back unchanged, alpha included.
  const Rgba odd = {NAN_F, -1.0f, 7.0f, 0.3f};
  for (float opacity : {0.0f, -1.0f}) {
    Rgba same = composite(M::Screen, odd, s, opacity);
    EXPECT_TRUE(std::isnan(same[0]));
    EXPECT_EQ(same[1], -1.0f);
    EXPECT_EQ(same[3], 0.3f);
  }
  EXPECT_EQ(composite(M::Screen, b, {1, 1, 1, 0.0f}, 1.0f), b);
  EXPECT_EQ(composite_atop(M::Screen, b, {1, 1, 1, 0.0f}, 1.0f), b);

  // Opaque over opaque: the blended colour.
  EXPECT_EQ(composite(M::Difference, {0.75f, 0.25f, 0.5f, 1}, {0.25f, 0.75f, 0.5f, 1}, 1.0f),
            (Rgba{0.5f, 0.5f, 0.0f, 1.0f}));
  // Over a transparent backdrop: (Cs as) / as with alpha as.
  const Rgba clear = {0.2f, 0.4f, 0.6f, 0.0f};
  const Rgba src = {0.3f, 0.7f, 0.9f, 0.8f};
  EXPECT_EQ(composite(M::Multiply, clear, src, 0.5f),
            (Rgba{(0.3f * 0.4f) / 0.4f, (0.7f * 0.4f) / 0.4f, (0.9f * 0.4f) / 0.4f, 0.4f}));
  // Atop a transparent backdrop: the colour changes, the alpha stays 0.
  Rgba atop = composite_atop(M::Multiply, clear, src, 0.5f);
  EXPECT_EQ(atop, (Rgba{0.2f * 0.6f + (0.2f * 0.3f) * 0.4f, 0.4f * 0.6f + (0.4f * 0.7f) * 0.4f,
                        0.6f * 0.6f + (0.6f * 0.9f) * 0.4f, 0.0f}));
  // A resulting alpha of 0 or less gives transparent black.
  EXPECT_EQ(composite(M::Normal, {1, 1, 1, -2.0f}, {1, 1, 1, 1}, 0.5f), (Rgba{0, 0, 0, 0}));
}

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The row functions run the mode chosen once per row; they must equal the scalar functions bit for
// bit, for in-range, out-of-range and NaN inputs and for rows written in place.
TEST(BlendRows, MatchTheScalarFunctions) {
  constexpr std::size_t PIXELS = 257;
  std::mt19937 rng(12345);
  std::uniform_real_distribution<float> in_range(0.0f, 1.0f);
  std::uniform_real_distribution<float> wide(-0.5f, 2.0f);
  std::vector<float> b(PIXELS * 4);
  std::vector<float> s(PIXELS * 4);
  for (std::size_t i = 0; i < b.size(); ++i) {
    b[i] = i % 5 == 0 ? wide(rng) : in_range(rng);
    s[i] = i % 7 == 0 ? wide(rng) : in_range(rng);
  }
  b[8] = NAN_F;
  s[13] = NAN_F;
  s[7] = 0.0f;  // a transparent source pixel
  std::vector<float> row(PIXELS * 4);
  std::vector<float> rgb_row(PIXELS * 3);
  for (std::uint8_t m = 0; m < BLEND_MODE_COUNT; ++m) {
    auto mode = static_cast<BlendMode>(m);
    SCOPED_TRACE(std::string(to_string(mode)));
    composite_row(mode, b, s, 0.75f, row);
    for (std::size_t p = 0; p < PIXELS; ++p) {
      Rgba want = composite(mode, {b[4 * p], b[4 * p + 1], b[4 * p + 2], b[4 * p + 3]},
                            {s[4 * p], s[4 * p + 1], s[4 * p + 2], s[4 * p + 3]}, 0.75f);
      for (int c = 0; c < 4; ++c) {
        ASSERT_TRUE(same_bits(row[4 * p + c], want[c])) << "pixel " << p << " channel " << c;
      }
    }
    std::vector<float> in_place = b;
    composite_atop_row(mode, in_place, s, 0.75f, in_place);
    for (std::size_t p = 0; p < PIXELS; ++p) {
      Rgba want = composite_atop(mode, {b[4 * p], b[4 * p + 1], b[4 * p + 2], b[4 * p + 3]},
                                 {s[4 * p], s[4 * p + 1], s[4 * p + 2], s[4 * p + 3]}, 0.75f);
      for (int c = 0; c < 4; ++c) {
        ASSERT_TRUE(same_bits(in_place[4 * p + c], want[c])) << "pixel " << p << " channel " << c;
      }
    }
    for (Range range : {Range::Standard, Range::Hdr}) {
      blend_rgb_row(mode, range, std::span(b).first(PIXELS * 3), std::span(s).first(PIXELS * 3),
                    rgb_row);
      for (std::size_t p = 0; p < PIXELS; ++p) {
        Rgb cb = {b[3 * p], b[3 * p + 1], b[3 * p + 2]};
        Rgb cs = {s[3 * p], s[3 * p + 1], s[3 * p + 2]};
        Rgb want = range == Range::Hdr ? blend_rgb_hdr(mode, cb, cs) : blend_rgb(mode, cb, cs);
        for (int c = 0; c < 3; ++c) {
          ASSERT_TRUE(same_bits(rgb_row[3 * p + c], want[c])) << "pixel " << p << " channel " << c;
        }
      }
    }
  }
}

}  // namespace
