// Layer-effect records: blend-if weights against a multiply-add over the same values.
#include <cstddef>
#include <vector>

#include "common/ratio.hpp"
#include "doc/blend_if/blend_if.hpp"

namespace {

using ostrel::doc::blend_if::BlendRange;

constexpr std::size_t VALUES = std::size_t{1} << 24;

const std::vector<float>& channel_values() {
  static const std::vector<float> values = [] {
    std::vector<float> v(VALUES);
    for (std::size_t i = 0; i < VALUES; ++i) {
      v[i] = static_cast<float>((i * 2654435761u) % 25600u) / 100.0f;
    }
    return v;
  }();
  return values;
}

void BM_MultiplyAdd(benchmark::State& state) {
  const auto& in = channel_values();
  std::vector<float> out(in.size());
  // Loaded through volatile so the compiler cannot fold them into the loop.
  volatile float scale = 1.0f / 255.0f;
  volatile float bias = 0.25f;
  for (auto _ : state) {
    const float a = scale;
    const float b = bias;
    for (std::size_t i = 0; i < in.size(); ++i) {
      out[i] = in[i] * a + b;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

void BM_BlendRangeWeight(benchmark::State& state) {
  const auto& in = channel_values();
  std::vector<float> out(in.size());
  BlendRange range{{50, 100}, {200, 250}};
  benchmark::DoNotOptimize(range);
  for (auto _ : state) {
    const BlendRange r = range;
    for (std::size_t i = 0; i < in.size(); ++i) {
      out[i] = r.weight(in[i]);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

// The row form, as the compositor weighs a row of channel values at once.
void BM_BlendRangeWeights(benchmark::State& state) {
  const auto& in = channel_values();
  std::vector<float> out(in.size());
  const BlendRange range{{50, 100}, {200, 250}};
  for (auto _ : state) {
    range.weights(in, out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

// Unsplit and inverted ranges: the step points.
void BM_BlendRangeWeightsStep(benchmark::State& state) {
  const auto& in = channel_values();
  std::vector<float> out(in.size());
  const BlendRange range{{100, 100}, {240, 180}};
  for (auto _ : state) {
    range.weights(in, out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

}  // namespace

BENCHMARK(BM_MultiplyAdd)->Unit(benchmark::kMillisecond);
// One value per call: two scalar divisions per value, shown for comparison with the row form.
BENCHMARK(BM_BlendRangeWeight)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlendRangeWeights)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlendRangeWeightsStep)->Unit(benchmark::kMillisecond);
OSTREL_RATIO("BlendRange::weights, 16M values vs multiply-add", "BM_BlendRangeWeights",
             "BM_MultiplyAdd", 2.0);
OSTREL_RATIO("BlendRange::weights (steps), 16M values vs multiply-add", "BM_BlendRangeWeightsStep",
             "BM_MultiplyAdd", 2.0);
OSTREL_BENCH_MAIN();
