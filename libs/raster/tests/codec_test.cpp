// Pixel codecs: sample encodings, per-mode RGBA mappings, pixel conversion, and the tile-row
// decoder against the one-pixel path for every format.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "color/cmyk.hpp"
#include "color/convert.hpp"
#include "color/sample.hpp"
#include "fixtures.hpp"
#include "raster/codec.hpp"
#include "raster/tile.hpp"

using namespace ostrel::raster;
using namespace raster_test;
namespace cv = ostrel::color::convert;

namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

std::vector<std::uint8_t> encoded(const PixelFormat& f, std::vector<float> samples) {
  std::vector<std::uint8_t> bytes(f.bytes_per_pixel(), 0xee);
  encode_pixel(f, samples, bytes);
  return bytes;
}

TEST(Codec, SampleEncodings) {
  struct Case {
    PixelFormat format;
    float value;
    std::vector<std::uint8_t> bytes;
  };
  const PixelFormat g16{ColorMode::Grayscale, SampleType::U16, false};
  const PixelFormat gf{ColorMode::Grayscale, SampleType::F32, false};
  const Case cases[] = {
      {GRAY8, 0.5f, {128}},      {GRAY8, 0.2f, {51}},
      {GRAY8, -0.1f, {0}},       {GRAY8, 1.2f, {255}},
      {GRAY8, NaN, {0}},         {g16, 0.5f, {0x00, 0x80}},
      {g16, 1.0f, {0xff, 0xff}}, {gf, -0.25f, {0, 0, 0x80, 0xbe}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(encoded(c.format, {c.value}), c.bytes) << c.value;
  }
  EXPECT_EQ(decode_pixel(gf, encoded(gf, {1.5f})), std::vector<float>{1.5f});
  for (int v = 0; v < 256; ++v) {
    std::vector<std::uint8_t> b{static_cast<std::uint8_t>(v)};
    ASSERT_EQ(encoded(GRAY8, decode_pixel(GRAY8, b)), b);
  }
  for (int v = 0; v < 65536; ++v) {
    std::vector<std::uint8_t> b{static_cast<std::uint8_t>(v & 255),
                                static_cast<std::uint8_t>(v >> 8)};
    ASSERT_EQ(encoded(g16, decode_pixel(g16, b)), b);
  }
  // More floats than channels are ignored; fewer leave the other bytes alone.
  EXPECT_EQ(encoded(GRAY8, {1, 1, 1}), std::vector<std::uint8_t>{255});
  EXPECT_EQ(encoded(RGBA8, {1, 0}), (std::vector<std::uint8_t>{255, 0, 0xee, 0xee}));
}

TEST(Codec, RgbaMappings) {
  EXPECT_EQ(to_rgba(GRAY8, std::vector<float>{0.3f}), (Rgba{0.3f, 0.3f, 0.3f, 1}));
  EXPECT_EQ(to_rgba(GRAYA8, std::vector<float>{0.3f, 0.6f}), (Rgba{0.3f, 0.3f, 0.3f, 0.6f}));
  const PixelFormat indexed{ColorMode::Indexed, SampleType::U8, false};
  EXPECT_EQ(to_rgba(indexed, std::vector<float>{0.1f, 0.2f, 0.3f}), (Rgba{0.1f, 0.2f, 0.3f, 1}));
  const PixelFormat lab8{ColorMode::Lab, SampleType::U8, false};
  Rgba white = to_rgba(lab8, decode_pixel(lab8, std::vector<std::uint8_t>{255, 128, 128}));
  cv::Rgb expected = cv::lab_to_srgb(
      {100.0f, 128.0f / 255.0f * 255.0f - 128.0f, 128.0f / 255.0f * 255.0f - 128.0f});
  EXPECT_EQ(white, (Rgba{expected[0], expected[1], expected[2], 1}));
  // A grey whose Lab value is (50, 0, 0) stores the neutral samples.
  cv::Rgb grey = cv::lab_to_srgb({50, 0, 0});
  auto lab = from_rgba(lab8, {grey[0], grey[1], grey[2], 1});
  EXPECT_NEAR(lab[0], 0.5f, 1e-5);
  EXPECT_NEAR(lab[1], 128 / 255.0f, 1e-5);
  EXPECT_EQ(encoded(lab8, lab), (std::vector<std::uint8_t>{128, 128, 128}));
  const PixelFormat lab16{ColorMode::Lab, SampleType::U16, false};
  EXPECT_EQ(encoded(lab16, {0.5f, 128 / 255.0f, 128 / 255.0f}),
            (std::vector<std::uint8_t>{0x00, 0x80, 0x80, 0x80, 0x80, 0x80}));
  const PixelFormat cmyk{ColorMode::Cmyk, SampleType::U8, false};
  auto inks = from_rgba(cmyk, {0.2f, 0.4f, 0.6f, 1});
  cv::Cmyk direct = cv::rgb_to_cmyk({0.2f, 0.4f, 0.6f});
  EXPECT_EQ(inks, std::vector<float>(direct.begin(), direct.end()));
  EXPECT_EQ(from_rgba(GRAYA8, {1, 0, 0, 0.5f}),
            (std::vector<float>{cv::rgb_to_gray({1, 0, 0}), 0.5f}));
}

TEST(Codec, FromRgbaIntoCountsAndLeavesTheRest) {
  struct Case {
    PixelFormat format;
    std::size_t count;
  };
  const Case cases[] = {{GRAY8, 1}, {RGBA8, 4}, {{ColorMode::Cmyk, SampleType::U8, true}, 5}};
  for (const auto& c : cases) {
    std::array<float, 8> buffer;
    buffer.fill(-9);
    EXPECT_EQ(from_rgba_into(c.format, {0.5f, 0.5f, 0.5f, 0.25f}, buffer), c.count);
    EXPECT_EQ(buffer[c.count], -9);
    EXPECT_EQ(buffer[c.count - 1], c.format.alpha ? 0.25f : buffer[c.count - 1]);
  }
}

TEST(Codec, ConvertPixel) {
  EXPECT_EQ(convert_pixel(RGBA8, RGB8, std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}),
            (std::vector<float>{0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(convert_pixel(RGB8, RGBA8, std::vector<float>{0.1f, 0.2f, 0.3f}),
            (std::vector<float>{0.1f, 0.2f, 0.3f, 1}));
  EXPECT_EQ(convert_pixel(GRAY8, {ColorMode::Grayscale, SampleType::F32, false},
                          std::vector<float>{0.7f}),
            std::vector<float>{0.7f});
  EXPECT_EQ(convert_pixel({ColorMode::Indexed, SampleType::U8, false}, RGB8,
                          std::vector<float>{0.1f, 0.2f, 0.3f}),
            (std::vector<float>{0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(convert_pixel(RGBA8, GRAY8, std::vector<float>{1, 1, 1, 0.5f}),
            std::vector<float>{cv::rgb_to_gray({1, 1, 1})});
}

std::vector<PixelFormat> all_formats() {
  std::vector<PixelFormat> out;
  for (int m = 0; m < 8; ++m) {
    for (SampleType s : {SampleType::U8, SampleType::U16, SampleType::F32}) {
      for (bool alpha : {false, true}) {
        out.push_back({static_cast<ColorMode>(m), s, alpha});
      }
    }
  }
  return out;
}

TEST(Codec, TileRowDecodingEqualsOnePixelAtATime) {
  for (const PixelFormat& f : all_formats()) {
    const std::size_t bpp = f.bytes_per_pixel();
    ByteBuffer data = allocate_bytes(bpp * TILE_PIXELS, Fill::Zero);
    // Runs of repeated pixels (to exercise the reuse of converted ink colours) and varied ones.
    for (std::size_t x = 0; x < 256; ++x) {
      std::size_t source = x < 100 ? x / 7 : x;
      for (std::size_t c = 0; c < f.channels(); ++c) {
        float v = static_cast<float>((source * 37 + c * 101) % 251) / 250.0f;
        ostrel::color::write_sample(std::span(data.get(), bpp * TILE_PIXELS), f.sample,
                                    (256 * 3 + x) * f.channels() + c, v);
      }
    }
    TileRef tile = TileRef::adopt(std::move(data), bpp * TILE_PIXELS);
    std::vector<Rgba> row(250);
    std::vector<float> scratch;
    decode_tile_row_rgba(f, tile->bytes(), (256 * 3 + 3) * f.channels(), row, scratch);
    for (std::size_t i = 0; i < row.size(); ++i) {
      auto px = tile->bytes().subspan((256 * 3 + 3 + i) * bpp, bpp);
      Rgba want = to_rgba(f, decode_pixel(f, px));
      for (int k = 0; k < 4; ++k) {
        ASSERT_TRUE(row[i][k] == want[k] || (std::isnan(row[i][k]) && std::isnan(want[k])))
            << ostrel::color::to_string(f) << " pixel " << i << " component " << k;
      }
    }
  }
}

}  // namespace
