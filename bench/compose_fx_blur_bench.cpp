// The effect blur at a large size against a small one, and the exact distance transform against
// a memcpy of its float output, on a 4096 x 4096 coverage plane, all cores.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/ratio.hpp"
#include "compose/effects/blur.hpp"
#include "compose/effects/distance.hpp"

namespace {

namespace fx = ostrel::compose::effects;

constexpr std::size_t SIDE = 4096;

// A large soft-edged disc with a few holes: coverage like a layer's.
const fx::Map& shape() {
  static const fx::Map m = [] {
    fx::Map s = *fx::Map::try_new(SIDE, SIDE);
    double c = SIDE / 2.0;
    for (std::size_t y = 0; y < SIDE; ++y) {
      for (std::size_t x = 0; x < SIDE; ++x) {
        double d = std::hypot(x + 0.5 - c, y + 0.5 - c);
        double v = std::clamp(1400.5 - d, 0.0, 1.0);
        if (((x / 97) + (y / 131)) % 7 == 0) {
          v = 0;
        }
        s.values[y * SIDE + x] = static_cast<float>(v);
      }
    }
    return s;
  }();
  return m;
}

void blur_at(benchmark::State& state, float size) {
  fx::Map work = shape();
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(shape().values.begin(), shape().values.end(), work.values.begin());
    state.ResumeTiming();
    benchmark::DoNotOptimize(fx::blur::blur(work, size));
  }
}

void BM_BlurSize5(benchmark::State& state) { blur_at(state, 5.0f); }
void BM_BlurSize250(benchmark::State& state) { blur_at(state, 250.0f); }

void BM_ExactDistance(benchmark::State& state) {
  for (auto _ : state) {
    auto field = fx::distance::dist_outside(shape());
    benchmark::DoNotOptimize(field);
  }
}

void BM_MemcpyField(benchmark::State& state) {
  std::vector<float> out(SIDE * SIDE);
  for (auto _ : state) {
    std::memcpy(out.data(), shape().values.data(), out.size() * sizeof(float));
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_BlurSize5)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_BlurSize250)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_ExactDistance)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_MemcpyField)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);

OSTREL_RATIO("blur size 250 / size 5", "BM_BlurSize250", "BM_BlurSize5", 1.3);
OSTREL_RATIO("exact distance transform / memcpy", "BM_ExactDistance", "BM_MemcpyField", 10.0);

}  // namespace

OSTREL_BENCH_MAIN();
