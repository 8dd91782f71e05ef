// The content id of a 4096 x 4096 8-bit RGBA pattern against reading the same bands and hashing
// their bytes with a bare FNV-1a loop.
#include <cstdint>
#include <random>
#include <vector>

#include "common/ratio.hpp"
#include "doc/pattern/pattern.hpp"
#include "raster/surface.hpp"

namespace {

using ostrel::color::ColorMode;
using ostrel::color::PixelFormat;
using ostrel::color::SampleType;
using ostrel::geom::Rect;
using ostrel::raster::Surface;

constexpr std::int32_t SIDE = 4096;

const Surface& pattern_surface() {
  static const Surface surface = [] {
    PixelFormat format{ColorMode::Rgb, SampleType::U8, true};
    std::vector<std::uint8_t> bytes(std::size_t{SIDE} * SIDE * 4);
    std::mt19937 rng(7);
    for (auto& b : bytes) {
      b = static_cast<std::uint8_t>(rng());
    }
    return Surface::from_interleaved(format, Rect{0, 0, SIDE, SIDE}, bytes).value();
  }();
  return surface;
}

void BM_PatternId(benchmark::State& state) {
  const Surface& s = pattern_surface();
  for (auto _ : state) {
    benchmark::DoNotOptimize(ostrel::doc::pattern::pattern_id("bench", s, SIDE, SIDE));
  }
}

void BM_BandsAndBareHash(benchmark::State& state) {
  const Surface& s = pattern_surface();
  std::vector<float> band;
  for (auto _ : state) {
    std::uint64_t h = 0xcbf29ce484222325u;
    for (std::int32_t y = 0; y < SIDE; y += 256) {
      s.read_region_into(Rect{0, y, SIDE, y + 256}, band);
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(band.data());
      const std::size_t n = band.size() * sizeof(float);
      for (std::size_t i = 0; i < n; ++i) {
        h = (h ^ bytes[i]) * 0x100000001b3u;
      }
    }
    benchmark::DoNotOptimize(h);
  }
}

BENCHMARK(BM_PatternId)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_BandsAndBareHash)->Unit(benchmark::kMillisecond)->Repetitions(5);

OSTREL_RATIO("pattern id of 4096^2 RGBA8 vs bands + bare hash", "BM_PatternId",
             "BM_BandsAndBareHash", 1.15);

}  // namespace

OSTREL_BENCH_MAIN();
