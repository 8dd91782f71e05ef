// Transforms: linking two profiles for each intent, black-point compensation, proofing, the fast
// forms chosen when a transform is built, the device-white fix-up and single-colour evaluation.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "cms/builtin.hpp"
#include "cms/transform.hpp"
#include "icc_fixture.hpp"

namespace ostrel::cms::transform {
namespace {

using namespace pipeline::stage;
using builtin::Builtin;
using pipeline::Pipeline;
using pipeline::Stage;
using profile::Profile;
using test::Icc;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

const Profile& P(Builtin b) { return builtin::profile(b); }

std::vector<std::size_t> kinds(const std::vector<Stage>& stages) {
  std::vector<std::size_t> k;
  for (const auto& s : stages) {
    k.push_back(s.index());
  }
  return k;
}

Profile parsed(const Icc& icc) { return *Profile::parse(icc.build()); }

// An RGB profile whose A2B0 is a lut16 table into a Lab connection space.
Profile rgb_table_profile(std::uint8_t major = 4) {
  std::vector<std::uint16_t> clut;
  for (int r = 0; r < 2; ++r) {
    for (int g = 0; g < 2; ++g) {
      for (int b = 0; b < 2; ++b) {
        std::uint16_t l = static_cast<std::uint16_t>((r + g + b) * 65280 / 3);
        clut.insert(clut.end(), {l, 0x8000, 0x8000});
      }
    }
  }
  return parsed(
      Icc{.cls = "scnr",
          .pcs = "Lab ",
          .major = major,
          .tags = {{"A2B0", test::mft2(3, 3, 2, 2, 2, {1, 0, 0, 0, 1, 0, 0, 0, 1}, clut)}}});
}

TEST(LinkStages, JunctionsByIntent) {
  const Profile& srgb = P(Builtin::Srgb);
  auto same = link_stages(srgb, srgb, Intent::RelativeColorimetric, true);
  ASSERT_TRUE(same);
  EXPECT_EQ(kinds(*same), (std::vector<std::size_t>{0, 2, 2, 1}));
  auto abs = link_stages(srgb, srgb, Intent::AbsoluteColorimetric, true);
  EXPECT_EQ(kinds(*abs), (std::vector<std::size_t>{0, 2, 2, 1}));

  // Lab into XYZ: a conversion between the halves; with a junction matrix the conversion moves
  // around it.
  Profile table = rgb_table_profile();
  EXPECT_EQ(kinds(*link_stages(table, srgb, Intent::Perceptual, false)),
            (std::vector<std::size_t>{0, 3, 0, 8, 4, 2, 1}));
  // Perceptual: the version 4 table profile's black is the reference medium's, sRGB's is 0.
  auto bpc = link_stages(table, srgb, Intent::Perceptual, true);
  ASSERT_TRUE(bpc);
  EXPECT_EQ(kinds(*bpc), (std::vector<std::size_t>{0, 3, 0, 8, 4, 2, 2, 1}));
  const Profile& lab = P(Builtin::LabD50);
  auto lab_lab =
      link_stages(rgb_table_profile(2), P(Builtin::CoatedCmyk), Intent::Perceptual, true);
  EXPECT_EQ(kinds(*lab_lab), (std::vector<std::size_t>{0, 3, 0, 8, 4, 2, 5, 9, 0, 3, 0}));
  (void)lab;

  // The black-point matrix keeps white and takes the source black to the destination black.
  const auto& m = std::get<Matrix>((*bpc)[5]);
  double ks = *black_point(table, Intent::Perceptual);
  double kd = *black_point(srgb, Intent::Perceptual);
  EXPECT_NE(ks, kd);
  for (int c = 0; c < 3; ++c) {
    double w = math::D50[c];
    double scale = m.matrix[4 * c];
    EXPECT_NEAR(scale * w + m.offset[c], w, 1e-12);
    EXPECT_NEAR(scale * ks * w + m.offset[c], kd * w, 1e-12);
  }
}

TEST(LinkStages, Refusals) {
  Profile abstract_rgb = parsed(Icc{.cls = "abst", .tags = {{"A2B0", test::mft2(3, 3, 2)}}});
  auto r = link_stages(abstract_rgb, P(Builtin::Srgb), Intent::Perceptual, false);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(),
            "unsupported ICC feature: Abstract profiles cannot be used as a source or destination");
  Profile link = parsed(
      Icc{.cls = "link", .space = "RGB ", .pcs = "RGB ", .tags = {{"A2B0", test::mft2(3, 3, 2)}}});
  EXPECT_EQ(
      Transform::create(P(Builtin::Srgb), link, Intent::Perceptual, true).error().message(),
      "unsupported ICC feature: DeviceLink profiles cannot be used as a source or destination");
  Profile lab_abstract = parsed(
      Icc{.cls = "abst", .space = "Lab ", .pcs = "Lab ", .tags = {{"A2B0", test::mft2(3, 3, 2)}}});
  EXPECT_TRUE(link_stages(lab_abstract, P(Builtin::Srgb), Intent::Perceptual, false));

  Icc no_white{.cls = "prtr",
               .tags = {{"wtpt", test::xyz_tag(0, 1, 0.8249)}, {"A2B0", test::mft2(3, 3, 2)}}};
  auto abs = link_stages(parsed(no_white), P(Builtin::Srgb), Intent::AbsoluteColorimetric, false);
  ASSERT_FALSE(abs);
  EXPECT_EQ(abs.error().message(),
            "invalid ICC profile: absolute colorimetric needs a positive media white point "
            "(source [0.0, 1.0, 0.82489013671875], "
            "destination [0.964202880859375, 1.0, 0.8249053955078125])");
}

TEST(BlackPoint, ByProfileKind) {
  EXPECT_EQ(*black_point(P(Builtin::LabD50), Intent::Perceptual), 0.0);
  Profile v4 = rgb_table_profile(4);
  EXPECT_EQ(*black_point(v4, Intent::Perceptual), 0.0034731);
  EXPECT_EQ(*black_point(v4, Intent::Saturation), 0.0034731);
  // Colorimetric: evaluated at device zero, L* 0 of the table.
  EXPECT_EQ(*black_point(v4, Intent::RelativeColorimetric), 0.0);
  EXPECT_EQ(*black_point(rgb_table_profile(2), Intent::Perceptual), 0.0);
  EXPECT_EQ(*black_point(P(Builtin::Srgb), Intent::Perceptual), 0.0);
  // A CMYK table profile without a way back is evaluated at full colorant; the coated profile
  // finds its darkest colour through its B2A table.
  std::vector<std::uint16_t> clut(16 * 3, 0x8000);
  for (std::size_t i = 0; i < 15; ++i) {
    clut[3 * i] = 0xFF00;
  }
  clut[45] = 0x4000;  // all four inks: L* 25
  Profile cmyk =
      parsed(Icc{.cls = "prtr",
                 .space = "CMYK",
                 .pcs = "Lab ",
                 .major = 2,
                 .tags = {{"A2B1", test::mft2(4, 3, 2, 2, 2, {1, 0, 0, 0, 1, 0, 0, 0, 1}, clut)}}});
  EXPECT_NEAR(*black_point(cmyk, Intent::RelativeColorimetric),
              math::lab_to_xyz({0x4000 / 65280.0 * 100, 0, 0}, math::D50)[1], 1e-6);
  double coated = *black_point(P(Builtin::CoatedCmyk), Intent::RelativeColorimetric);
  EXPECT_GT(coated, 0.005);
  EXPECT_LT(coated, 0.05);
  Profile bright = parsed(Icc{.space = "GRAY", .tags = {{"kTRC", test::curv({0xC000, 0xFFFF})}}});
  EXPECT_EQ(*black_point(bright, Intent::Perceptual), 0.5);

  EXPECT_FALSE(device_white({profile::ColorSpace::Kind::Xyz, 0}));
  EXPECT_EQ(*device_white({profile::ColorSpace::Kind::Cmyk, 0}), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(*device_white({profile::ColorSpace::Kind::Lab, 0}),
            (std::vector<float>{1, 0.5f, 0.5f}));
}

TEST(FromPipeline, ChoosesTheFastForm) {
  std::vector<curve::Curve> three(3, curve::gamma(2.2));
  Stage mat = matrix3({{{0.5, 0.1, 0}, {0, 1, 0}, {0, 0.2, 0.9}}});
  Transform shaper = Transform::from_pipeline(
      Pipeline(3, {Curves{three}, mat, Clamp{}, InverseCurves{three}}), {});
  ASSERT_TRUE(std::holds_alternative<core::Shaper>(shaper.core));
  const auto& s = std::get<core::Shaper>(shaper.core);
  EXPECT_EQ(s.input_tables.size(), 3u);
  EXPECT_EQ(s.input_tables[0].size(), 4097u);
  EXPECT_TRUE(s.matrix);
  ASSERT_TRUE(shaper.output_curves);
  EXPECT_EQ(shaper.output_curves->size(), 3u);
  EXPECT_TRUE(shaper.u8_index.empty());
  // Entry k of an output table is the inverse at (k / 4095)^4.
  double t = 1000.0 / 4095.0;
  EXPECT_FLOAT_EQ((*shaper.output_curves)[0][1000],
                  static_cast<float>(std::pow(t * t * t * t, 1 / 2.2)));
  EXPECT_EQ(shaper.pipeline.stages.size(), 4u);

  struct Case {
    const char* name;
    std::size_t inputs;
    std::vector<Stage> stages;
    std::size_t core;
    bool output_curves;
  } cases[] = {
      {"inverse count differs",
       3,
       {Curves{three}, mat, InverseCurves{{curve::gamma(2)}}},
       2,
       false},
      {"only inverse curves", 3, {InverseCurves{three}}, 0, true},
      {"clamp not before the output curves",
       3,
       {Clamp{}, Curves{three}, InverseCurves{three}},
       2,
       true},
      {"matrix then curves", 3, {mat, Curves{three}}, 2, false},
      {"curves for two of three channels",
       3,
       {Curves{{curve::gamma(2), curve::gamma(2)}}, mat},
       2,
       false},
      {"one table of three inputs",
       3,
       {Clut{clut::Clut({2, 2, 2}, 3, std::vector<float>(24, 0.5f))}},
       1,
       false},
      {"four inputs",
       4,
       {Clut{clut::Clut({2, 2, 2, 2}, 3, std::vector<float>(48, 0.5f))}},
       1,
       false},
      {"five inputs",
       5,
       {Clut{clut::Clut({2, 2, 2, 2, 2}, 3, std::vector<float>(96, 0.5f))}},
       2,
       false},
  };
  for (const auto& c : cases) {
    Transform tr = Transform::from_pipeline(Pipeline(c.inputs, c.stages), {});
    EXPECT_EQ(tr.core.index(), c.core) << c.name;
    EXPECT_EQ(tr.output_curves.has_value(), c.output_curves) << c.name;
  }
  Transform three_in = Transform::from_pipeline(
      Pipeline(3, {Clut{clut::Clut({2, 2, 2}, 3, std::vector<float>(24, 0.5f))}}), {});
  const auto& table = std::get<core::Clut>(three_in.core).table;
  EXPECT_EQ(table.grid, (std::vector<std::size_t>{33, 33, 33}));
  ASSERT_EQ(three_in.u8_index.size(), 3u);
  EXPECT_EQ(three_in.u8_index[0][255].offset, table.strides[0] * 31);
  EXPECT_EQ(three_in.u8_index[0][255].fraction, 1.0f);
  EXPECT_EQ(three_in.u8_index[2][0].offset, 0u);
  Transform four_in = Transform::from_pipeline(
      Pipeline(4, {Clut{clut::Clut({2, 2, 2, 2}, 3, std::vector<float>(48, 0.5f))}}), {});
  EXPECT_EQ(std::get<core::Clut>(four_in.core).table.grid[0], 17u);
}

std::array<float, 16> fast(const Transform& t, std::array<float, 16> in) {
  std::array<float, 16> out{};
  out.fill(7.0f);
  t.eval_fast(in, out);
  return out;
}

TEST(Evaluation, FastPathRules) {
  Transform empty = Transform::from_pipeline(Pipeline(3, {}), {});
  EXPECT_EQ(fast(empty, {0.1f, 1.5f, -2}),
            (std::array<float, 16>{0.1f, 1.5f, -2, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7}));

  std::vector<curve::Curve> square(3, curve::gamma(2));
  Transform shaper = Transform::from_pipeline(Pipeline(3, {Curves{square}}), {});
  const auto& table = std::get<core::Shaper>(shaper.core).input_tables[0];
  float v = 1.2f * 4096;
  EXPECT_EQ(fast(shaper, {1.2f})[0], table[4095] + (v - 4095) * (table[4096] - table[4095]));
  float neg = -0.1f * 4096;
  EXPECT_EQ(fast(shaper, {-0.1f})[0], table[0] + neg * (table[1] - table[0]));
  EXPECT_TRUE(std::isnan(fast(shaper, {NaN})[0]));

  Transform sampled = Transform::from_pipeline(
      Pipeline(3, {Clut{clut::Clut({2, 2, 2}, 1, {0, 1, 2, 3, 4, 5, 6, 7})}}), {});
  EXPECT_EQ(fast(sampled, {1.2f, -0.5f, 0.3f}), fast(sampled, {1.0f, 0.0f, 0.3f}));
  EXPECT_EQ(fast(sampled, {0, 0, 0})[1], 7.0f);  // one output, the rest untouched

  std::vector<curve::Curve> root(1, curve::gamma(0.5));
  Transform curves = Transform::from_pipeline(Pipeline(1, {InverseCurves{root}}), {});
  const auto& t = (*curves.output_curves)[0];
  EXPECT_EQ(fast(curves, {1.0f})[0], t[4094] + 1.0f * (t[4095] - t[4094]));
  EXPECT_EQ(fast(curves, {5.0f})[0], t[4095]);
  EXPECT_EQ(fast(curves, {-1.0f})[0], t[0]);
  EXPECT_FLOAT_EQ(fast(curves, {0.0625f})[0], t[2047] + 0.5f * (t[2048] - t[2047]));

  Transform exact = Transform::from_pipeline(
      Pipeline(5, {Clut{clut::Clut({2, 2, 2, 2, 2}, 1, {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                                        11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                                        22, 23, 24, 25, 26, 27, 28, 29, 30, 31})}}),
      {});
  ASSERT_TRUE(std::holds_alternative<core::Exact>(exact.core));
  for (float x : {0.0f, 0.3f, 1.0f, 1.7f}) {
    std::array<float, 16> in = {x, 0.5f, x, 0.25f, x};
    std::array<float, 16> a{};
    exact.eval(in, a);
    EXPECT_EQ(fast(exact, in)[0], a[0]);
  }
}

TEST(Transform, DeviceWhiteFixUp) {
  const Profile& srgb = P(Builtin::Srgb);
  const Profile& coated = P(Builtin::CoatedCmyk);
  auto to_cmyk = Transform::create(srgb, coated, Intent::RelativeColorimetric, true);
  ASSERT_TRUE(to_cmyk);
  const auto& table = std::get<core::Clut>(to_cmyk->core).table;
  std::size_t white = 32 * (table.strides[0] + table.strides[1] + table.strides[2]);
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(table.samples[white + k], 0.0f);
  }
  // A CMYK destination that puts ink on white: the node of the source white is set to no ink,
  // except for absolute colorimetric.
  Icc inky{.cls = "prtr",
           .space = "CMYK",
           .pcs = "Lab ",
           .tags = {{"A2B0", test::mft2(4, 3, 2)},
                    {"B2A0", test::mft2(3, 4, 2, 2, 2, {1, 0, 0, 0, 1, 0, 0, 0, 1},
                                        std::vector<std::uint16_t>(32, 0x4000))}}};
  Profile ink = parsed(inky);
  for (auto [intent, fixed] :
       {std::pair{Intent::Perceptual, true}, {Intent::AbsoluteColorimetric, false}}) {
    auto t = Transform::create(srgb, ink, intent, false);
    ASSERT_TRUE(t);
    float sample = std::get<core::Clut>(t->core).table.samples[white];
    EXPECT_EQ(sample, fixed ? 0.0f : static_cast<float>(0x4000) / 65535.0f);
  }

  auto to_rgb = Transform::create(rgb_table_profile(), srgb, Intent::Perceptual, false);
  ASSERT_TRUE(to_rgb);
  ASSERT_TRUE(to_rgb->output_curves);
  const auto& rgb_table = std::get<core::Clut>(to_rgb->core).table;
  std::size_t node = 32 * (rgb_table.strides[0] + rgb_table.strides[1] + rgb_table.strides[2]);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(rgb_table.samples[node + k], 1.0f);
  }
}

TEST(Transform, LabSourcesSampleTrilinearly) {
  auto t = Transform::create(P(Builtin::LabD50), P(Builtin::CoatedCmyk),
                             Intent::RelativeColorimetric, false);
  ASSERT_TRUE(t);
  ASSERT_TRUE(std::holds_alternative<core::Clut>(t->core));
  EXPECT_TRUE(std::get<core::Clut>(t->core).table.lab_input);
  // The 8-bit runner then takes the general route and agrees with eval_fast.
  std::vector<std::uint8_t> lab = {128, 100, 180, 255, 128, 128};
  std::vector<std::uint8_t> cmyk(8);
  t->run_u8(lab, 3, cmyk, 4, 0);
  std::array<float, 16> in = {128 / 255.0f, 100 / 255.0f, 180 / 255.0f};
  std::array<float, 16> out{};
  t->eval_fast(in, out);
  EXPECT_EQ(cmyk[1], static_cast<std::uint8_t>(std::clamp(out[1], 0.0f, 1.0f) * 255.0f + 0.5f));
}

TEST(Transform, Proofing) {
  const Profile& srgb = P(Builtin::Srgb);
  const Profile& coated = P(Builtin::CoatedCmyk);
  auto paper = Transform::proof(srgb, coated, srgb, Intent::RelativeColorimetric, true, true);
  auto plain = Transform::proof(srgb, coated, srgb, Intent::RelativeColorimetric, true, false);
  ASSERT_TRUE(paper && plain);
  EXPECT_TRUE(paper->options.exact_float);
  std::array<float, 16> white = {1, 1, 1};
  std::array<float, 16> a{};
  std::array<float, 16> b{};
  paper->eval(white, a);
  plain->eval(white, b);
  // Simulated paper is the coated paper's colour; otherwise white stays white.
  for (int k = 0; k < 3; ++k) {
    EXPECT_LT(a[k], 0.97f);
    EXPECT_GT(b[k], 0.99f);
  }
  // The blue of the source is clipped to the proof gamut.
  std::array<float, 16> blue = {0, 0, 1};
  plain->eval(blue, b);
  EXPECT_GT(b[0], 0.05f);
}

TEST(Transform, GpuMatrixShaper) {
  const Profile& srgb = P(Builtin::Srgb);
  auto t = Transform::create(srgb, P(Builtin::DisplayP3), Intent::RelativeColorimetric, true);
  auto gpu = t->gpu_matrix_shaper();
  ASSERT_TRUE(gpu);
  EXPECT_EQ(gpu->input_table().size(), 4097u);
  EXPECT_EQ(gpu->output_table().size(), 4096u);
  const auto& m = *std::get<core::Shaper>(t->core).matrix;
  EXPECT_EQ(gpu->matrix_rows()[1][2], m.matrix[5]);
  EXPECT_FALSE(Transform::create(P(Builtin::CoatedCmyk), srgb, Intent::Perceptual, true)
                   ->gpu_matrix_shaper());
  EXPECT_FALSE(
      Transform::create(srgb, P(Builtin::LabD50), Intent::Perceptual, true)->gpu_matrix_shaper());
  Transform curves_only = Transform::from_pipeline(
      Pipeline(3, {Curves{std::vector<curve::Curve>(3, curve::gamma(2))}}), {});
  auto rows = curves_only.gpu_matrix_shaper()->matrix_rows();
  EXPECT_EQ(rows[0], (gpu_matrix_shaper::Row{1, 0, 0, 0}));
  EXPECT_EQ(rows[2], (gpu_matrix_shaper::Row{0, 0, 1, 0}));
}

}  // namespace
}  // namespace ostrel::cms::transform
