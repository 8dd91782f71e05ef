// Sampling a display transform into a 33-point cube against evaluating the same 35,937 colours
// through the transform directly.
#include <array>

#include "cms/builtin.hpp"
#include "cms/lut3d.hpp"
#include "common/ratio.hpp"

namespace {

using namespace ostrel::cms;

const transform::Transform& display() {
  static const transform::Transform t = *transform::Transform::create(
      builtin::profile(builtin::Builtin::Srgb), builtin::profile(builtin::Builtin::DisplayP3),
      Intent::RelativeColorimetric, true);
  return t;
}

void BM_EvalColours(benchmark::State& state) {
  const auto& t = display();
  for (auto _ : state) {
    float sum = 0.0f;
    std::array<float, 16> in{};
    std::array<float, 16> out{};
    for (int b = 0; b < 33; ++b) {
      for (int g = 0; g < 33; ++g) {
        for (int r = 0; r < 33; ++r) {
          in[0] = static_cast<float>(r) / 32.0f;
          in[1] = static_cast<float>(g) / 32.0f;
          in[2] = static_cast<float>(b) / 32.0f;
          t.eval(in, out);
          sum += out[0];
        }
      }
    }
    benchmark::DoNotOptimize(sum);
  }
}

void BM_FromTransform(benchmark::State& state) {
  const auto& t = display();
  for (auto _ : state) {
    benchmark::DoNotOptimize(lut3d::Lut3d::from_transform(t, 33));
  }
}

BENCHMARK(BM_EvalColours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FromTransform)->Unit(benchmark::kMillisecond);

OSTREL_RATIO("Lut3d::from_transform at 33 points (2x direct evaluation)", "BM_FromTransform",
             "BM_EvalColours", 2.0);

}  // namespace

OSTREL_BENCH_MAIN();
