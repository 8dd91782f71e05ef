// Lookup-table sizes, embedded lookup files and the reading limit of large payloads.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "doc/adjust/lookup.hpp"
#include "doc/adjust/payload.hpp"
#include "doc/tests/adjust/json_case.hpp"

namespace {

using namespace ostrel::doc::adjust;
using namespace ostrel::doc::testing;

TEST(AdjustLookup, Lut3dLen) {
  const std::pair<std::uint32_t, std::optional<std::size_t>> cases[] = {
      {0, std::nullopt},
      {1, std::nullopt},
      {2, 24},
      {17, 14739},
      {33, 107811},
      // The largest size whose tripled cube fits 64 bits, the next (cube fits, triple does not),
      // one whose cube alone overflows, and the largest size.
      {1832031, std::size_t{18446743506341057373u}},
      {1832032, std::nullopt},
      {2642246, std::nullopt},
      {4294967295u, std::nullopt},
  };
  for (auto [size, count] : cases) {
    EXPECT_EQ(lut3d_len(size), count) << size;
  }
}

TEST(AdjustLookup, SourceJsonForm) {
  LutSource cube{LutFormat::Cube, ostrel::doc::SharedBytes({1, 2, 3})};
  EXPECT_EQ(read_ok<LutSource>(R"(["cube", [1, 2, 3]])"), cube);
  EXPECT_EQ(compact(cube), R"({"format":"cube","bytes":[1,2,3]})");
  EXPECT_EQ(read_ok<LutSource>(R"({"bytes": [], "format": "3dl", "note": 1})"),
            (LutSource{LutFormat::ThreeDl, ostrel::doc::SharedBytes()}));
  EXPECT_EQ(read_ok<LutFormat>(R"("look")"), LutFormat::Look);

  expect_errors<LutFormat>({
      {R"("3DL")", "unknown variant `3DL`, expected one of `cube`, `3dl`, `look`"},
      {R"("ThreeDl")", "unknown variant `ThreeDl`, expected one of `cube`, `3dl`, `look`"},
      {R"("CUBE")", "unknown variant `CUBE`, expected one of `cube`, `3dl`, `look`"},
      {R"("cube ")", "unknown variant `cube `, expected one of `cube`, `3dl`, `look`"},
  });
  expect_errors<LutSource>({
      {R"({"format": "cube", "bytes": [256]})", "invalid value: integer `256`, expected u8"},
      {R"({"format": "cube", "bytes": [-1]})", "invalid value: integer `-1`, expected u8"},
      {R"({"format": "cube", "bytes": [1.0]})", "invalid type: floating point `1.0`, expected u8"},
      {R"({"format": "cube"})", "missing field `bytes`"},
      {R"(["cube"])", "invalid length 1, expected struct LutSource with 2 elements"},
      {R"("cube")", "invalid type: string \"cube\", expected struct LutSource"},
  });
  // The bytes read back are the bytes written.
  std::vector<std::uint8_t> all(256);
  for (int i = 0; i < 256; ++i) {
    all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(255 - i);
  }
  LutSource every{LutFormat::Look, ostrel::doc::SharedBytes(all)};
  EXPECT_EQ(read_ok<LutSource>(compact(every)), every);
}

struct TinyBound {
  static constexpr std::size_t max = 4;
  static constexpr std::string_view what = "test block";
  static constexpr std::string_view unit = "bytes";
};

TEST(AdjustLookup, PayloadsBeyondTheirLimitAreRefusedBeforeReading) {
  using Tiny = Shared<std::uint8_t, TinyBound>;
  EXPECT_EQ(read_ok<Tiny>("[1,2,3,4]"), Tiny({1, 2, 3, 4}));
  expect_errors<Tiny>({
      {"[1,2,3,4,5]", "test block of 5 bytes is larger than the limit of 4 bytes"},
      // The count is checked before any element.
      {R"([1,2,3,4,"x"])", "test block of 5 bytes is larger than the limit of 4 bytes"},
  });
  EXPECT_EQ(LutSamplesBound::max, 50331648u);
  EXPECT_EQ(ostrel::doc::SharedBytes::too_large(268435457).message,
            "byte array of 268435457 bytes is larger than the limit of 268435456 bytes");
}

}  // namespace
