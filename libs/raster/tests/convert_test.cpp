// Surface conversion and RGBA readers: exact sample type changes, shared tiles converted once,
// defaults, alpha added and dropped, every mode pair against the one-pixel path, the calling
// thread's CMYK space on the pool, and the float and 8-bit readers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "color/cmyk.hpp"
#include "fixtures.hpp"
#include "raster/codec.hpp"
#include "raster/memory.hpp"
#include "raster/rgba.hpp"
#include "raster/surface.hpp"

using namespace ostrel::raster;
using namespace raster_test;
using ostrel::geom::Rect;
namespace cv = ostrel::color::convert;

namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

TEST(Convert, SameFormatGivesNewObjectsWithEqualPixels) {
  Surface s = patterned(RGBA8, {-10, -10, 300, 20});
  Surface c = s.convert(RGBA8);
  EXPECT_EQ(c, s);
  for (const auto& e : c.tiles()) {
    EXPECT_FALSE(same_tile(e.tile, *s.tile(e.coord)));
  }
}

TEST(Convert, SampleTypeChangesAreExact) {
  Surface s(GRAY8);
  ASSERT_TRUE(s.write_interleaved({0, 0, 2, 1}, std::vector<std::uint8_t>{128, 255}));
  Surface wide = s.convert({ColorMode::Grayscale, SampleType::U16, false});
  EXPECT_EQ(wide.to_interleaved({0, 0, 2, 1}),
            (std::vector<std::uint8_t>{0x80, 0x80, 0xff, 0xff}));  // 32896, 65535
  Surface w(wide.format());
  ASSERT_TRUE(w.write_interleaved({0, 0, 3, 1},
                                  std::vector<std::uint8_t>{0x00, 0x80, 0xff, 0x7f, 0x7f, 0xff}));
  EXPECT_EQ(w.convert(GRAY8).to_interleaved({0, 0, 3, 1}),
            (std::vector<std::uint8_t>{128, 127, 255}));  // 32768, 32767, 65407
}

TEST(Convert, SharedTilesConvertOnce) {
  Surface s(RGBA8);
  TileRef t = s.solid_tile(std::vector<float>{0.5f, 0, 0, 1});
  s.put_tiles(TilePairs{{{0, 0}, t}, {{5, 5}, t}});
  Surface c = s.convert(RGBAF);
  ASSERT_EQ(c.tile_count(), 2u);
  EXPECT_TRUE(same_tile(*c.tile({0, 0}), *c.tile({5, 5})));
  EXPECT_EQ(c.pixel(1280, 1280), (std::vector<float>{128 / 255.0f, 0, 0, 1}));
}

TEST(Convert, DefaultsAndAlpha) {
  Surface empty = Surface::with_default(RGBAF, std::vector<float>{2, -1, 0.5f, 1});
  Surface to8 = empty.convert(RGBA8);
  EXPECT_EQ(to8.tile_count(), 0u);
  EXPECT_EQ(std::vector<std::uint8_t>(to8.default_bytes().begin(), to8.default_bytes().end()),
            (std::vector<std::uint8_t>{255, 0, 128, 255}));
  EXPECT_EQ(empty.convert(RGBAF).default_pixel(), (std::vector<float>{2, -1, 0.5f, 1}));
  Surface s(RGBA8);
  s.write_pixel(0, 0, std::vector<float>{0.2f, 0.4f, 0.6f, 0});
  EXPECT_EQ(s.convert(RGB8).to_interleaved({0, 0, 1, 1}),
            (std::vector<std::uint8_t>{51, 102, 153}));
  Surface opaque = s.convert(RGB8).convert(RGBA8);
  EXPECT_EQ(opaque.to_interleaved({0, 0, 1, 1}), (std::vector<std::uint8_t>{51, 102, 153, 255}));
}

TEST(Convert, EveryModePairMatchesTheOnePixelPath) {
  Rect r{250, 0, 260, 3};
  for (int from = 0; from < 8; ++from) {
    PixelFormat source{static_cast<ColorMode>(from), SampleType::U8, from % 2 == 0};
    Surface s = patterned(source, r);
    for (int to = 0; to < 8; ++to) {
      for (SampleType type : {SampleType::U8, SampleType::F32}) {
        PixelFormat target{static_cast<ColorMode>(to), type, to % 3 == 0};
        Surface c = s.convert(target);
        for (std::int32_t y = r.y0; y < r.y1; ++y) {
          for (std::int32_t x = r.x0; x < r.x1; ++x) {
            std::vector<std::uint8_t> want(target.bytes_per_pixel());
            encode_pixel(target, convert_pixel(source, target, s.pixel(x, y)), want);
            ASSERT_EQ(c.to_interleaved({x, y, x + 1, y + 1}), want) << from << "->" << to;
          }
        }
      }
    }
  }
}

// A CMYK space that maps every ink colour to one RGB triple.
cv::CmykSpaceRef fixed_space(float r, float g, float b) {
  auto rgb = std::make_shared<const std::array<float, 3>>(std::array<float, 3>{r, g, b});
  cv::CmykTransform to_srgb(rgb, [](const void* state, const float*, float* out) {
    const auto& v = *static_cast<const std::array<float, 3>*>(state);
    std::copy(v.begin(), v.end(), out);
  });
  cv::CmykTransform from_srgb(
      rgb, [](const void*, const float*, float* out) { std::fill(out, out + 4, 0.5f); });
  return std::make_shared<const cv::CmykSpace>(cv::CmykSpace{to_srgb, from_srgb, 1});
}

TEST(Convert, WorkersUseTheCallersCmykSpace) {
  const PixelFormat cmyk{ColorMode::Cmyk, SampleType::U8, false};
  Surface s = patterned(cmyk, {0, 0, 1024, 8});
  cv::with_cmyk_space(fixed_space(0.25f, 0.5f, 0.75f), [&] {
    Surface rgb = s.convert(RGBAF);
    EXPECT_EQ(rgb.pixel(1000, 7), (std::vector<float>{0.25f, 0.5f, 0.75f, 1}));
    std::vector<Rgba> out(1024 * 8);
    ASSERT_TRUE(s.read_rgba_into({0, 0, 1024, 8}, out));
    EXPECT_EQ(out[8000], (Rgba{0.25f, 0.5f, 0.75f, 1}));
    Surface back = rgb.convert(cmyk);
    EXPECT_EQ(back.to_interleaved({3, 3, 4, 4}), (std::vector<std::uint8_t>{128, 128, 128, 128}));
  });
}

TEST(Convert, TryConvertReportsAllocationFailure) {
  Surface s = patterned(RGBA8, {0, 0, 600, 10});
  {
    ScopedAllocationFailure fail;
    auto r = s.try_convert(RGBAF);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), Error::out_of_memory(16));
  }
  {
    ScopedAllocationFailure fail(2);
    auto r = s.try_convert(RGBAF);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), Error::out_of_memory(65536 * 16));
  }
  EXPECT_TRUE(s.try_convert(RGBAF));
}

TEST(ReadRgba, FloatReader) {
  Surface g = Surface::with_default(GRAYA8, std::vector<float>{1, 0.2f});
  ASSERT_TRUE(g.write_interleaved({0, 0, 1, 1}, std::vector<std::uint8_t>{51, 102}));
  std::vector<Rgba> out(2);
  ASSERT_TRUE(g.read_rgba_into({0, 0, 2, 1}, out));
  EXPECT_EQ(out[0], (Rgba{0.2f, 0.2f, 0.2f, 0.4f}));
  EXPECT_EQ(out[1], (Rgba{1, 1, 1, 0.2f}));
  Surface noalpha(GRAY8);
  noalpha.write_pixel(0, 0, std::vector<float>{0.2f});
  ASSERT_TRUE(noalpha.read_rgba_into({0, 0, 1, 1}, std::span(out).first(1)));
  EXPECT_EQ(out[0], (Rgba{0.2f, 0.2f, 0.2f, 1}));
  auto too_short = g.read_rgba_into({0, 0, 3, 1}, out);
  ASSERT_FALSE(too_short);
  EXPECT_EQ(too_short.error().kind, ErrorKind::LengthMismatch);
  Surface absent = Surface::with_default(RGB8, std::vector<float>{0, 1, 0});
  std::vector<Rgba> many(600);
  ASSERT_TRUE(absent.read_rgba_into({-300, 5, 300, 6}, many));
  EXPECT_EQ(std::count(many.begin(), many.end(), Rgba{0, 1, 0, 1}), 600);
  EXPECT_EQ(absent.rgba(-7, 9), (Rgba{0, 1, 0, 1}));
}

TEST(ReadRgba, OutOfRangeFloats) {
  Surface f(RGBAF);
  ASSERT_TRUE(f.write_region({0, 0, 3, 1},
                             std::vector<float>{2, 2, 2, 1, -1, -1, -1, 1, NaN, NaN, NaN, 1}));
  std::vector<Rgba> out(3);
  ASSERT_TRUE(f.read_rgba_into({0, 0, 3, 1}, out));
  EXPECT_EQ(out[0][0], 2.0f);
  EXPECT_EQ(out[1][0], -1.0f);
  EXPECT_TRUE(std::isnan(out[2][0]));
  std::vector<std::array<std::uint8_t, 4>> bytes(3);
  ASSERT_TRUE(f.read_rgba8_into({0, 0, 3, 1}, bytes));
  EXPECT_EQ(bytes[0], (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
  EXPECT_EQ(bytes[1], (std::array<std::uint8_t, 4>{0, 0, 0, 255}));
  EXPECT_EQ(bytes[2], (std::array<std::uint8_t, 4>{0, 0, 0, 255}));
}

TEST(ReadRgba, EightBitReader) {
  Surface s = patterned(RGBA8, {0, 0, 300, 2});
  std::vector<std::array<std::uint8_t, 4>> out(300 * 2);
  ASSERT_TRUE(s.read_rgba8_into({0, 0, 300, 2}, out));
  auto stored = s.to_interleaved({0, 0, 300, 2});
  EXPECT_EQ(std::memcmp(out.data(), stored.data(), stored.size()), 0);
  Surface rgb = patterned(RGB8, {0, 0, 4, 1});
  std::vector<std::array<std::uint8_t, 4>> four(4);
  ASSERT_TRUE(rgb.read_rgba8_into({0, 0, 4, 1}, four));
  auto colour = rgb.to_interleaved({0, 0, 4, 1});
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(four[i], (std::array<std::uint8_t, 4>{colour[3 * i], colour[3 * i + 1],
                                                    colour[3 * i + 2], 255}));
  }
  Surface absent = Surface::with_default(GRAY8, std::vector<float>{0.5f});
  ASSERT_TRUE(absent.read_rgba8_into({0, 0, 4, 1}, four));
  EXPECT_EQ(four[3], (std::array<std::uint8_t, 4>{128, 128, 128, 255}));
  EXPECT_EQ(Rgba8Image::make(3, 2).pixels, std::vector<std::uint8_t>(24, 0));
  auto huge = Rgba8Image::try_make(0xffffffffu, 0xffffffffu);
  ASSERT_FALSE(huge);
  EXPECT_EQ(huge.error(), Error::too_large());
  auto refused = Rgba8Image::try_make(1u << 20, 1u << 20);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, ErrorKind::OutOfMemory);
}

}  // namespace
