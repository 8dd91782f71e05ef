// The document tree: copying a document of 1,000 layers of 64 tiles (8-bit and float) against
// copying 64,000 (integer, pointer) pairs; finding a layer by id and walking a 5,000-layer tree
// of depth 6 against an allocation-free recursive count of the same tree.
#include <cstdint>
#include <utility>
#include <vector>

#include "common/ratio.hpp"
#include "doc/document.hpp"

namespace {

using namespace ostrel::doc;
using ostrel::color::ColorMode;
using ostrel::color::SampleType;

Document copy_fixture(SampleType depth) {
  Document doc("copy", 2048, 2048, ColorMode::Rgb, depth);
  const float grey[] = {0.5f, 0.5f, 0.5f, 1.0f};
  for (int i = 0; i < 1000; ++i) {
    Layer layer = Layer::raster("Layer " + std::to_string(i), doc.pixel_format());
    // 8 x 8 tiles, each written so that every one is its own tile object.
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        layer.surface_mut()->write_pixel(x * 256 + 1, y * 256 + 1, grey);
      }
    }
    doc.layers.push_back(std::move(layer));
  }
  return doc;
}

const Document& copy_fixture_u8() {
  static const Document doc = copy_fixture(SampleType::U8);
  return doc;
}

const Document& copy_fixture_f32() {
  static const Document doc = copy_fixture(SampleType::F32);
  return doc;
}

void BM_PairCopy(benchmark::State& state) {
  std::vector<std::pair<std::uint64_t, void*>> pairs(64000);
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    pairs[i] = {i, &pairs[i]};
  }
  for (auto _ : state) {
    auto copy = pairs;
    benchmark::DoNotOptimize(copy.data());
  }
}

void BM_DocumentCopyU8(benchmark::State& state) {
  const Document& doc = copy_fixture_u8();
  for (auto _ : state) {
    Document copy = doc;
    benchmark::DoNotOptimize(&copy);
  }
}

void BM_DocumentCopyF32(benchmark::State& state) {
  const Document& doc = copy_fixture_f32();
  for (auto _ : state) {
    Document copy = doc;
    benchmark::DoNotOptimize(&copy);
  }
}

// 5,000 layers: groups nest six deep, pixel layers fill the lists.
void fill(std::vector<Layer>& list, std::size_t level, std::size_t& budget,
          const ostrel::color::PixelFormat& format) {
  for (std::size_t i = 0; i < 6 && budget > 0; ++i) {
    --budget;
    if (level < 6 && i % 2 == 0) {
      Layer group = Layer::group("group", {});
      fill(*group.children_mut(), level + 1, budget, format);
      list.push_back(std::move(group));
    } else {
      list.push_back(Layer::raster("layer", format));
    }
  }
}

const Document& search_fixture() {
  static const Document doc = [] {
    Document d("search", 64, 64, ColorMode::Rgb, SampleType::U8);
    std::size_t budget = 5000;
    while (budget > 0) {
      fill(d.layers, 0, budget, d.pixel_format());
    }
    return d;
  }();
  return doc;
}

std::size_t count_recursive(const std::vector<Layer>& list) {
  std::size_t n = 0;
  for (const auto& layer : list) {
    ++n;
    if (const auto* children = layer.children()) {
      n += count_recursive(*children);
    }
  }
  return n;
}

void BM_RecursiveCount(benchmark::State& state) {
  const Document& doc = search_fixture();
  for (auto _ : state) {
    benchmark::DoNotOptimize(count_recursive(doc.layers));
  }
}

void BM_FindById(benchmark::State& state) {
  const Document& doc = search_fixture();
  // The last layer in walk order: every other layer is looked at first.
  LayerId last = doc.walk().back().layer->id;
  for (auto _ : state) {
    benchmark::DoNotOptimize(doc.layer(last));
  }
}

void BM_Walk(benchmark::State& state) {
  const Document& doc = search_fixture();
  for (auto _ : state) {
    auto entries = doc.walk();
    benchmark::DoNotOptimize(entries.size());
  }
}

}  // namespace

BENCHMARK(BM_PairCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DocumentCopyU8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DocumentCopyF32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecursiveCount)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindById)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Walk)->Unit(benchmark::kMicrosecond);
OSTREL_RATIO("copy 1,000 x 64-tile layers (8-bit) vs 64k pairs", "BM_DocumentCopyU8", "BM_PairCopy",
             10.0);
OSTREL_RATIO("copy 1,000 x 64-tile layers (float) vs 64k pairs", "BM_DocumentCopyF32",
             "BM_PairCopy", 10.0);
OSTREL_RATIO("float copy vs 8-bit copy", "BM_DocumentCopyF32", "BM_DocumentCopyU8", 1.25);
OSTREL_RATIO("find by id in 5,000 layers vs recursive count", "BM_FindById", "BM_RecursiveCount",
             1.5);
OSTREL_RATIO("walk 5,000 layers vs recursive count", "BM_Walk", "BM_RecursiveCount", 4.0);
OSTREL_BENCH_MAIN();
