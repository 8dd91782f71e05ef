// The sample codec (rounding, clamping, NaN, byte order, bulk decoding) and the dither noise.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "color/sample.hpp"

namespace {

using ostrel::color::dither_noise;
using ostrel::color::read_sample;
using ostrel::color::read_samples;
using ostrel::color::SampleType;
using ostrel::color::write_sample;

constexpr float INF = std::numeric_limits<float>::infinity();
const float NAN_F = std::numeric_limits<float>::quiet_NaN();

TEST(SampleCodec, EncodesIntegersWithClampAndRounding) {
  struct Case {
    SampleType type;
    float value;
    std::vector<std::uint8_t> bytes;
  };
  const Case cases[] = {
      {SampleType::U8, 0.5f, {128}},
      {SampleType::U8, 0.499f, {127}},
      {SampleType::U8, 1.0f / 255.0f, {1}},
      {SampleType::U8, -0.2f, {0}},
      {SampleType::U8, 7.0f, {255}},
      {SampleType::U8, INF, {255}},
      {SampleType::U8, -INF, {0}},
      {SampleType::U8, NAN_F, {0}},
      {SampleType::U8, -0.0f, {0}},
      {SampleType::U16, 0.5f, {0x00, 0x80}},
      {SampleType::U16, 1.0f, {0xFF, 0xFF}},
      {SampleType::U16, NAN_F, {0x00, 0x00}},
      {SampleType::U16, 2.5f, {0xFF, 0xFF}},
      {SampleType::U16, -1.0f, {0x00, 0x00}},
      {SampleType::F32, 1.5f, {0, 0, 0xC0, 0x3F}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << to_string(c.type) << " " << c.value);
    // The sample under test is the second one, so that the byte offset is exercised.
    std::vector<std::uint8_t> buffer(2 * c.bytes.size(), 0xAA);
    write_sample(buffer, c.type, 1, c.value);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin() + c.bytes.size(), buffer.end()), c.bytes);
    EXPECT_EQ(buffer[0], 0xAA);
  }
}

TEST(SampleCodec, FloatsAreStoredUnchanged) {
  for (float v : {-3.25f, 1e30f, NAN_F, -INF, -0.0f}) {
    std::vector<std::uint8_t> buffer(4);
    write_sample(buffer, SampleType::F32, 0, v);
    float back = read_sample(buffer, SampleType::F32, 0);
    EXPECT_EQ(std::signbit(back), std::signbit(v));
    if (std::isnan(v)) {
      EXPECT_TRUE(std::isnan(back));
    } else {
      EXPECT_EQ(back, v);
    }
  }
}

TEST(SampleCodec, DecodesLittleEndianCodes) {
  const std::vector<std::uint8_t> bytes = {0x01, 0x02, 0xFF, 0x00};
  EXPECT_EQ(read_sample(bytes, SampleType::U16, 0), 513.0f / 65535.0f);
  EXPECT_EQ(read_sample(bytes, SampleType::U16, 1), 255.0f / 65535.0f);
  EXPECT_EQ(read_sample(bytes, SampleType::U8, 2), 1.0f);
}

// Every code survives decode then encode, and the bulk decoder matches the single one bit for bit
// (it computes through a different but exact route).
TEST(SampleCodec, EveryIntegerCodeRoundTrips) {
  std::vector<std::uint8_t> u8(256);
  for (int c = 0; c < 256; ++c) {
    u8[c] = static_cast<std::uint8_t>(c);
  }
  std::vector<std::uint8_t> u16(65536 * 2);
  for (int c = 0; c < 65536; ++c) {
    u16[2 * c] = static_cast<std::uint8_t>(c & 0xFF);
    u16[2 * c + 1] = static_cast<std::uint8_t>(c >> 8);
  }
  struct Case {
    SampleType type;
    const std::vector<std::uint8_t>& bytes;
    std::size_t count;
    float divisor;
  };
  for (const Case& c :
       {Case{SampleType::U8, u8, 256, 255.0f}, Case{SampleType::U16, u16, 65536, 65535.0f}}) {
    SCOPED_TRACE(to_string(c.type));
    std::vector<float> bulk(c.count);
    read_samples(c.bytes, c.type, 0, bulk);
    std::vector<std::uint8_t> back(c.bytes.size());
    for (std::size_t i = 0; i < c.count; ++i) {
      float single = read_sample(c.bytes, c.type, i);
      ASSERT_EQ(single, static_cast<float>(i) / c.divisor) << i;
      ASSERT_EQ(bulk[i], single) << i;
      write_sample(back, c.type, i, single);
    }
    EXPECT_EQ(back, c.bytes);
  }
}

TEST(SampleCodec, BulkReadOfARunInsideTheBuffer) {
  std::vector<std::uint8_t> bytes(16);
  write_sample(bytes, SampleType::F32, 1, -2.0f);
  write_sample(bytes, SampleType::F32, 2, NAN_F);
  write_sample(bytes, SampleType::F32, 3, 0.25f);
  std::vector<float> out(3);
  read_samples(bytes, SampleType::F32, 1, out);
  EXPECT_EQ(out[0], -2.0f);
  EXPECT_TRUE(std::isnan(out[1]));
  EXPECT_EQ(out[2], 0.25f);

  std::vector<float> none;
  read_samples(bytes, SampleType::F32, 4, none);  // start at the very end: allowed
}

using SampleCodecDeathTest = testing::Test;

TEST(SampleCodecDeathTest, OutOfBoundsStopsTheProgram) {
  std::vector<std::uint8_t> bytes(5);
  std::vector<float> out(2);
  std::vector<float> none;
  EXPECT_DEATH(read_sample(bytes, SampleType::U16, 2), "out of bounds");
  EXPECT_DEATH(write_sample(bytes, SampleType::F32, 1, 0.0f), "out of bounds");
  EXPECT_DEATH(read_samples(bytes, SampleType::U16, 1, out), "out of bounds");
  EXPECT_DEATH(read_samples(bytes, SampleType::U8, 6, none), "out of bounds");
  EXPECT_DEATH(read_samples(bytes, SampleType::F32, std::size_t{1} << 62, out), "out of bounds");
}

TEST(DitherNoise, KnownValues) {
  EXPECT_EQ(dither_noise(0, 0), 0.0f);
  EXPECT_EQ(dither_noise(1, 7), 635.0f / 65535.0f);
  EXPECT_EQ(dither_noise(10, 40), 79.0f / 65535.0f);
  EXPECT_EQ(dither_noise(-16, -1), 289.0f / 65535.0f);
}

}  // namespace
