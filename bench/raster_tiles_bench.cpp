// Whole-tile work: translating a large surface by a partial and a whole-tile offset, content
// bounds in the worst case, and copying a surface of 4096 tiles.
#include <cstring>
#include <utility>
#include <vector>

#include "base/parallel.hpp"
#include "common/raster_fixtures.hpp"
#include "common/ratio.hpp"
#include "raster/surface.hpp"

namespace {

using ostrel::bench::CopyBuffers;
using ostrel::color::ColorMode;
using ostrel::color::PixelFormat;
using ostrel::color::SampleType;
using ostrel::geom::Rect;
using ostrel::geom::TileCoord;
using ostrel::raster::Surface;

const PixelFormat RGBA8{ColorMode::Rgb, SampleType::U8, true};
constexpr std::int32_t MOVE_SIDE = 8192;
constexpr Rect MOVE_RECT{0, 0, MOVE_SIDE, MOVE_SIDE};

const Surface& move_surface() {
  static const Surface s = ostrel::bench::noisy_surface(RGBA8, MOVE_SIDE);
  return s;
}

void BM_MemcpyTileBytes(benchmark::State& state) {
  CopyBuffers b(std::size_t{MOVE_SIDE} * MOVE_SIDE * 4);
  for (auto _ : state) {
    b.copy();
    benchmark::ClobberMemory();
  }
}

void BM_TranslateOneCore(benchmark::State& state) {
  const Surface& s = move_surface();
  ostrel::base::with_max_threads(1, [&] {
    for (auto _ : state) {
      benchmark::DoNotOptimize(s.translated(10, 7, MOVE_RECT));
    }
  });
}

void BM_TranslateAllCores(benchmark::State& state) {
  const Surface& s = move_surface();
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.translated(10, 7, MOVE_RECT));
  }
}

void BM_TranslateWholeTiles(benchmark::State& state) {
  const Surface& s = move_surface();
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.translated(256, -512, MOVE_RECT));
  }
}

// One content pixel per tile, in the last byte of each tile, and every tile on the border of the
// occupied block: nothing can be skipped and every row of every tile is compared in full.
constexpr std::int32_t BOUNDS_TILES = 1024;

const Surface& bounds_surface() {
  static const Surface s = [] {
    Surface out = Surface::with_default(RGBA8, std::vector<float>{0, 0, 0, 1});
    for (std::int32_t t = 0; t < BOUNDS_TILES; ++t) {
      out.write_pixel(t * 256 + 255, 255, std::vector<float>{0, 0, 0, 0});
    }
    return out;
  }();
  return s;
}

void BM_MemcmpAllTiles(benchmark::State& state) {
  const Surface& s = bounds_surface();
  ostrel::raster::TileRef reference = s.try_default_tile().value();
  for (auto _ : state) {
    int differing = 0;
    for (const auto& e : s.tiles()) {
      differing +=
          std::memcmp(e.tile->bytes().data(), reference->bytes().data(), reference->size()) != 0;
    }
    benchmark::DoNotOptimize(differing);
  }
}

void BM_ContentBoundsWorstCase(benchmark::State& state) {
  const Surface& s = bounds_surface();
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.content_bounds());
  }
}

void BM_ContentBoundsWorstCaseOneCore(benchmark::State& state) {
  const Surface& s = bounds_surface();
  ostrel::base::with_max_threads(1, [&] {
    for (auto _ : state) {
      benchmark::DoNotOptimize(s.content_bounds());
    }
  });
}

// 64 x 64 tiles of the format given by the argument (0: 8-bit grey, 1: float RGBA).
const Surface& copy_surface(int which) {
  static const std::pair<Surface, Surface> surfaces = [] {
    auto make = [](const PixelFormat& f) {
      Surface s(f);
      for (std::int32_t y = 0; y < 64; ++y) {
        for (std::int32_t x = 0; x < 64; ++x) {
          s.tile_mut({x, y});
        }
      }
      return s;
    };
    return std::pair{make({ColorMode::Grayscale, SampleType::U8, false}),
                     make({ColorMode::Rgb, SampleType::F32, true})};
  }();
  return which == 0 ? surfaces.first : surfaces.second;
}

void BM_CopyPairVector(benchmark::State& state) {
  std::vector<std::pair<TileCoord, const void*>> pairs;
  for (const auto& e : copy_surface(0).tiles()) {
    pairs.emplace_back(e.coord, e.tile.get());
  }
  for (auto _ : state) {
    auto copy = pairs;
    benchmark::DoNotOptimize(copy.data());
  }
}

void BM_CopySurface(benchmark::State& state) {
  const Surface& s = copy_surface(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    Surface copy = s;
    benchmark::DoNotOptimize(&copy);
  }
}

// Copying and then writing one pixel: the copy's first write pays for its own tile table.
void BM_CopySurfaceThenWrite(benchmark::State& state) {
  const Surface& s = copy_surface(0);
  for (auto _ : state) {
    Surface copy = s;
    copy.write_pixel(5, 5, std::vector<float>{1});
    benchmark::DoNotOptimize(&copy);
  }
}

}  // namespace

BENCHMARK(BM_MemcpyTileBytes)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_TranslateOneCore)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_TranslateAllCores)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_TranslateWholeTiles)->UseRealTime()->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(BM_MemcmpAllTiles)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_ContentBoundsWorstCase)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_ContentBoundsWorstCaseOneCore)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3);
BENCHMARK(BM_CopyPairVector)->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(BM_CopySurface)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(BM_CopySurfaceThenWrite)->Unit(benchmark::kMicrosecond)->Repetitions(3);
OSTREL_RATIO("translate 8192^2 by (10, 7), one core", "BM_TranslateOneCore", "BM_MemcpyTileBytes",
             1.5);
OSTREL_RATIO("translate 8192^2 by (10, 7), all cores", "BM_TranslateAllCores", "BM_MemcpyTileBytes",
             0.4);
OSTREL_RATIO("translate 8192^2 by whole tiles", "BM_TranslateWholeTiles", "BM_MemcpyTileBytes",
             0.01);
OSTREL_RATIO("content_bounds worst case", "BM_ContentBoundsWorstCase", "BM_MemcmpAllTiles", 1.3);
OSTREL_RATIO("content_bounds worst case, one core", "BM_ContentBoundsWorstCaseOneCore",
             "BM_MemcmpAllTiles", 1.3);
OSTREL_RATIO("copy a 4096-tile surface, 8-bit grey", "BM_CopySurface/0", "BM_CopyPairVector", 5);
OSTREL_RATIO("copy a 4096-tile surface, float RGBA", "BM_CopySurface/1", "BM_CopyPairVector", 5);
OSTREL_BENCH_MAIN();
