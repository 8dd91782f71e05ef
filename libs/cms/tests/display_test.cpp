// What the display side receives: matrix-shaper tables for the GPU, sampled display cubes and
// the gamut check.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "cms/builtin.hpp"
#include "cms/gamut.hpp"
#include "cms/gpu_matrix_shaper.hpp"
#include "cms/lut3d.hpp"

namespace ostrel::cms {
namespace {

using builtin::Builtin;
using gpu_matrix_shaper::GpuMatrixShaper;
using gpu_matrix_shaper::Row;

const profile::Profile& P(Builtin b) { return builtin::profile(b); }

TEST(GpuMatrixShaper, Packing) {
  std::array<Row, 3> identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
  auto plain = GpuMatrixShaper::from_parts(identity, {}, std::nullopt);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->input_table()[2048], (gpu_matrix_shaper::Entry{0.5f, 0.5f, 0.5f, 1.0f}));
  EXPECT_EQ(plain->output_table()[4095], (gpu_matrix_shaper::Entry{1, 1, 1, 1}));
  float t = 2048.0f / 4095.0f;
  EXPECT_EQ(plain->output_table()[2048][1], t * t * t * t);

  std::vector<std::vector<float>> three(3, std::vector<float>(4097, 0.5f));
  std::vector<std::vector<float>> short_tables(3, std::vector<float>(4096, 0.5f));
  std::vector<std::vector<float>> two(2, std::vector<float>(4097, 0.5f));
  auto with_value = [&](float v, std::size_t at, float next) {
    auto t3 = three;
    t3[1][at] = v;
    t3[1][at + 1] = next;
    return t3;
  };
  constexpr float inf = std::numeric_limits<float>::infinity();
  EXPECT_TRUE(GpuMatrixShaper::from_parts(identity, three, std::nullopt));
  EXPECT_FALSE(GpuMatrixShaper::from_parts(identity, short_tables, std::nullopt));
  EXPECT_FALSE(GpuMatrixShaper::from_parts(identity, two, std::nullopt));
  EXPECT_FALSE(GpuMatrixShaper::from_parts(identity, with_value(inf, 5, 0), std::nullopt));
  EXPECT_FALSE(
      GpuMatrixShaper::from_parts(identity, with_value(std::nanf(""), 5, 0), std::nullopt));
  EXPECT_FALSE(GpuMatrixShaper::from_parts(identity, with_value(-3e38f, 5, 3e38f), std::nullopt));
  std::array<Row, 3> big = {{{1e30f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
  auto huge = three;
  huge[0][7] = 1e9f;
  EXPECT_FALSE(GpuMatrixShaper::from_parts(big, huge, std::nullopt));
  EXPECT_TRUE(GpuMatrixShaper::from_parts(big, three, std::nullopt));
  std::array<Row, 3> nan_row = {{{1, 0, 0, std::nanf("")}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
  EXPECT_FALSE(GpuMatrixShaper::from_parts(nan_row, {}, std::nullopt));
}

TEST(Lut3d, SamplesTheExactPath) {
  auto t = transform::Transform::create(P(Builtin::Srgb), P(Builtin::DisplayP3),
                                        Intent::RelativeColorimetric, true);
  auto lut = lut3d::Lut3d::from_transform(*t, 2);
  ASSERT_TRUE(lut);
  ASSERT_EQ(lut->data.size(), 8u);
  struct Case {
    std::size_t entry;
    std::array<float, 3> in;
  } cases[] = {{0, {0, 0, 0}}, {1, {1, 0, 0}}, {2, {0, 1, 0}}, {4, {0, 0, 1}}, {7, {1, 1, 1}}};
  for (const auto& c : cases) {
    std::array<float, 16> in = {c.in[0], c.in[1], c.in[2]};
    std::array<float, 16> out{};
    t->eval(in, out);
    EXPECT_EQ(lut->data[c.entry], (std::array<float, 4>{out[0], out[1], out[2], 1.0f}));
  }
  // Values outside 0..1 are kept: the blue of a wider space has negative green in linear sRGB.
  auto wide = transform::Transform::create(P(Builtin::Rec2020), P(Builtin::LinearSrgb),
                                           Intent::RelativeColorimetric, false);
  auto unclamped = lut3d::Lut3d::from_transform(*wide, 2);
  EXPECT_LT(unclamped->data[4][1], 0.0f);

  auto gray = transform::Transform::create(P(Builtin::Srgb), P(Builtin::GrayGamma22),
                                           Intent::RelativeColorimetric, true);
  auto g = lut3d::Lut3d::from_transform(*gray, 3);
  EXPECT_EQ(g->data[13][0], g->data[13][2]);

  auto cmyk = transform::Transform::create(P(Builtin::CoatedCmyk), P(Builtin::Srgb),
                                           Intent::RelativeColorimetric, true);
  EXPECT_EQ(lut3d::Lut3d::from_transform(*cmyk, 2).error().message(),
            "display LUTs need a 3\u21923 or 3\u21921 transform");
  EXPECT_EQ(lut3d::Lut3d::from_transform(*t, 1).error().message(), "LUT size");

  lut3d::Lut3d pack;
  pack.size = 1;
  pack.data = {{0.5f, 1.0f, 1.3f, -0.2f}, {std::nanf(""), 0, 0, 1.0f}};
  EXPECT_EQ(pack.to_rgba8(), (std::vector<std::uint8_t>{128, 255, 255, 0, 0, 0, 0, 255}));
}

TEST(GamutCheck, RoundTripDifference) {
  const auto& srgb = P(Builtin::Srgb);
  auto into_cmyk = gamut::GamutCheck::create(srgb, P(Builtin::CoatedCmyk), 2.0f);
  ASSERT_TRUE(into_cmyk);
  ASSERT_TRUE(into_cmyk->table);
  std::array<float, 3> grey = {0.5f, 0.5f, 0.5f};
  std::array<float, 3> blue = {0, 0, 1};
  EXPECT_LT(into_cmyk->delta_e(grey), 1.0f);
  EXPECT_FALSE(into_cmyk->out_of_gamut(grey));
  EXPECT_GT(into_cmyk->delta_e(blue), 10.0f);
  EXPECT_TRUE(into_cmyk->out_of_gamut(blue));
  std::array<float, 3> over = {1.2f, 0.5f, 0.5f};
  std::array<float, 3> at_one = {1.0f, 0.5f, 0.5f};
  EXPECT_EQ(into_cmyk->delta_e(over), into_cmyk->delta_e(at_one));
  gamut::GamutCheck exact = *into_cmyk;
  exact.threshold = exact.delta_e(blue);
  EXPECT_FALSE(exact.out_of_gamut(blue));

  auto self = gamut::GamutCheck::create(srgb, srgb, 0.5f);
  for (float v : {0.0f, 0.3f, 0.8f, 1.0f}) {
    std::array<float, 3> c = {v, 1 - v, v / 2};
    EXPECT_LT(self->delta_e(c), 0.05f) << v;
  }
  profile::Profile no_way_back;
  no_way_back.color_space = {profile::ColorSpace::Kind::Cmyk, 0};
  auto refused = gamut::GamutCheck::create(srgb, no_way_back, 1.0f);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "unsupported ICC feature: Cmyk profile without BToA tags");
}

}  // namespace
}  // namespace ostrel::cms
