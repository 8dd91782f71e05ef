// Pattern tiles: placement, wrapping and area sampling, conversion through document modes,
// quantised forms and the per-render tile store.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "compose/fill/pattern.hpp"

namespace {

using namespace ostrel::compose::pattern;
using ostrel::color::ColorMode;
using ostrel::color::PixelFormat;
using ostrel::color::SampleType;
using ostrel::geom::Rect;
using ostrel::raster::Surface;

// A pattern of the given straight RGBA pixels (row-major) in a surface of `format`.
Pattern make_pattern(std::string name, std::uint32_t w, std::uint32_t h,
                     const std::vector<float>& samples,
                     PixelFormat format = {ColorMode::Rgb, SampleType::U8, true}) {
  Surface s(format);
  if (!samples.empty()) {
    EXPECT_TRUE(s.write_region(Rect::from_size(w, h), samples));
  }
  return Pattern::create(std::move(name), std::move(s), w, h);
}

TEST(Placement, ScaleOriginAndRotation) {
  for (float bad : {0.0f, -2.0f, NAN, 0.001f}) {
    EXPECT_EQ(Placement::anchored(false, 0, 0, 0, 0, bad, 0).inv_scale, 1.0) << bad;
  }
  EXPECT_EQ(Placement::anchored(false, 0, 0, 0, 0, 0.5f, 0).inv_scale, 2.0);
  Placement linked = Placement::make({10, 20, 30, 40}, true, 1, 2, 1, 0);
  EXPECT_EQ(linked.origin_x, 11.0);
  EXPECT_EQ(linked.origin_y, 22.0);
  Placement empty = Placement::make({10, 20, 10, 40}, true, 1, 2, 1, 0);
  EXPECT_EQ(empty.origin_x, 1.0);
  EXPECT_EQ(empty.origin_y, 2.0);
  Placement turned = Placement::anchored(true, 5, 5, 0, 0, 1, 90);
  auto uv = turned.map(5, 6);  // one pixel down lands one pattern pixel along -u
  EXPECT_NEAR(uv[0], -1.0, 1e-12);
  EXPECT_NEAR(uv[1], 0.0, 1e-12);
}

TEST(TileSampling, WrapsBilinearAndAverages) {
  // Two columns: red, then green.
  Tile t = Tile::from_premultiplied(2, 1, {{1, 0, 0, 1}, {0, 1, 0, 1}});
  EXPECT_EQ(t.sample_premul(-0.5, 0.5), (Rgba{0, 1, 0, 1}));  // wraps to the last column
  EXPECT_EQ(t.sample_premul(1.0, 0.5), (Rgba{0.5f, 0.5f, 0, 1}));
  EXPECT_EQ(t.sample_premul(2.5, 7.5), (Rgba{1, 0, 0, 1}));

  // Reduced by half: each document pixel averages 2 x 2 pattern pixels.
  Placement half = Placement::anchored(false, 0, 0, 0, 0, 0.5f, 0);
  Tile four =
      Tile::from_premultiplied(2, 2, {{1, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 1, 1}, {0, 1, 0, 1}});
  Rgba avg = four.sample_area(half, 0.5, 0.5);
  EXPECT_FLOAT_EQ(avg[0], 0.25f);
  EXPECT_FLOAT_EQ(avg[1], 0.25f);
  EXPECT_FLOAT_EQ(avg[2], 0.25f);
  EXPECT_FLOAT_EQ(avg[3], 1.0f);

  // Straight colour comes back from premultiplied samples; nothing visible is all zeros.
  Tile faint = Tile::from_premultiplied(1, 1, {{0.25f, 0, 0, 0.5f}});
  Placement one = Placement::anchored(false, 0, 0, 0, 0, 1, 0);
  EXPECT_EQ(faint.sample_area(one, 3.5, 3.5), (Rgba{0.5f, 0, 0, 0.5f}));
  Tile clear = Tile::from_premultiplied(1, 1, {{0, 0, 0, 0}});
  EXPECT_EQ(clear.sample_area(one, 0.5, 0.5), (Rgba{0, 0, 0, 0}));

  auto px = render(t, one, {0, 0, 3, 1});
  ASSERT_TRUE(px);
  EXPECT_EQ(*px, (std::vector<Rgba>{{1, 0, 0, 1}, {0, 1, 0, 1}, {1, 0, 0, 1}}));
}

TEST(PatternRows, ClippingAndModes) {
  std::vector<float> px;
  for (int i = 0; i < 20; ++i) {
    px.insert(px.end(), {1, 0, 0, 1, 0, 0, 1, 1});
  }
  Pattern p = make_pattern("p", 2, 20, px);
  std::vector<Rgba> out;
  ASSERT_TRUE(pattern_rgba_rows(p, ColorMode::Rgb, 10, 50, out));
  EXPECT_EQ(out.size(), 20u);  // rows 10..20, two pixels each
  EXPECT_EQ(out[0], (Rgba{1, 0, 0, 1}));

  ASSERT_TRUE(pattern_rgba_rows(p, ColorMode::Grayscale, 0, 1, out));
  EXPECT_NEAR(out[0][0], 0.299f, 1e-6f);
  EXPECT_EQ(out[0][0], out[0][1]);
  EXPECT_EQ(out[0][1], out[0][2]);

  Pattern gray = make_pattern("g", 1, 1, {0.25f, 1}, {ColorMode::Grayscale, SampleType::F32, true});
  ASSERT_TRUE(pattern_rgba_rows(gray, ColorMode::Grayscale, 0, 1, out));
  EXPECT_EQ(out[0], (Rgba{0.25f, 0.25f, 0.25f, 1}));
}

TEST(PatternTiles, FormByPixelCountAndQuantisation) {
  auto sized = [](std::uint32_t w, std::uint32_t h, SampleType s) {
    return Pattern{"", "big", Surface(PixelFormat{ColorMode::Rgb, s, true}), w, h};
  };
  EXPECT_EQ(tile_form(sized(4096, 4096, SampleType::U8)), TileForm::Premultiplied);
  EXPECT_EQ(tile_form(sized(4096, 4097, SampleType::U8)), TileForm::Straight8);
  EXPECT_EQ(tile_form(sized(4096, 4097, SampleType::U16)), TileForm::Straight16);
  EXPECT_EQ(tile_form(sized(4096, 4096, SampleType::F32)), TileForm::Premultiplied);
  EXPECT_EQ(tile_form(sized(4096, 4097, SampleType::F32)), TileForm::None);  // past 256 MiB
  EXPECT_EQ(tile_form(sized(0, 4, SampleType::U8)), TileForm::None);

  Pattern p = make_pattern("q", 2, 1, {0.5f, 0.998f, 1.5f, 1, -0.2f, 0.25f, 0.75f, 1},
                           {ColorMode::Rgb, SampleType::F32, true});
  auto q8 = quantized_rgba<std::uint8_t>(p, ColorMode::Rgb);
  ASSERT_TRUE(q8);
  EXPECT_EQ((*q8)[0], (std::array<std::uint8_t, 4>{128, 254, 255, 255}));
  EXPECT_EQ((*q8)[1][0], 0);
  auto q16 = quantized_rgba<std::uint16_t>(p, ColorMode::Rgb);
  ASSERT_TRUE(q16);
  EXPECT_EQ((*q16)[0][0], 32768);

  auto tile = Tile::make(p);
  ASSERT_TRUE(tile);
  EXPECT_FALSE(tile->is_quantised());
  // Float patterns keep values outside 0..1.
  EXPECT_EQ(tile->sample_premul(1.5, 0.5), (Rgba{-0.2f, 0.25f, 0.75f, 1}));
}

TEST(PreparedPatterns, SharedSlotsBudgetAndOverflow) {
  std::vector<Pattern> list;
  for (int i = 0; i < 66; ++i) {
    list.push_back(
        make_pattern("n" + std::to_string(i), 1, 1, {static_cast<float>(i) / 100.0f, 0, 0, 1}));
  }
  PreparedPatterns prepared(list, PreparedPatterns::RENDER_BUDGET);
  EXPECT_EQ(prepared.get("", "missing"), nullptr);

  TileRef a;
  TileRef b;
  std::thread t1([&] { a = prepared.get("", "n0"); });
  std::thread t2([&] { b = prepared.get(list[0].id, "other"); });
  t1.join();
  t2.join();
  ASSERT_TRUE(a);
  EXPECT_EQ(a, b);

  for (int i = 1; i < 64; ++i) {
    ASSERT_TRUE(prepared.get("", "n" + std::to_string(i)));
  }
  EXPECT_EQ(prepared.admitted(), 64u * 16u);
  testing::internal::CaptureStderr();
  TileRef over = prepared.get("", "n64");
  TileRef again = prepared.get("", "n65");
  std::string notice = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(over && again);
  EXPECT_EQ(prepared.admitted(), 64u * 16u);
  EXPECT_EQ(notice,
            "ostrel: pattern \"n64\" is past this render's pattern memory (1024 MiB) and is "
            "converted again as tiles need it\n");
  EXPECT_EQ(prepared.get("", "n64"), over);  // still held: the same tile
  over.reset();
  EXPECT_TRUE(prepared.get("", "n64"));  // dropped by every user: converted again
}

TEST(PreparedPatterns, OverflowNoticeEscapesTheName) {
  // A name from a crafted file: a terminal escape, a bell, a quote, a C1 control and a stray byte.
  const std::string crafted = "x\x1b[2J\a\"y\xc2\x9b\xff";
  std::vector<Pattern> list;
  for (int i = 0; i < 64; ++i) {
    list.push_back(make_pattern("n" + std::to_string(i), 1, 1, {0, 0, 0, 1}));
  }
  list.push_back(make_pattern(crafted, 1, 1, {0, 0, 0, 1}));
  PreparedPatterns prepared(list, PreparedPatterns::RENDER_BUDGET);
  for (int i = 0; i < 64; ++i) {
    ASSERT_TRUE(prepared.get("", "n" + std::to_string(i)));
  }
  testing::internal::CaptureStderr();
  TileRef over = prepared.get("", crafted);
  std::string notice = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(over);
  EXPECT_EQ(notice,
            "ostrel: pattern \"x\\u{1b}[2J\\u{7}\\\"y\\u{9b}\xef\xbf\xbd\" is past this render's "
            "pattern memory (1024 MiB) and is converted again as tiles need it\n");
}

}  // namespace
