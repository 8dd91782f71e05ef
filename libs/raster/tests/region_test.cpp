// Region and interleaved I/O: the float encoding of every sample type, regions across negative
// and partial tiles, writes that leave shared tiles alone, the mended error paths, strided reads
// and solid fills.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "color/sample.hpp"
#include "fixtures.hpp"
#include "raster/memory.hpp"
#include "raster/surface.hpp"
#include "raster/tile_write.hpp"

using namespace ostrel::raster;
using namespace raster_test;
using ostrel::geom::Rect;
using ostrel::geom::TileCoord;

namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

TEST(Region, EmptyRegions) {
  Surface s(RGBA8);
  EXPECT_TRUE(s.read_region({5, 5, 5, 9}).empty());
  EXPECT_TRUE(s.write_region({5, 5, 5, 9}, {}));
  EXPECT_EQ(s.tile_count(), 0u);
  auto mismatch = s.write_region({5, 5, 5, 9}, std::vector<float>{1});
  ASSERT_FALSE(mismatch);
  EXPECT_EQ(mismatch.error().message(), "region data length mismatch (got 1, expected 0)");
}

TEST(Region, EncodesEachSampleType) {
  struct Case {
    PixelFormat format;
    float value;
    std::vector<std::uint8_t> stored;
    float read;
  };
  const Case cases[] = {
      {GRAY8, 0.5f, {128}, 128 / 255.0f},
      {GRAY8, 1.2f, {255}, 1.0f},
      {GRAY8, -0.3f, {0}, 0.0f},
      {GRAY8, NaN, {0}, 0.0f},
      {GRAY8, 1.0f, {255}, 1.0f},
      {GRAY8, 0.2f, {51}, 0.2f},
      {{ColorMode::Grayscale, SampleType::U16, false}, 0.5f, {0x00, 0x80}, 32768 / 65535.0f},
      {{ColorMode::Grayscale, SampleType::U16, false}, 1.0f, {0xff, 0xff}, 1.0f},
      {{ColorMode::Grayscale, SampleType::F32, false}, 2.5f, {0, 0, 0x20, 0x40}, 2.5f},
  };
  for (const auto& c : cases) {
    Surface s(c.format);
    ASSERT_TRUE(s.write_region({3, 4, 4, 5}, std::vector<float>{c.value}));
    EXPECT_EQ(s.to_interleaved({3, 4, 4, 5}), c.stored) << c.value;
    EXPECT_EQ(s.read_region({3, 4, 4, 5}), std::vector<float>{c.read}) << c.value;
  }
}

// The vectorised encoders against the one-sample rule, over every code and its neighbours.
TEST(Region, RunEncodingMatchesTheSampleRule) {
  std::vector<float> values = {NaN, INF, -INF, -0.0f, 0.0f, 1.0f, 2.0f, -1.0f, 0.5f};
  for (int k = 0; k <= 65535; k += 7) {
    float v = static_cast<float>(k) / 65535.0f;
    values.push_back(v);
    values.push_back(std::nextafter(v, 2.0f));
    values.push_back(std::nextafter(v, -1.0f));
  }
  for (int k = 0; k <= 255; ++k) {
    float mid = (static_cast<float>(k) + 0.5f) / 255.0f;
    values.push_back(mid);
    values.push_back(std::nextafter(mid, 0.0f));
  }
  values.resize(values.size() / 16 * 16 + 7, 0.75f);  // a tail past the vector width
  for (SampleType type : {SampleType::U8, SampleType::U16}) {
    PixelFormat f{ColorMode::Grayscale, type, false};
    Surface s(f);
    Rect r{-100, 0, static_cast<std::int32_t>(values.size()) - 100, 1};
    ASSERT_TRUE(s.write_region(r, values));
    auto stored = s.to_interleaved(r);
    std::vector<std::uint8_t> expected(stored.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
      ostrel::color::write_sample(expected, type, i, values[i]);
    }
    EXPECT_EQ(stored, expected);
  }
}

TEST(Region, NegativeAndPartialTiles) {
  Surface s = Surface::with_default(RGBA8, std::vector<float>{0, 0, 1, 1});
  std::vector<float> data(4 * 3 * 2, 1.0f);
  ASSERT_TRUE(s.write_region({-1, -1, 2, 1}, data));
  EXPECT_EQ(s.tile_count(), 4u);
  ASSERT_TRUE(s.tile({-1, -1}));
  auto bytes = (*s.tile({-1, -1}))->bytes();
  EXPECT_EQ(bytes[(255 * 256 + 255) * 4], 255);
  EXPECT_EQ(bytes[(255 * 256 + 254) * 4], 0);  // outside the region: the default pixel
  EXPECT_EQ(bytes[(255 * 256 + 254) * 4 + 2], 255);
  auto back = s.read_region({-2, -1, 2, 0});
  EXPECT_EQ(back, (std::vector<float>{0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
}

TEST(Region, AbsentTilesReadAsTheDefault) {
  Surface zero(RGBA16);
  EXPECT_EQ(zero.read_region({-300, 0, -298, 1}), std::vector<float>(8, 0.0f));
  Surface gray = Surface::with_default(GRAY8, std::vector<float>{1});
  std::vector<float> buffer(3, -5.0f);
  gray.read_region_into({0, 0, 1, 2}, buffer);
  EXPECT_EQ(buffer, (std::vector<float>{1, 1}));
  gray.write_pixel(0, 1, std::vector<float>{0});
  gray.read_region_into({0, 0, 1, 2}, buffer);
  EXPECT_EQ(buffer, (std::vector<float>{1, 0}));
}

TEST(Region, WritesLeaveCopiesAlone) {
  Surface a = patterned(RGBA8, {0, 0, 300, 300});
  Surface b = a;
  ASSERT_TRUE(b.write_region({260, 260, 270, 270}, std::vector<float>(400, 0.0f)));
  EXPECT_EQ(a, patterned(RGBA8, {0, 0, 300, 300}));
  EXPECT_EQ(b.read_region({260, 260, 270, 270}), std::vector<float>(400, 0.0f));
  EXPECT_TRUE(same_tile(*a.tile({0, 0}), *b.tile({0, 0})));
  EXPECT_FALSE(same_tile(*a.tile({1, 1}), *b.tile({1, 1})));
}

TEST(Region, TryWriteRegionChecksEverythingFirst) {
  Surface s = patterned(RGBA8, {0, 0, 256, 256});
  Surface before = s;
  Rect r{200, 0, 700, 10};  // tile (0, 0) shared with `before`, (1, 0) and (2, 0) absent
  std::vector<float> data(4 * 500 * 10, 0.5f);
  auto short_data = s.try_write_region(r, std::span(data).first(data.size() - 1));
  ASSERT_FALSE(short_data);
  EXPECT_EQ(short_data.error().kind, ErrorKind::LengthMismatch);
  for (std::size_t successes : {0u, 1u, 2u}) {
    ScopedAllocationFailure fail(successes);
    auto failed = s.try_write_region(r, data);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), Error::out_of_memory(262144));
    EXPECT_EQ(s, before);
    EXPECT_EQ(s.tile_count(), 1u);
    EXPECT_TRUE(same_tile(*s.tile({0, 0}), *before.tile({0, 0})));
  }
  ASSERT_TRUE(s.try_write_region(r, data));
  EXPECT_EQ(s.tile_count(), 3u);
  EXPECT_EQ(s.read_region({699, 9, 700, 10}), std::vector<float>(4, 128 / 255.0f));
  EXPECT_EQ(before, patterned(RGBA8, {0, 0, 256, 256}));
  Surface huge(RGBA8);
  auto too_large = huge.try_write_region(
      {std::numeric_limits<std::int32_t>::min(), 0, std::numeric_limits<std::int32_t>::max(),
       std::numeric_limits<std::int32_t>::max()},
      data);
  ASSERT_FALSE(too_large);
  EXPECT_EQ(too_large.error(), Error::too_large());
}

TEST(Region, ParallelAndSequentialWritesAgree) {
  Rect r{-37, 100, 600, 530};
  std::vector<float> data(4 * r.width() * r.height());
  for (std::size_t i = 0; i < data.size(); ++i) {
    data[i] = static_cast<float>(i % 1013) / 1000.0f - 0.005f;
  }
  Surface a = Surface::with_default(RGBA16, std::vector<float>{0.1f, 0.2f});
  a.write_pixel(700, 700, std::vector<float>{1, 1, 1, 1});
  Surface b = a;
  ASSERT_TRUE(a.write_region(r, data));
  ASSERT_TRUE(b.write_region_par(r, data));
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.read_region(r), b.read_region(r));
}

TEST(Region, TryReadRegionLimits) {
  Surface s(RGBA8);
  auto huge = s.try_read_region({std::numeric_limits<std::int32_t>::min(), 0,
                                 std::numeric_limits<std::int32_t>::max(),
                                 std::numeric_limits<std::int32_t>::max()});
  ASSERT_FALSE(huge);
  EXPECT_EQ(huge.error(), Error::too_large());
  ScopedAllocationFailure fail;
  auto refused = s.try_read_region({0, 0, 10, 10});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), Error::out_of_memory(400 * 4));
}

TEST(Region, ShortSlicesSkipRowsThatDoNotFit) {
  Surface s = Surface::with_default(GRAY8, std::vector<float>{1});
  std::vector<float> out(5, -1.0f);
  // Rows of 3: the first row fits, the second does not.
  s.read_samples_into({0, 0, 3, 1000000}, out);
  EXPECT_EQ(out, (std::vector<float>{1, 1, 1, -1, -1}));
}

TEST(Interleaved, RoundTripsAndDefaults) {
  Surface d = Surface::with_default(RGBA8, std::vector<float>{0, 0, 1, 1});
  auto bytes = d.to_interleaved({-2, 0, 0, 1});
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0, 0, 255, 255, 0, 0, 255, 255}));
  std::vector<std::uint8_t> data(3 * 2 * 3);
  for (std::size_t i = 0; i < data.size(); ++i) {
    data[i] = static_cast<std::uint8_t>(i + 1);
  }
  auto s = Surface::from_interleaved(RGB8, {254, 10, 256 + 1, 12}, data);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->tile_count(), 2u);
  EXPECT_EQ(s->to_interleaved({254, 10, 257, 12}), data);
  EXPECT_EQ(s->to_interleaved({253, 10, 254, 11}), (std::vector<std::uint8_t>{0, 0, 0}));
  auto wrong = Surface::from_interleaved(RGB8, {0, 0, 2, 2}, data);
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().message(), "interleaved length mismatch (got 18, expected 12)");
}

TEST(SampleRowStrided, StepsThroughTiles) {
  Surface s = Surface::with_default(GRAYA8, std::vector<float>{0, 0.2f});
  std::vector<float> row(600 * 2);
  for (int x = 0; x < 600; ++x) {
    row[2 * x] = 0;
    row[2 * x + 1] = static_cast<float>(x % 251) / 255.0f;
  }
  ASSERT_TRUE(s.write_region({-100, 3, 500, 4}, row));
  auto alpha = [&](int x) { return static_cast<float>((x + 100) % 251) / 255.0f; };
  std::vector<float> out(3);
  ASSERT_TRUE(s.sample_row_strided(3, 250, 3, 1, out));
  EXPECT_EQ(out, (std::vector<float>{alpha(250), alpha(253), alpha(256)}));
  ASSERT_TRUE(s.sample_row_strided(3, -5, 0, 1, out));
  EXPECT_EQ(out, (std::vector<float>{alpha(-5), alpha(-4), alpha(-3)}));
  ASSERT_TRUE(s.sample_row_strided(3, std::numeric_limits<std::int32_t>::max() - 1, 1, 1, out));
  EXPECT_EQ(out, (std::vector<float>{0.2f, 0.2f, 0.2f}));
  auto bad = s.sample_row_strided(3, 0, 1, 2, out);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind, ErrorKind::OutOfRange);
}

TEST(FillRect, WholeTilesShareOneObject) {
  Surface s(RGBA8);
  const std::vector<float> red{1, 0, 0, 1};
  ASSERT_TRUE(s.fill_rect({0, 0, 512, 512}, red));
  ASSERT_EQ(s.tile_count(), 4u);
  auto ids = identities(s);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), ids[0]), 4);
  Surface t(RGBA8);
  t.write_pixel(-1, -1, std::vector<float>{0, 1, 0, 1});
  ASSERT_TRUE(t.fill_rect({-1, -1, 513, 513}, red));
  EXPECT_EQ(t.tile_count(), 16u);
  auto tids = identities(t);
  std::sort(tids.begin(), tids.end());
  EXPECT_EQ(std::unique(tids.begin(), tids.end()) - tids.begin(), 13);
  EXPECT_EQ(t.pixel(-1, -1), red);
  EXPECT_EQ(t.pixel(-2, -1), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(t.pixel(512, 300), red);
  auto short_values = t.fill_rect({0, 0, 1, 1}, std::vector<float>{1, 1});
  ASSERT_FALSE(short_values);
  EXPECT_EQ(short_values.error().kind, ErrorKind::LengthMismatch);
}

TEST(WriteTile, WindowsAndChecks) {
  auto tile = TileRef::filled(GRAY8, std::vector<std::uint8_t>{9});
  auto bytes = tile.make_mut();
  std::vector<float> window(3 * 4, 0.0f);  // window (-1, 254) .. (2, 258), 3 pixels per row
  window[1 * 3 + 1] = 1.0f;                // pixel (0, 255)
  ASSERT_TRUE(write_tile(bytes, 0, 0, {-1, 254, 2, 258}, window, 3, 1, SampleType::U8));
  EXPECT_EQ(bytes[254 * 256 + 0], 0);
  EXPECT_EQ(bytes[255 * 256 + 0], 255);
  EXPECT_EQ(bytes[255 * 256 + 2], 9);
  EXPECT_EQ(bytes[253 * 256 + 0], 9);
  EXPECT_TRUE(write_tile(bytes, 3, 3, {-1, 254, 2, 258}, {}, 3, 1, SampleType::U8));
  EXPECT_FALSE(
      write_tile(bytes, 0, 0, {-1, 254, 2, 258}, std::span(window).first(5), 3, 1, SampleType::U8));
  EXPECT_FALSE(write_tile(bytes.first(100), 0, 0, {-1, 254, 2, 258}, window, 3, 1, SampleType::U8));
}

}  // namespace
