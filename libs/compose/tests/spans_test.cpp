// Span blending: the position noise of Dissolve, the fill-opacity routing, mixing back adjusted
// copies, rounding after adjustments, and the buffer conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "compose/bands.hpp"
#include "compose/psblend.hpp"
#include "compose/spans.hpp"

namespace {

using namespace ostrel::compose;
using namespace ostrel::compose::composite;
using M = BlendMode;

TEST(Spans, DissolveNoiseIsFixedByPosition) {
  struct Case {
    std::int32_t x, y;
    int code;
  };
  for (auto c : {Case{0, 0, 21241}, Case{1, 0, 36135}, Case{0, 1, 913}, Case{-1, 0, 13846}}) {
    EXPECT_EQ(dissolve_noise(c.x, c.y), c.code / 65536.0f) << c.x << "," << c.y;
  }
}

TEST(Spans, DissolveReplacesOrKeeps) {
  Buffer b = Buffer::filled(Rect{0, 0, 16, 4}, {1, 0, 0, 1});
  Buffer s = Buffer::filled(Rect{0, 0, 16, 4}, {0, 0, 1, 1});
  Buffer all = b;
  blend_into(all, s, M::Dissolve, 1.0f);
  EXPECT_EQ(all.pixels, s.pixels);
  Buffer none = b;
  blend_into(none, s, M::Dissolve, 0.0f);
  EXPECT_EQ(none.pixels, b.pixels);
  Buffer half = b;
  blend_into(half, s, M::Dissolve, 0.5f);
  for (std::int32_t y = 0; y < 4; ++y) {
    for (std::int32_t x = 0; x < 16; ++x) {
      const Rgba& p = half.row(y)[static_cast<std::size_t>(x)];
      EXPECT_EQ(p, (dissolve_noise(x, y) < 0.5f ? Rgba{0, 0, 1, 1} : Rgba{1, 0, 0, 1}));
    }
  }
}

TEST(Spans, FillRouting) {
  Buffer base = Buffer::filled(Rect{0, 0, 4, 1}, {0.6f, 0.4f, 0.2f, 0.5f});
  Buffer src = Buffer::filled(Rect{0, 0, 4, 1}, {0.5f, 0.9f, 0.3f, 0.8f});
  // Multiply is not special: fill 0.5 is opacity x 0.5.
  Buffer a = base;
  Buffer b = base;
  blend_into_fill(a, src, M::Multiply, 0.8f, 0.5f, 1.0f);
  blend_into_g(b, src, M::Multiply, 0.8f * 0.5f, 1.0f);
  EXPECT_EQ(a.pixels, b.pixels);
  // Color Dodge is: the special composite.
  Buffer c = base;
  blend_into_fill(c, src, M::ColorDodge, 0.8f, 0.5f, 1.0f);
  EXPECT_EQ(c.pixels[0], psblend::composite_fill(M::ColorDodge, base.pixels[0], src.pixels[0], 0.8f,
                                                 0.5f, 1.0f));
  EXPECT_NE(c.pixels[0], base.pixels[0]);
}

TEST(Spans, BlendBack) {
  Buffer b = Buffer::filled(Rect{0, 0, 3, 1}, {0, 0, 0, 0.5f});
  Buffer adjusted = Buffer::filled(Rect{0, 0, 3, 1}, {1, 1, 1, 1});
  Buffer zero = b;
  blend_back(zero, adjusted, M::Normal, 0.0f, std::nullopt, 1.0f);
  EXPECT_EQ(zero.pixels, b.pixels);
  Buffer quarter = b;
  const float mask[] = {1.0f, 0.5f, 0.0f};
  blend_back(quarter, adjusted, M::Normal, 0.5f, std::span<const float>(mask), 1.0f);
  EXPECT_EQ(quarter.pixels[0], (Rgba{0.5f, 0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(quarter.pixels[1], (Rgba{0.25f, 0.25f, 0.25f, 0.5f}));
  EXPECT_EQ(quarter.pixels[2], b.pixels[2]);
  // Another mode blends the adjusted colour first: Screen of 0.5 over 0.5 is 0.75.
  Buffer screen = Buffer::filled(Rect{0, 0, 1, 1}, {0.5f, 0.5f, 0.5f, 1});
  blend_back(screen, Buffer::filled(Rect{0, 0, 1, 1}, {0.5f, 0.5f, 0.5f, 1}), M::Screen, 1.0f,
             std::nullopt, 1.0f);
  EXPECT_EQ(screen.pixels[0], (Rgba{0.75f, 0.75f, 0.75f, 1}));
}

TEST(Spans, QuantumAndRounding) {
  EXPECT_EQ(adjustment_quantum(ostrel::color::SampleType::U8), 255.0f);
  EXPECT_EQ(adjustment_quantum(ostrel::color::SampleType::U16), 32768.0f);
  EXPECT_FALSE(adjustment_quantum(ostrel::color::SampleType::F32));
  Buffer b = Buffer::filled(Rect{0, 0, 1, 1}, {0.5f, 0.1f, 1.0f, 0.3f});
  quantize(b, 255.0f);
  EXPECT_EQ(b.pixels[0], (Rgba{128 / 255.0f, 26 / 255.0f, 1.0f, 77 / 255.0f}));
}

TEST(Buffer, Conversions) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Buffer b = Buffer::filled(Rect{2, 3, 4, 4}, {0.5f, 1.2f, -0.3f, nan});
  b.pixels[1] = {1, 0, 0, 0.5f};
  auto image = b.to_rgba8();
  EXPECT_EQ(image.width, 2u);
  EXPECT_EQ(image.height, 1u);
  EXPECT_EQ(image.pixels, (std::vector<std::uint8_t>{128, 255, 0, 0, 255, 0, 0, 128}));
  Buffer t = Buffer::transparent(Rect{0, 0, 2, 1});
  t.pixels[1] = {1, 0, 0, 0.5f};
  Buffer flat = t.over_background({1, 1, 1});
  EXPECT_EQ(flat.pixels[0], (Rgba{1, 1, 1, 1}));
  EXPECT_EQ(flat.pixels[1], (Rgba{1, 0.5f, 0.5f, 1}));
  EXPECT_EQ(t.pixels[1], (Rgba{1, 0, 0, 0.5f}));
  EXPECT_TRUE(Buffer::transparent(Rect{5, 5, 5, 9}).empty());
}

TEST(Bands, BandRows) {
  struct Case {
    std::uint32_t width;
    std::int32_t rows;
    std::uint32_t want;
  };
  const Case cases[] = {{0, 0, 8388608},  {1, 0, 8388608},  {4000, 0, 2304},
                        {100000, 0, 256}, {4000, 1, 256},   {4000, 257, 512},
                        {4000, -5, 2304}, {4000, 300, 512}, {4000, 20000000, 16777216}};
  for (const auto& c : cases) {
    EXPECT_EQ(render::band_rows_for(c.width, c.rows), c.want) << c.width << " " << c.rows;
  }
}

}  // namespace
