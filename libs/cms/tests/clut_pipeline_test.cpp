// Lookup-table interpolation against hand-computed corners, and pipeline stages and their
// simplification.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "cms/clut.hpp"
#include "cms/pipeline.hpp"

namespace ostrel::cms {
namespace {

using namespace pipeline::stage;
using clut::Clut;
using pipeline::Pipeline;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// A table whose node samples are functions of the node's coordinates.
Clut table_of(std::vector<std::size_t> grid, std::size_t outputs,
              float (*f)(std::span<const float>, std::size_t)) {
  return Clut::sample(std::move(grid), outputs,
                      [&](std::span<const float> in, std::span<float> out) {
                        for (std::size_t k = 0; k < out.size(); ++k) {
                          out[k] = f(in, k);
                        }
                      });
}

std::array<float, 16> eval(const Clut& t, std::array<float, 16> in) {
  std::array<float, 16> out{};
  t.eval(in, out);
  return out;
}

TEST(Clut, LayoutAndSampling) {
  Clut t = table_of(
      {2, 3}, 2, [](std::span<const float> in, std::size_t k) { return k == 0 ? in[0] : in[1]; });
  EXPECT_EQ(t.strides, (std::vector<std::size_t>{6, 2}));
  // Node (1, 1): the last input varies fastest.
  EXPECT_EQ(t.samples[6 + 2 + 0], 1.0f);
  EXPECT_EQ(t.samples[6 + 2 + 1], 0.5f);
  Clut single = Clut({1, 4}, 1, std::vector<float>(4, 0.0f));
  EXPECT_EQ(single.strides, (std::vector<std::size_t>{4, 1}));
}

TEST(Clut, TetrahedralCasesAndCorners) {
  // Corner values x + 10 y + 100 z: tetrahedral interpolation is exact for linear functions.
  Clut t = table_of({2, 2, 2}, 1, [](std::span<const float> in, std::size_t) {
    return in[0] + 10 * in[1] + 100 * in[2];
  });
  struct Case {
    std::array<float, 3> in;
    float out;
  } cases[] = {
      {{0.5f, 0.5f, 0.5f}, 55.5f},   {{0.2f, 0.7f, 0.7f}, 77.2f}, {{0.7f, 0.2f, 0.7f}, 72.7f},
      {{1.7f, -0.3f, 1.0f}, 101.0f}, {{0, 0, 0}, 0.0f},           {{1, 1, 1}, 111.0f},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(eval(t, {c.in[0], c.in[1], c.in[2]})[0], c.out, 1e-4) << c.in[0];
  }
  // A non-linear corner set shows which tetrahedron was taken: only corner (1, 1, 1) is 1.
  Clut far = table_of({2, 2, 2}, 1,
                      [](std::span<const float> in, std::size_t) { return in[0] * in[1] * in[2]; });
  // The result is the smallest fraction whatever the case: min(x, y, z).
  EXPECT_FLOAT_EQ(eval(far, {0.2f, 0.7f, 0.6f})[0], 0.2f);
  // Corner (1, 1, 0) is 1 instead: the walk of case 6 (y, z, x) passes (0, 1, 1), not (1, 1, 0).
  Clut xy = table_of({2, 2, 2}, 1, [](std::span<const float> in, std::size_t) {
    return in[0] * in[1] * (1 - in[2]);
  });
  EXPECT_FLOAT_EQ(eval(xy, {0.2f, 0.7f, 0.7f})[0], 0.0f);
  EXPECT_FLOAT_EQ(eval(xy, {0.7f, 0.7f, 0.2f})[0], 0.5f);
  EXPECT_TRUE(std::isnan(eval(t, {NaN, 0.5f, 0.5f})[0]));
  // A table indexed by Lab is interpolated trilinearly: the product at the centre is 1/8, where
  // the tetrahedral walk would give the smallest fraction.
  Clut lab = far;
  lab.lab_input = true;
  EXPECT_FLOAT_EQ(eval(far, {0.5f, 0.5f, 0.5f})[0], 0.5f);
  EXPECT_FLOAT_EQ(eval(lab, {0.5f, 0.5f, 0.5f})[0], 0.125f);
}

TEST(Clut, FourInputsBlendAlongTheFirst) {
  Clut t = table_of({3, 2, 2, 2}, 2, [](std::span<const float> in, std::size_t k) {
    return k == 0 ? in[0] * in[0] : in[1] + in[2] + in[3];
  });
  // Along the first axis the blend is linear between nodes 0.5 and 1: 0.25 + 0.5 * 0.75.
  auto out = eval(t, {0.75f, 0.1f, 0.2f, 0.3f});
  EXPECT_FLOAT_EQ(out[0], 0.625f);
  EXPECT_NEAR(out[1], 0.6f, 1e-6);
  // On a node or at NaN the first axis takes the lower slice without blending.
  EXPECT_FLOAT_EQ(eval(t, {0.5f, 0, 0, 0})[0], 0.25f);
  EXPECT_FLOAT_EQ(eval(t, {NaN, 0, 0, 0})[0], 0.0f);
  Clut wide(std::vector<std::size_t>{2, 2, 2, 2}, 15, std::vector<float>(16 * 15, 0.5f));
  std::array<float, 16> in{};
  std::array<float, 16> result{};
  result.fill(9.0f);
  wide.eval(in, result);
  EXPECT_EQ(result[14], 0.5f);
  EXPECT_EQ(result[15], 9.0f);
}

TEST(Clut, OneTwoAndManyInputs) {
  Clut one = table_of({5}, 1, [](std::span<const float> in, std::size_t) { return in[0] * in[0]; });
  EXPECT_FLOAT_EQ(eval(one, {0.375f})[0], 0.15625f);  // between 0.0625 and 0.25
  EXPECT_FLOAT_EQ(eval(one, {1.2f})[0], 1.0f);
  Clut two =
      table_of({2, 2}, 1, [](std::span<const float> in, std::size_t) { return in[0] * in[1]; });
  EXPECT_FLOAT_EQ(eval(two, {0.5f, 0.5f})[0], 0.25f);  // bilinear, not tetrahedral
  Clut five = table_of({2, 1, 2, 2, 2}, 1, [](std::span<const float> in, std::size_t) {
    return in[0] + in[2] + in[3] + in[4];
  });
  EXPECT_FLOAT_EQ(eval(five, {0.25f, 0.9f, 0.25f, 0.25f, 0.25f})[0], 1.0f);
  Clut flat =
      table_of({1, 5, 5}, 1, [](std::span<const float> in, std::size_t) { return in[1] + in[2]; });
  EXPECT_FLOAT_EQ(eval(flat, {0.9f, 0.25f, 0.5f})[0], 0.75f);
}

std::array<float, 16> run(const Pipeline& p, std::array<float, 16> in) {
  std::array<float, 16> out{};
  p.eval(in, out);
  return out;
}

TEST(Pipeline, Stages) {
  struct Case {
    const char* name;
    std::vector<pipeline::Stage> stages;
    std::array<float, 3> in;
    std::array<float, 3> out;
  } cases[] = {
      {"empty", {}, {0.1f, 0.2f, 0.3f}, {0.1f, 0.2f, 0.3f}},
      {"table curve clamps",
       {Curves{{curve::table({0, 1}), curve::table({0, 1}), curve::table({0, 1})}}},
       {0.25f, -3.0f, 7.0f},
       {0.25f, 0.0f, 1.0f}},
      {"two curves leave the third",
       {Curves{{curve::gamma(2), curve::gamma(2)}}},
       {0.5f, 0.5f, 0.5f},
       {0.25f, 0.25f, 0.5f}},
      {"lab to xyz", {LabToXyz{}}, {100, 0, 0}, {0.9642f, 1.0f, 0.8249f}},
      {"xyz to lab", {XyzToLab{}}, {0.9642f, 1.0f, 0.8249f}, {100, 0, 0}},
      {"negative x counts as 0", {XyzToLab{}}, {-1.0f, 0, 0}, {0, 0, 0}},
      {"decode v4", {DecodeLabV4{}}, {1, 0.5f, 0.5f}, {100, -0.5f, -0.5f}},
      {"encode v2", {EncodeLabV2{}}, {100, 0, 0}, {0.996108949f, 0.5000076f, 0.5000076f}},
      {"decode v2", {DecodeLabV2{}}, {1, 0.5f, 0.5f}, {100.390625f, -0.001953125f, -0.001953125f}},
      {"xyz encoding", {DecodeXyz{}}, {0.5f, 1, 0}, {65535.0f / 65536, 1.999969482421875f, 0}},
      {"xyz encoding clamps", {EncodeXyz{}}, {2.5f, -0.1f, 1}, {1, 0, 1 / 1.999969482421875f}},
      {"clamp", {Clamp{}}, {-1, 0.5f, 2}, {0, 0.5f, 1}},
  };
  for (const auto& c : cases) {
    auto out = run(Pipeline(3, c.stages), {c.in[0], c.in[1], c.in[2]});
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(out[k], c.out[k], 1e-5) << c.name << " " << k;
    }
  }
  // A 3 x 1 matrix turns one grey value into three.
  Pipeline gray(1, {Matrix{{2, 3, 4}, {0.5, 0, -1}, 3, 1}});
  EXPECT_EQ(gray.outputs, 3u);
  auto out = run(gray, {0.5f});
  EXPECT_EQ(out[0], 1.5f);
  EXPECT_EQ(out[1], 1.5f);
  EXPECT_EQ(out[2], 1.0f);
  auto nan = run(Pipeline(3, {Clamp{}, EncodeLabV4{}}), {NaN, 0, 0});
  EXPECT_TRUE(std::isnan(nan[0]));
}

TEST(Pipeline, Optimize) {
  auto kinds = [](const Pipeline& p) {
    std::vector<std::size_t> k;
    for (const auto& s : p.stages) {
      k.push_back(s.index());
    }
    return k;
  };
  Pipeline chain(3, {EncodeLabV4{}, DecodeLabV4{}, XyzToLab{}, LabToXyz{}, DecodeXyz{}, EncodeXyz{},
                     EncodeLabV2{}, DecodeLabV2{}});
  chain.optimize();
  EXPECT_TRUE(chain.stages.empty());

  math::Mat3 a = {{{1, 2, 0}, {0, 1, 0}, {0, 0, 2}}};
  math::Mat3 b = {{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}};
  Pipeline two(3, {matrix3(a), Matrix{{0, 1, 0, 1, 0, 0, 0, 0, 1}, {1, 0, 0}, 3, 3}});
  Pipeline merged = two;
  merged.optimize();
  ASSERT_EQ(merged.stages.size(), 1u);
  std::array<float, 16> in = {0.25f, 0.5f, 0.75f};
  auto want = run(two, in);
  auto got = run(merged, in);
  for (int k = 0; k < 3; ++k) {
    EXPECT_FLOAT_EQ(got[k], want[k]);
  }
  (void)b;

  Pipeline identity(3, {matrix3(math::identity()),
                        Curves{{curve::gamma(1), curve::identity(), curve::table({0, 1})}},
                        Matrix{{1, 0, 0, 0, 1, 0, 0, 0, 1}, {1e-9, 0, 0}, 3, 3}});
  identity.optimize();
  EXPECT_EQ(kinds(identity), (std::vector<std::size_t>{2}));
  EXPECT_EQ(identity.outputs, 3u);
}

}  // namespace
}  // namespace ostrel::cms
