// Parallel fills, copies and page mapping for the large planes of the effect renderers.
#include "compose/effects/alloc.hpp"

#include <algorithm>
#include <cstdint>

#include "base/parallel.hpp"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace ostrel::compose::effects {
namespace {

// Values per task of the parallel fills and copies.
constexpr std::size_t CHUNK_VALUES = std::size_t{1} << 16;

template <class F>
void in_chunks(std::size_t n, F f) {
  if (n <= CHUNK_VALUES) {
    f(0, n);
    return;
  }
  std::size_t chunks = (n + CHUNK_VALUES - 1) / CHUNK_VALUES;
  base::isolated([&] {
    base::parallel_for(chunks, [&](std::size_t i) {
      std::size_t from = i * CHUNK_VALUES;
      f(from, std::min(from + CHUNK_VALUES, n));
    });
  });
}

}  // namespace

void fill_values(float* data, std::size_t n, float value) {
  in_chunks(n, [&](std::size_t from, std::size_t to) { std::fill(data + from, data + to, value); });
}

void copy_values(const float* from, float* to, std::size_t n) {
  in_chunks(n, [&](std::size_t a, std::size_t b) { std::copy(from + a, from + b, to + a); });
}

void prefault(void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  constexpr std::size_t PAGE = 4096;
  constexpr std::size_t CHUNK = std::size_t{1} << 20;
  // Below a few chunks the fault-in is cheap next to starting parallel work.
  if (data == nullptr || bytes < 4 * CHUNK) {
    return;
  }
  auto first = (reinterpret_cast<std::uintptr_t>(data) + PAGE - 1) & ~std::uintptr_t{PAGE - 1};
  auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~std::uintptr_t{PAGE - 1};
  if (end <= first) {
    return;
  }
  std::size_t chunks = (end - first + CHUNK - 1) / CHUNK;
  // Isolated: a caller inside a pool task takes no unrelated task while it waits.
  base::isolated([&] {
    base::parallel_for(chunks, [&](std::size_t i) {
      std::uintptr_t from = first + i * CHUNK;
      std::uintptr_t to = std::min<std::uintptr_t>(from + CHUNK, end);
      // A refusal (an older system, or memory short) leaves the pages to the fill.
      (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
    });
  });
#else
  (void)data;
  (void)bytes;
#endif
}

}  // namespace ostrel::compose::effects
