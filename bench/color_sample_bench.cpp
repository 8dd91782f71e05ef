// Bulk sample decoding against memcpy. Each run decodes the samples of one 256 x 256 RGBA tile
// row by row (the unit the raster library reads), from a set of tiles larger than the caches.
// The baseline copies the decoded size (four bytes per sample): decoding is held against moving
// the floats it produces. A second baseline copies only the stored bytes, for reference.
#include <cstdint>
#include <cstring>
#include <vector>

#include "color/sample.hpp"
#include "common/ratio.hpp"

namespace {

using ostrel::color::SampleType;

constexpr std::size_t ROW_SAMPLES = 256 * 4;
constexpr std::size_t TILE_SAMPLES = 256 * ROW_SAMPLES;
constexpr std::size_t TILES = 16;

struct Buffers {
  std::vector<std::uint8_t> u8;
  std::vector<std::uint8_t> u16;
  std::vector<std::uint8_t> f32;
  std::vector<float> out;
};

const Buffers& buffers() {
  static const Buffers b = [] {
    Buffers x;
    std::size_t n = TILE_SAMPLES * TILES;
    x.u8.resize(n);
    x.u16.resize(n * 2);
    x.f32.resize(n * 4);
    x.out.resize(TILE_SAMPLES);
    std::uint32_t h = 1;
    for (std::size_t i = 0; i < n; ++i) {
      h = h * 1664525u + 1013904223u;
      x.u8[i] = static_cast<std::uint8_t>(h >> 24);
      x.u16[2 * i] = static_cast<std::uint8_t>(h >> 8);
      x.u16[2 * i + 1] = static_cast<std::uint8_t>(h >> 16);
      float v = static_cast<float>(h >> 8) / 16777216.0f;
      std::memcpy(&x.f32[4 * i], &v, 4);
    }
    return x;
  }();
  return b;
}

void run_decode(benchmark::State& state, SampleType type, const std::vector<std::uint8_t>& src) {
  auto& out = const_cast<std::vector<float>&>(buffers().out);
  std::size_t tile = 0;
  for (auto _ : state) {
    std::size_t first = tile * TILE_SAMPLES;
    for (std::size_t row = 0; row < 256; ++row) {
      ostrel::color::read_samples(src, type, first + row * ROW_SAMPLES,
                                  std::span(out).subspan(row * ROW_SAMPLES, ROW_SAMPLES));
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
    tile = (tile + 1) % TILES;
  }
}

void run_copy(benchmark::State& state, const std::vector<std::uint8_t>& src,
              std::size_t sample_bytes) {
  auto& out = const_cast<std::vector<float>&>(buffers().out);
  std::size_t tile = 0;
  std::size_t row_bytes = ROW_SAMPLES * sample_bytes;
  for (auto _ : state) {
    const std::uint8_t* base = src.data() + tile * TILE_SAMPLES * sample_bytes;
    auto* dst = reinterpret_cast<std::uint8_t*>(out.data());
    for (std::size_t row = 0; row < 256; ++row) {
      std::memcpy(dst + row * row_bytes, base + row * row_bytes, row_bytes);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
    tile = (tile + 1) % TILES;
  }
}

void BM_ReadU8(benchmark::State& s) { run_decode(s, SampleType::U8, buffers().u8); }
void BM_ReadU16(benchmark::State& s) { run_decode(s, SampleType::U16, buffers().u16); }
void BM_ReadF32(benchmark::State& s) { run_decode(s, SampleType::F32, buffers().f32); }
void BM_MemcpyDecodedSize(benchmark::State& s) { run_copy(s, buffers().f32, 4); }
void BM_MemcpyU16Bytes(benchmark::State& s) { run_copy(s, buffers().u16, 2); }

}  // namespace

BENCHMARK(BM_ReadU8);
BENCHMARK(BM_ReadU16);
BENCHMARK(BM_ReadF32);
BENCHMARK(BM_MemcpyDecodedSize);
BENCHMARK(BM_MemcpyU16Bytes);

OSTREL_RATIO("read U16 samples / memcpy of the floats", "BM_ReadU16", "BM_MemcpyDecodedSize", 1.5);
OSTREL_RATIO("read F32 samples / memcpy", "BM_ReadF32", "BM_MemcpyDecodedSize", 1.05);
OSTREL_RATIO("read U8 samples / memcpy of the floats (info)", "BM_ReadU8", "BM_MemcpyDecodedSize",
             100.0);
OSTREL_RATIO("read U16 samples / memcpy of the U16 bytes (info)", "BM_ReadU16", "BM_MemcpyU16Bytes",
             100.0);

OSTREL_BENCH_MAIN();
