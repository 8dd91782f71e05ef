// Reading a surface into float and 8-bit RGBA buffers, and converting a whole surface from 8-bit
// to float RGBA, each against one memcpy of the bytes it produces.
#include <array>
#include <memory>
#include <vector>

#include "common/raster_fixtures.hpp"
#include "common/ratio.hpp"
#include "raster/surface.hpp"

namespace {

using ostrel::bench::CopyBuffers;
using ostrel::color::ColorMode;
using ostrel::color::PixelFormat;
using ostrel::color::SampleType;
using ostrel::raster::Surface;

const PixelFormat RGBA8{ColorMode::Rgb, SampleType::U8, true};
const PixelFormat RGBAF{ColorMode::Rgb, SampleType::F32, true};
constexpr std::int32_t READ_SIDE = 4096;
constexpr std::int32_t CONVERT_SIDE = 8192;
constexpr ostrel::geom::Rect READ_RECT{0, 0, READ_SIDE, READ_SIDE};

const Surface& read_surface() {
  static const Surface s = ostrel::bench::noisy_surface(RGBA8, READ_SIDE);
  return s;
}

void BM_MemcpyFloatRegion(benchmark::State& state) {
  CopyBuffers b(std::size_t{READ_SIDE} * READ_SIDE * 4 * sizeof(float));
  for (auto _ : state) {
    b.copy();
    benchmark::ClobberMemory();
  }
}

void BM_ReadRegionInto(benchmark::State& state) {
  const Surface& s = read_surface();
  std::vector<float> out;
  s.read_region_into(READ_RECT, out);
  for (auto _ : state) {
    s.read_region_into(READ_RECT, out);
    benchmark::ClobberMemory();
  }
}

// A fresh buffer each time: the kernel's zeroing of newly mapped pages dominates (reported for
// reference; callers reading repeatedly keep one buffer and use read_region_into).
void BM_ReadRegion(benchmark::State& state) {
  const Surface& s = read_surface();
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.read_region(READ_RECT));
  }
}

void BM_MemcpyRgba8(benchmark::State& state) {
  CopyBuffers b(std::size_t{READ_SIDE} * READ_SIDE * 4);
  for (auto _ : state) {
    b.copy();
    benchmark::ClobberMemory();
  }
}

void BM_ReadRgba8Into(benchmark::State& state) {
  const Surface& s = read_surface();
  std::vector<std::array<std::uint8_t, 4>> out(std::size_t{READ_SIDE} * READ_SIDE);
  for (auto _ : state) {
    auto ok = s.read_rgba8_into(READ_RECT, out);
    benchmark::DoNotOptimize(ok);
    benchmark::ClobberMemory();
  }
}

void BM_MemcpyConvertedBytes(benchmark::State& state) {
  CopyBuffers b(std::size_t{CONVERT_SIDE} * CONVERT_SIDE * 4 * sizeof(float));
  for (auto _ : state) {
    b.copy();
    benchmark::ClobberMemory();
  }
}

void BM_ConvertToFloat(benchmark::State& state) {
  const Surface s = ostrel::bench::noisy_surface(RGBA8, CONVERT_SIDE);
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.convert(RGBAF));
  }
}

}  // namespace

BENCHMARK(BM_MemcpyFloatRegion)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_ReadRegionInto)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_ReadRegion)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_MemcpyRgba8)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_ReadRgba8Into)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_MemcpyConvertedBytes)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_ConvertToFloat)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(3);
OSTREL_RATIO("read 4096^2 RGBA8 into a float region", "BM_ReadRegionInto", "BM_MemcpyFloatRegion",
             1.5);
OSTREL_RATIO("read_rgba8_into 4096^2 RGBA8", "BM_ReadRgba8Into", "BM_MemcpyRgba8", 1.3);
OSTREL_RATIO("convert 8192^2 RGBA8 to float RGBA", "BM_ConvertToFloat", "BM_MemcpyConvertedBytes",
             3.0);
OSTREL_BENCH_MAIN();
