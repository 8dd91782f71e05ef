// Patterns: the content id, paint limits and their message, display names and lookup.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "doc/pattern/pattern.hpp"

namespace {

using namespace ostrel::doc::pattern;
using ostrel::color::ColorMode;
using ostrel::color::PixelFormat;
using ostrel::color::SampleType;
using ostrel::geom::Rect;
using ostrel::raster::Surface;

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A 2 x 1 RGBA surface holding (255, 0, 51, 255) and (102, 255, 0, 0) as 8-bit codes.
Surface two_pixels(SampleType sample) {
  Surface s(PixelFormat{ColorMode::Rgb, sample, true});
  const std::vector<float> values = {1.0f, 0.0f, 0.2f, 1.0f, 0.4f, 1.0f, 0.0f, 0.0f};
  EXPECT_TRUE(s.write_region(Rect{0, 0, 2, 1}, values).has_value());
  return s;
}

Pattern sized(std::uint32_t w, std::uint32_t h, SampleType sample, std::string name = "p") {
  return Pattern{"", std::move(name), Surface(PixelFormat{ColorMode::Rgb, sample, false}), w, h};
}

TEST(Pattern, Fnv) {
  EXPECT_EQ(fnv(FNV_OFFSET_BASIS, {}), FNV_OFFSET_BASIS);
  EXPECT_EQ(fnv(1234, {}), 1234u);
  EXPECT_EQ(fnv(FNV_OFFSET_BASIS, bytes_of("a")), 0xaf63dc4c8601ec8cu);
  EXPECT_EQ(fnv(FNV_OFFSET_BASIS, bytes_of("foobar")), 0x85944171f73967e8u);
  EXPECT_EQ(fnv(fnv(FNV_OFFSET_BASIS, bytes_of("foo")), bytes_of("bar")),
            fnv(FNV_OFFSET_BASIS, bytes_of("foobar")));
}

TEST(Pattern, IdHashesNameSizeSamplesAndFormat) {
  // Computed by hand from the name's byte, the size as two little-endian u32, the eight samples
  // as little-endian floats (0.0, 0.2, 0.4 and 1.0) and the pixel format's text.
  Pattern p = Pattern::create("P", two_pixels(SampleType::U8), 2, 1);
  EXPECT_EQ(p.id, "02f2dd7b-a880-943d-c5b5-d3972d516508");
  EXPECT_EQ(p.name, "P");
  EXPECT_EQ(Pattern::create("P", two_pixels(SampleType::U8), 2, 1).id, p.id);

  EXPECT_EQ(
      Pattern::create("", Surface(PixelFormat{ColorMode::Grayscale, SampleType::U16, false}), 0, 0)
          .id,
      "a8c7f832-281a-39c5-0ed0-ca4e2878bc30");

  // Another name, sample, sample type (same values at 16 bits) or size gives another id.
  EXPECT_NE(Pattern::create("Q", two_pixels(SampleType::U8), 2, 1).id, p.id);
  EXPECT_NE(Pattern::create("P", two_pixels(SampleType::U16), 2, 1).id, p.id);
  Surface changed = two_pixels(SampleType::U8);
  const float one = 1.0f;
  changed.write_pixel(1, 0, std::span<const float>(&one, 1));
  EXPECT_NE(Pattern::create("P", changed, 2, 1).id, p.id);
  EXPECT_NE(Pattern::create("P", two_pixels(SampleType::U8), 1, 2).id, p.id);

  // Only the width x height region counts, whatever the surface holds beyond it.
  Surface larger = two_pixels(SampleType::U8);
  const float red[] = {1, 0, 0, 1};
  larger.write_pixel(300, 5, red);
  larger.write_pixel(0, 1, red);
  EXPECT_EQ(Pattern::create("P", larger, 2, 1).id, p.id);
}

TEST(Pattern, IdStreamsLargeAndWidePatternsInRowOrder) {
  // A pattern taller than one band and wider than one tile hashes the same as the same rows read
  // in one piece.
  const std::uint32_t w = 300;
  const std::uint32_t h = 700;
  PixelFormat format{ColorMode::Grayscale, SampleType::U8, false};
  Surface s(format);
  std::vector<float> values(std::size_t{w} * h);
  for (std::size_t i = 0; i < values.size(); ++i) {
    values[i] = static_cast<float>((i * 7) % 256) / 255.0f;
  }
  ASSERT_TRUE(
      s.write_region(Rect{0, 0, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)}, values)
          .has_value());
  std::vector<float> read = s.read_region(Rect{0, 0, 300, 700});
  std::uint64_t expected = fnv(FNV_OFFSET_BASIS, bytes_of("big"));
  const std::uint8_t size[] = {0x2c, 0x01, 0, 0, 0xbc, 0x02, 0, 0};
  expected = fnv(expected, size);
  expected = fnv(expected,
                 {reinterpret_cast<const std::uint8_t*>(read.data()), read.size() * sizeof(float)});
  std::string id = pattern_id("big", s, w, h);
  char head[9];
  std::snprintf(head, sizeof head, "%08llx", static_cast<unsigned long long>(expected >> 32));
  EXPECT_EQ(id.substr(0, 8), head);
  EXPECT_EQ(id.size(), 36u);
}

TEST(Pattern, PaintLimits) {
  struct Case {
    std::uint32_t w, h;
    SampleType sample;
    std::uint64_t working;
    bool paintable;
  };
  const Case cases[] = {
      {0, 100, SampleType::U8, 0, false},
      {8192, 8192, SampleType::U8, 268435456, true},
      {8193, 8192, SampleType::U8, std::uint64_t{8193} * 8192 * 4, false},
      {4096, 4096, SampleType::U16, 268435456, true},
      {4096, 8192, SampleType::U16, 268435456, true},
      {4097, 8192, SampleType::U16, std::uint64_t{4097} * 8192 * 8, false},
      {4096, 4096, SampleType::F32, 268435456, true},
      {4097, 4096, SampleType::F32, std::uint64_t{4097} * 4096 * 16, false},
      {4294967295u, 4294967295u, SampleType::F32, UINT64_MAX, false},
  };
  for (const auto& c : cases) {
    Pattern p = sized(c.w, c.h, c.sample);
    EXPECT_EQ(p.working_bytes(), c.working) << c.w << "x" << c.h;
    EXPECT_EQ(p.is_paintable(), c.paintable) << c.w << "x" << c.h;
    EXPECT_EQ(p.paint_problem().has_value(), !c.paintable) << c.w << "x" << c.h;
  }
  Pattern empty = sized(0, 100, SampleType::U8);
  EXPECT_TRUE(empty.is_empty());
  EXPECT_EQ(empty.pixel_count(), 0u);
  EXPECT_EQ(empty.rect(), (Rect{0, 0, 0, 100}));
  EXPECT_EQ(empty.paint_problem(), "it is empty");
  EXPECT_EQ(sized(8193, 8192, SampleType::U8).paint_problem(),
            "it is 8193 \u00d7 8192 px at 8 bits per channel, and a pattern of that depth paints "
            "up to 67108864 px in all");
  EXPECT_EQ(sized(4097, 4096, SampleType::F32).paint_problem(),
            "it is 4097 \u00d7 4096 px at 32 bits per channel, and a pattern of that depth paints "
            "up to 16777216 px in all");
  EXPECT_EQ(max_paint_pixels(SampleType::U8), 67108864u);
  EXPECT_EQ(max_paint_pixels(SampleType::U16), 33554432u);
  EXPECT_EQ(max_paint_pixels(SampleType::F32), 16777216u);
}

TEST(Pattern, DisplayName) {
  const std::pair<std::string, std::string_view> cases[] = {
      {"$$$/Presets/Patterns/Stripes=Stripes", "Stripes"},
      {std::string("Stripes\0\0", 9), "Stripes"},
      {"$$$/Presets/Patterns/Stripes", "$$$/Presets/Patterns/Stripes"},
      {"Bricks=Red", "Bricks=Red"},
      {"$$$/A=B=C", "B=C"},
      {" padded ", " padded "},
      {"", ""},
  };
  for (const auto& [name, shown] : cases) {
    EXPECT_EQ(sized(1, 1, SampleType::U8, name).display_name(), shown) << name;
  }
}

TEST(Pattern, Find) {
  std::vector<Pattern> list;
  list.push_back(sized(1, 1, SampleType::U8, "Stripes"));
  list.push_back(sized(1, 1, SampleType::U8, "$$$/Presets/Patterns/Stripes=Stripes"));
  list.push_back(sized(1, 1, SampleType::U8, "STRIPÉ"));
  list.push_back(sized(1, 1, SampleType::U8, "Dots"));
  list[0].id = "id-0";
  list[1].id = "id-1";
  list[3].id = "id-1";

  struct Case {
    std::string_view id, name;
    const Pattern* found;
  };
  const Case cases[] = {
      {"id-1", "Stripes", &list[1]},   // the id wins over a name match before it
      {"id-9", "Stripes", &list[0]},   // an unknown id falls back to the name
      {"id-9", "STRIPES", &list[0]},   // display forms compared ignoring ASCII case
      {"", "$$$/X/Y=dots", &list[3]},  // the given name is reduced like a stored one
      {"", "", nullptr},
      {"id-9", "", nullptr},
      {"", "Stripé", nullptr},  // only ASCII letters ignore case
      {"", "STRIPÉ", &list[2]},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(find(list, c.id, c.name), c.found) << c.id << " " << c.name;
  }
  std::vector<Pattern> only_key;
  only_key.push_back(sized(1, 1, SampleType::U8, "$$$/Presets/Patterns/Stripes=Stripes"));
  EXPECT_EQ(find(only_key, "nope", "STRIPES"), &only_key[0]);
  EXPECT_EQ(find(std::span<const Pattern>(), "", "Stripes"), nullptr);
}

}  // namespace
