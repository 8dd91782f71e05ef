// Adjustment kinds on 4096 x 4096 straight float RGBA pixels, all cores, each against Invert on
// the same pixels timed in the same run.
#include <cstdint>
#include <vector>

#include "base/parallel.hpp"
#include "common/ratio.hpp"
#include "compose/adjust/apply.hpp"

namespace {

namespace adj = ostrel::compose::adjust;
namespace da = ostrel::doc::adjust;
using ostrel::color::SampleType;

constexpr std::int32_t SIDE = 4096;

std::vector<adj::Rgba>& pixels() {
  static std::vector<adj::Rgba> px = [] {
    std::vector<adj::Rgba> v(std::size_t{SIDE} * SIDE);
    ostrel::base::parallel_rows(0, SIDE, [&](std::int64_t y0, std::int64_t y1) {
      for (std::int64_t y = y0; y < y1; ++y) {
        std::uint32_t h = static_cast<std::uint32_t>(y) * 2654435761u + 7u;
        for (std::int64_t x = 0; x < SIDE; ++x) {
          adj::Rgba& p = v[static_cast<std::size_t>(y * SIDE + x)];
          for (int k = 0; k < 3; ++k) {
            h = h * 1664525u + 1013904223u;
            p[k] = static_cast<float>(h >> 8) / 16777216.0f;
          }
          p[3] = 1.0f;
        }
      }
    });
    return v;
  }();
  return px;
}

void run(benchmark::State& state, const da::Adjustment& a) {
  auto& px = pixels();
  adj::PixelRegion region{px, {0, 0, SIDE, SIDE}};
  for (auto _ : state) {
    adj::apply_depth(a, region, adj::Transfer::srgb(), SampleType::U8);
    benchmark::ClobberMemory();
  }
}

void BM_Invert(benchmark::State& state) { run(state, da::Adjustment{da::Invert{}}); }

void BM_Levels(benchmark::State& state) {
  da::Levels lv;
  lv.master = {0.1f, 0.9f, 1.3f, 0.05f, 0.95f};
  lv.per_channel[1] = {0.0f, 0.8f, 0.9f, 0.0f, 1.0f};
  run(state, da::Adjustment{lv});
}

void BM_Curves(benchmark::State& state) {
  da::Curves cv;
  cv.master = {{0, 0}, {0.3f, 0.2f}, {0.7f, 0.85f}, {1, 1}};
  cv.per_channel[2] = {{0, 0.1f}, {1, 0.9f}};
  run(state, da::Adjustment{cv});
}

void BM_HueSaturationRanges(benchmark::State& state) {
  da::HueSaturation hs;
  hs.hue = 10;
  hs.saturation = 20;
  hs.ranges[0].hue = 15;
  hs.ranges[2].saturation = -30;
  hs.ranges[4].lightness = 10;
  run(state, da::Adjustment{hs});
}

void BM_ColorLookup33(benchmark::State& state) {
  static const da::ColorLookup lookup = [] {
    da::ColorLookup cl;
    cl.size = 33;
    std::vector<float> samples;
    samples.reserve(33 * 33 * 33 * 3);
    for (int b = 0; b < 33; ++b) {
      for (int g = 0; g < 33; ++g) {
        for (int r = 0; r < 33; ++r) {
          samples.insert(samples.end(), {g / 32.0f, b / 32.0f, r / 32.0f});
        }
      }
    }
    cl.lut = da::LutSamples(std::move(samples));
    cl.tetrahedral = true;
    return cl;
  }();
  run(state, da::Adjustment{lookup});
}

BENCHMARK(BM_Invert)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_Levels)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_Curves)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_HueSaturationRanges)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_ColorLookup33)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);

OSTREL_RATIO("Levels / Invert", "BM_Levels", "BM_Invert", 1.5);
OSTREL_RATIO("Curves / Invert", "BM_Curves", "BM_Invert", 1.5);
OSTREL_RATIO("Hue/Saturation with ranges / Invert", "BM_HueSaturationRanges", "BM_Invert", 4.0);
OSTREL_RATIO("33-point colour lookup / Invert", "BM_ColorLookup33", "BM_Invert", 6.0);

}  // namespace

OSTREL_BENCH_MAIN();
