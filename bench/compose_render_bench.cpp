// Rendering 4096 x 4096 documents against one single-thread memcpy of the float result (256 MiB)
// timed in the same run: one opaque 8-bit layer, ten random layers with alpha in Normal at
// opacity 0.7 and in Multiply, Screen and Overlay, the ten-layer stack on 8 threads against 1,
// a 256 x 256 region against the full render, and a 256-pixel thumbnail of an 8192 x 8192
// document against its full render.
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "base/parallel.hpp"
#include "common/ratio.hpp"
#include "compose/reduced.hpp"
#include "compose/render.hpp"
#include "doc/document.hpp"

namespace {

using namespace ostrel;
using color::blend::BlendMode;

constexpr std::uint32_t SIDE = 4096;
constexpr std::uint32_t BIG = 8192;

// A layer whose pixels come from a fixed pseudo-random sequence; `opaque` sets every alpha to 1.
doc::Layer random_layer(const doc::Document& d, std::uint32_t seed, bool opaque) {
  doc::Layer layer = doc::Layer::raster("layer", d.pixel_format());
  const std::size_t side = d.width;
  std::vector<std::uint8_t> bytes(side * side * 4);
  base::parallel_rows(0, static_cast<std::int64_t>(side), [&](std::int64_t y0, std::int64_t y1) {
    for (std::int64_t y = y0; y < y1; ++y) {
      std::uint32_t h = static_cast<std::uint32_t>(y) * 2654435761u + seed * 97u + 1u;
      std::uint8_t* row = bytes.data() + static_cast<std::size_t>(y) * side * 4;
      for (std::size_t i = 0; i < side * 4; ++i) {
        h = h * 1664525u + 1013904223u;
        row[i] = static_cast<std::uint8_t>(h >> 24);
        if (opaque && i % 4 == 3) {
          row[i] = 255;
        }
      }
    }
  });
  (void)layer.surface_mut()->write_interleaved(d.bounds(), bytes);
  return layer;
}

const doc::Document& single() {
  static const doc::Document d = [] {
    doc::Document x("bench", SIDE, SIDE, color::ColorMode::Rgb, color::SampleType::U8);
    x.layers.push_back(random_layer(x, 1, true));
    return x;
  }();
  return d;
}

const doc::Document& stack(BlendMode mode) {
  static std::map<BlendMode, doc::Document> docs;
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  auto it = docs.find(mode);
  if (it == docs.end()) {
    doc::Document x("bench", SIDE, SIDE, color::ColorMode::Rgb, color::SampleType::U8);
    for (std::uint32_t i = 0; i < 10; ++i) {
      x.layers.push_back(random_layer(x, i + 2, false));
      x.layers.back().opacity = 0.7f;
      x.layers.back().blend = i == 0 ? BlendMode::Normal : mode;
    }
    it = docs.emplace(mode, std::move(x)).first;
  }
  return it->second;
}

void BM_Memcpy(benchmark::State& state) {
  const std::size_t bytes = std::size_t{SIDE} * SIDE * 16;
  std::vector<std::uint8_t> src(bytes, 1);
  std::vector<std::uint8_t> dst(bytes, 2);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), bytes);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
}

void BM_OneOpaqueLayer(benchmark::State& state) {
  const doc::Document& d = single();
  for (auto _ : state) {
    compose::Buffer b = compose::render::flatten(d);
    benchmark::DoNotOptimize(b.pixels.data());
  }
}

void run_stack(benchmark::State& state, BlendMode mode) {
  const doc::Document& d = stack(mode);
  for (auto _ : state) {
    compose::Buffer b = compose::render::flatten(d);
    benchmark::DoNotOptimize(b.pixels.data());
  }
}

void BM_TenNormal(benchmark::State& state) { run_stack(state, BlendMode::Normal); }
void BM_TenMultiply(benchmark::State& state) { run_stack(state, BlendMode::Multiply); }
void BM_TenScreen(benchmark::State& state) { run_stack(state, BlendMode::Screen); }
void BM_TenOverlay(benchmark::State& state) { run_stack(state, BlendMode::Overlay); }

void run_threads(benchmark::State& state, int threads) {
  const doc::Document& d = stack(BlendMode::Normal);
  for (auto _ : state) {
    base::with_max_threads(threads, [&] {
      compose::Buffer b = compose::render::flatten(d);
      benchmark::DoNotOptimize(b.pixels.data());
    });
  }
}

void BM_TenNormalThreads8(benchmark::State& state) { run_threads(state, 8); }
void BM_TenNormalThreads1(benchmark::State& state) { run_threads(state, 1); }

void BM_DamagedRegion(benchmark::State& state) {
  const doc::Document& d = stack(BlendMode::Normal);
  for (auto _ : state) {
    // Interactive redraws cut a damaged region into 32-row tiles so that it spreads over the pool.
    compose::Buffer b = compose::render::render_tiled(d, geom::Rect{1024, 2048, 1280, 2304}, 32);
    benchmark::DoNotOptimize(b.pixels.data());
  }
}

const doc::Document& big() {
  static const doc::Document d = [] {
    doc::Document x("bench", BIG, BIG, color::ColorMode::Rgb, color::SampleType::U8);
    x.layers.push_back(random_layer(x, 11, true));
    x.layers.push_back(random_layer(x, 12, false));
    x.layers.back().blend = BlendMode::Multiply;
    return x;
  }();
  return d;
}

void BM_BigFull(benchmark::State& state) {
  const doc::Document& d = big();
  for (auto _ : state) {
    compose::Buffer b = compose::render::flatten(d);
    benchmark::DoNotOptimize(b.pixels.data());
  }
}

void BM_BigThumbnail(benchmark::State& state) {
  const doc::Document& d = big();
  for (auto _ : state) {
    compose::Buffer b = compose::reduced::thumbnail_buffer(d, 256);
    benchmark::DoNotOptimize(b.pixels.data());
  }
}

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
BENCHMARK(BM_OneOpaqueLayer)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
BENCHMARK(BM_TenNormal)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_TenMultiply)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_TenScreen)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_TenOverlay)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_TenNormalThreads8)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_TenNormalThreads1)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(2);
BENCHMARK(BM_DamagedRegion)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

BENCHMARK(BM_BigFull)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(2);
BENCHMARK(BM_BigThumbnail)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);

OSTREL_RATIO("one opaque layer / memcpy", "BM_OneOpaqueLayer", "BM_Memcpy", 1.0);
OSTREL_RATIO("ten Normal layers at 0.7 / memcpy", "BM_TenNormal", "BM_Memcpy", 5.0);
OSTREL_RATIO("ten Multiply layers / memcpy", "BM_TenMultiply", "BM_Memcpy", 6.0);
OSTREL_RATIO("ten Screen layers / memcpy", "BM_TenScreen", "BM_Memcpy", 6.0);
OSTREL_RATIO("ten Overlay layers / memcpy", "BM_TenOverlay", "BM_Memcpy", 6.0);
OSTREL_RATIO("8 threads / 1 thread (at most 1/5)", "BM_TenNormalThreads8", "BM_TenNormalThreads1",
             0.2);
OSTREL_RATIO("256 thumbnail of 8192 x 8192 / its full render", "BM_BigThumbnail", "BM_BigFull",
             0.1);
OSTREL_RATIO("256 x 256 region / full render", "BM_DamagedRegion", "BM_TenNormal", 0.01);

}  // namespace

OSTREL_BENCH_MAIN();
