// The pattern of every benchmark: a copy in row bands on the worker pool against one memcpy of the
// same bytes, timed in the same run.
#include <cstring>
#include <vector>

#include "base/parallel.hpp"
#include "common/ratio.hpp"

namespace {

constexpr std::size_t ROWS = 4096;
constexpr std::size_t ROW_BYTES = 4096 * 16;

struct Buffers {
  std::vector<unsigned char> from = std::vector<unsigned char>(ROWS * ROW_BYTES, 7);
  std::vector<unsigned char> to = std::vector<unsigned char>(ROWS * ROW_BYTES, 0);
};

Buffers& buffers() {
  static Buffers b;
  return b;
}

void BM_Memcpy(benchmark::State& state) {
  auto& b = buffers();
  for (auto _ : state) {
    std::memcpy(b.to.data(), b.from.data(), b.from.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * b.from.size()));
}

void BM_ParallelRowsCopy(benchmark::State& state) {
  auto& b = buffers();
  for (auto _ : state) {
    ostrel::base::parallel_rows(0, ROWS, [&](std::int64_t y0, std::int64_t y1) {
      std::memcpy(b.to.data() + y0 * ROW_BYTES, b.from.data() + y0 * ROW_BYTES,
                  static_cast<std::size_t>(y1 - y0) * ROW_BYTES);
    });
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * b.from.size()));
}

}  // namespace

BENCHMARK(BM_Memcpy)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParallelRowsCopy)->UseRealTime()->Unit(benchmark::kMillisecond);
OSTREL_RATIO("parallel row-band copy vs one memcpy", "BM_ParallelRowsCopy", "BM_Memcpy", 1.0);
OSTREL_BENCH_MAIN();
