// Block evaluation of pipelines against the one-colour evaluation, on every kernel set the
// processor runs: bit for bit where no power is taken, within one float unit where a gamma or
// parametric curve takes one, and bit for bit again for zeros, ones and non-finite values.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "cms/builtin.hpp"
#include "cms/pipeline.hpp"
#include "cms/pipeline_plan.hpp"
#include "cms/transform.hpp"

namespace ostrel::cms {
namespace {

using namespace pipeline::stage;
using curve::Curve;
using pipeline::Pipeline;
using pipeline::Stage;

constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// Distance in representable floats (adjacent floats are 1 apart, +0 and -0 are 0 apart).
std::int64_t ulps(float a, float b) {
  auto key = [](float v) {
    auto bits = static_cast<std::int64_t>(std::bit_cast<std::int32_t>(v));
    return bits < 0 ? -(bits & 0x7fffffff) : bits;
  };
  return std::llabs(key(a) - key(b));
}

bool same_bits(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// A block result is right when it has the reference's bits, or, where powers are taken, lies
// within one unit of a finite non-zero reference other than one.
bool agrees(float block, float reference, bool powers) {
  if (same_bits(block, reference)) {
    return true;
  }
  bool ordinary = std::isfinite(reference) && reference != 0.0f && reference != 1.0f;
  return powers && ordinary && std::isfinite(block) && ulps(block, reference) <= 1;
}

Stage matrix(std::size_t rows, std::size_t cols, std::vector<double> m,
             std::vector<double> offset) {
  return Matrix{std::move(m), std::move(offset), rows, cols};
}

const Curve SRGB = curve::srgb_trc();
const Curve TYPE0 = curve::parametric(0, {2.2});
const Curve TYPE1 = curve::parametric(1, {2.4, 1.1, -0.1});
const Curve TYPE1_FLAT = curve::parametric(1, {2.0, 0.0, 0.5});  // a = 0: constant
const Curve TYPE2 = curve::parametric(2, {1.8, 0.9, 0.05, 0.02});
const Curve TYPE3_ODD = curve::parametric(3, {2.0, 1.0, 0.0, 0.5, 0.0});  // b = d = 0: odd
const Curve TYPE4 = curve::parametric(4, {2.6, 1.1, -0.1, 0.5, 0.2, 0.05, 0.01});
const Curve TYPE4_NO_SLOPE = curve::parametric(4, {2.2, 1.0, 0.0, 0.0, 0.1, 0.0, 0.02});
const Curve TYPE4_FLAT_G = curve::parametric(4, {1e-13, 1.0, 0.0, 0.5, 0.1, 0.0, 0.0});

std::vector<Curve> power_curves() {
  return {SRGB,
          TYPE0,
          TYPE1,
          TYPE1_FLAT,
          TYPE2,
          TYPE3_ODD,
          TYPE4,
          TYPE4_NO_SLOPE,
          curve::gamma(2.2),
          curve::gamma(0.45),
          curve::gamma(-1.5),
          curve::gamma(1e-13)};
}

std::vector<Curve> table_curves() {
  return {curve::table({0.0f, 0.1f, 0.35f, 0.7f, 1.0f}),
          curve::table({1.0f, 1.0f, 0.6f, 0.2f, 0.0f, 0.0f}), curve::table({0.3f}),
          curve::table({}), curve::identity()};
}

clut::Clut cube(std::size_t inputs, std::size_t outputs) {
  return clut::Clut::sample(std::vector<std::size_t>(inputs, 3), outputs,
                            [&](std::span<const float> in, std::span<float> out) {
                              for (std::size_t k = 0; k < out.size(); ++k) {
                                float v = 0.1f * static_cast<float>(k);
                                for (std::size_t d = 0; d < in.size(); ++d) {
                                  v += in[d] * in[(d + k) % in.size()] / static_cast<float>(d + 1);
                                }
                                out[k] = v;
                              }
                            });
}

struct Case {
  std::string name;
  Pipeline pipeline;
  bool powers;
};

std::vector<Case> cases() {
  std::vector<Case> out;
  const std::vector<double> p3_from_srgb = {0.8225, 0.1774, 0.0000, 0.0332, 0.9669,
                                            0.0000, 0.0171, 0.0724, 0.9108};
  out.push_back({"matrix-shaper",
                 Pipeline(3, {Curves{{SRGB, SRGB, SRGB}}, matrix(3, 3, p3_from_srgb, {0, 0, 0}),
                              InverseCurves{{SRGB, SRGB, SRGB}}}),
                 true});
  out.push_back({"power curves", Pipeline(12, {Curves{power_curves()}}), true});
  // Without a closed-form inverse (g near 0) the inverse is searched value by value.
  std::vector<Curve> inverted = power_curves();
  inverted.push_back(TYPE4_FLAT_G);
  out.push_back({"inverse power curves", Pipeline(13, {InverseCurves{inverted}}), true});
  out.push_back({"table curves",
                 Pipeline(5, {Curves{table_curves()}, InverseCurves{table_curves()}}), false});
  out.push_back({"matrix with offsets and clamp",
                 Pipeline(3, {matrix(3, 3, {1.5, -0.25, 0.1, 0.0, 2.0, -1.0, 0.3, 0.3, 0.3},
                                     {0.01, -0.2, 0.0}),
                              Clamp{}}),
                 false});
  out.push_back({"Lab and XYZ v4",
                 Pipeline(3, {DecodeLabV4{}, LabToXyz{},
                              matrix(3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0.001, 0, 0}), XyzToLab{},
                              EncodeLabV4{}}),
                 false});
  out.push_back({"Lab and XYZ v2",
                 Pipeline(3, {DecodeLabV2{}, LabToXyz{}, EncodeXyz{}, DecodeXyz{}, XyzToLab{},
                              EncodeLabV2{}}),
                 false});
  out.push_back({"CLUT three to four",
                 Pipeline(3, {Curves{{SRGB, SRGB, SRGB}}, Clut{cube(3, 4)},
                              InverseCurves{{TYPE0, TYPE0, TYPE0, TYPE0}}}),
                 true});
  out.push_back({"CLUT four to three", Pipeline(4, {Clut{cube(4, 3)}, Clamp{}}), false});
  // A narrowing matrix leaves the old values in the channels it no longer uses; the curves and
  // the widening matrix after it read them.
  out.push_back({"stale channels",
                 Pipeline(3, {matrix(1, 3, {0.2, 0.7, 0.1}, {0}), Curves{{TYPE0, TYPE2, TYPE4}},
                              matrix(3, 3, {1, 0.5, 0, 0, 1, 0.5, 0.5, 0, 1}, {0, 0, 0})}),
                 true});
  out.push_back(
      {"gray to three channels",
       Pipeline(1, {Curves{{curve::gamma(2.2)}}, matrix(3, 1, {0.9642, 1.0, 0.8249}, {0, 0, 0})}),
       true});
  // More stages than a block schedule holds: the one-colour path per colour.
  std::vector<Stage> many;
  for (int i = 0; i < 20; ++i) {
    many.push_back(Curves{{TYPE0}});
    many.push_back(InverseCurves{{TYPE0}});
  }
  out.push_back({"long pipeline", Pipeline(1, std::move(many)), true});
  return out;
}

// Channel values: the special values first, then spread over -0.25 .. 1.25.
std::vector<float> samples(std::size_t count) {
  const float special[] = {0.0f,    -0.0f,  1.0f,  -1.0f, NaN,  INF,      -INF,   1e-40f,
                           -1e-40f, 1e-30f, 1e30f, 2.0f,  0.5f, 0.04045f, 3.4e38f};
  std::vector<float> v(count);
  std::uint32_t s = 7;
  for (std::size_t i = 0; i < count; ++i) {
    s = s * 1664525u + 1013904223u;
    v[i] = i < std::size(special) * 7 && i % 7 == 0
               ? special[i / 7]
               : -0.25f + 1.5f * static_cast<float>(s >> 8) / 16777216.0f;
  }
  return v;
}

TEST(PipelineRows, MatchOneColourEvaluation) {
  // An odd count, so that blocks and lane groups end part-way.
  const std::size_t n = 777;
  for (const auto& kernels : pipeline::plan::supported_kernels()) {
    for (const Case& c : cases()) {
      const Pipeline& p = c.pipeline;
      const std::size_t src_stride = p.inputs + 1;
      const std::size_t dst_stride = p.outputs + 1;
      std::vector<float> src = samples(n * src_stride);
      std::vector<float> dst(n * dst_stride, 42.0f);
      pipeline::plan::eval_rows(p, kernels, src.data(), src_stride, dst.data(), dst_stride, n);
      // In place, with room for the wider side.
      const std::size_t stride = std::max(p.inputs, p.outputs);
      std::vector<float> in_place(n * stride);
      for (std::size_t i = 0; i < n; ++i) {
        std::copy_n(&src[i * src_stride], p.inputs, &in_place[i * stride]);
      }
      pipeline::plan::eval_rows(p, kernels, in_place.data(), stride, in_place.data(), stride, n);
      for (std::size_t i = 0; i < n; ++i) {
        std::array<float, 16> want{};
        p.eval(std::span<const float>(&src[i * src_stride], p.inputs), want);
        for (std::size_t k = 0; k < p.outputs; ++k) {
          ASSERT_TRUE(agrees(dst[i * dst_stride + k], want[k], c.powers))
              << kernels.name << ", " << c.name << ": colour " << i << " channel " << k << " gives "
              << dst[i * dst_stride + k] << ", one colour at a time " << want[k];
          ASSERT_TRUE(same_bits(in_place[i * stride + k], dst[i * dst_stride + k]))
              << kernels.name << ", " << c.name << " in place: colour " << i;
        }
        ASSERT_EQ(dst[i * dst_stride + p.outputs], 42.0f) << c.name << ": a spare sample changed";
      }
    }
  }
}

// Every 8191st float from -4 to 4 through each power curve, forwards and inverted: at most one
// unit from the one-colour result, and exactly it for zeros, ones and non-finite values.
TEST(PipelineRows, PowerCurvesWithinOneUnitOverTheRange) {
  std::vector<float> values;
  const std::uint32_t top = std::bit_cast<std::uint32_t>(4.0f);
  for (std::uint32_t b = 0; b <= top; b += 8191) {
    values.push_back(std::bit_cast<float>(b));
    values.push_back(-std::bit_cast<float>(b));
  }
  for (float v : {1.0f, -1.0f, INF, -INF, NaN, 0.04045f, 0.0031308f, 1e-45f}) {
    values.push_back(v);
  }
  std::vector<float> want(values.size());
  std::vector<float> out(values.size());
  for (const Curve& c : power_curves()) {
    for (bool inverted : {false, true}) {
      Pipeline p = inverted ? Pipeline(1, {InverseCurves{{c}}}) : Pipeline(1, {Curves{{c}}});
      for (std::size_t i = 0; i < values.size(); ++i) {
        p.eval(std::span<const float>(&values[i], 1), std::span<float>(&want[i], 1));
      }
      for (const auto& kernels : pipeline::plan::supported_kernels()) {
        pipeline::plan::eval_rows(p, kernels, values.data(), 1, out.data(), 1, values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
          ASSERT_TRUE(agrees(out[i], want[i], true))
              << kernels.name << (inverted ? ", inverted" : "") << " curve " << c.v.index()
              << " at " << values[i] << " gives " << out[i] << ", one value at a time " << want[i];
        }
      }
    }
  }
}

// The float runners and the in-place entry point take the block route for whole images,
// including the pool's chunks and extra channels.
TEST(PipelineRows, ExactFloatRoutesOfTransforms) {
  using builtin::Builtin;
  struct Pair {
    Builtin source;
    Builtin destination;
    std::size_t inputs;
  } pairs[] = {{Builtin::Srgb, Builtin::DisplayP3, 3},
               {Builtin::Srgb, Builtin::CoatedCmyk, 3},
               {Builtin::CoatedCmyk, Builtin::Srgb, 4},
               {Builtin::GrayGamma22, Builtin::Srgb, 1}};
  const std::size_t n = 20000;
  for (const Pair& pair : pairs) {
    auto t = transform::Transform::create(builtin::profile(pair.source),
                                          builtin::profile(pair.destination),
                                          Intent::RelativeColorimetric, true);
    ASSERT_TRUE(t);
    const std::size_t in_stride = t->inputs + 1;  // one extra channel
    const std::size_t out_stride = t->outputs + 1;
    std::vector<float> src(n * in_stride);
    std::uint32_t s = 99;
    for (float& v : src) {
      s = s * 1664525u + 1013904223u;
      v = static_cast<float>(s >> 8) / 16777216.0f;
    }
    std::vector<float> dst(n * out_stride, -1.0f);
    ASSERT_TRUE(t->convert_f32(src, in_stride, dst, out_stride, true));
    std::vector<float> in_place = src;
    if (t->outputs <= t->inputs) {
      ASSERT_TRUE(t->apply(in_place, in_stride));
    }
    for (std::size_t i = 0; i < n; ++i) {
      std::array<float, 16> want{};
      t->pipeline.eval(std::span<const float>(&src[i * in_stride], t->inputs), want);
      for (std::size_t k = 0; k < t->outputs; ++k) {
        ASSERT_TRUE(agrees(dst[i * out_stride + k], want[k], true))
            << builtin::id(pair.source) << " to " << builtin::id(pair.destination) << ", pixel "
            << i;
        if (t->outputs <= t->inputs) {
          ASSERT_TRUE(same_bits(in_place[i * in_stride + k], dst[i * out_stride + k]));
        }
      }
      ASSERT_EQ(dst[i * out_stride + t->outputs], src[i * in_stride + t->inputs]);
    }
  }
}

}  // namespace
}  // namespace ostrel::cms
