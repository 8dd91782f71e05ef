// The pool of large plane blocks: fresh blocks mapped from the system (huge pages advised, pages
// mapped in on the worker pool), recycled blocks kept up to a bound.
#include "compose/effects/plane_pool.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <mutex>

#include "base/parallel.hpp"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace ostrel::compose::effects::plane_pool {
namespace {

#if defined(__SANITIZE_ADDRESS__) || !defined(__linux__)
// Recycled memory would hide a use after free from the address sanitizer.
constexpr bool POOLED = false;
#else
constexpr bool POOLED = true;
#endif

constexpr std::size_t PAGE = 4096;
constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;
// Blocks from this size on are aligned and sized to huge pages.
constexpr std::size_t HUGE_FROM = std::size_t{8} << 20;
// The block's own length is kept in front of its data.
constexpr std::size_t HEADER = 64;
constexpr std::size_t MAX_LIMIT = std::size_t{512} << 20;

struct Block {
  std::uint8_t* base = nullptr;
  std::size_t length = 0;
};

struct Pool {
  std::mutex lock;
  std::vector<Block> free;
  std::size_t bytes = 0;
};

// Never destroyed: planes in static storage may be released after static destructors ran.
Pool& pool() {
  static Pool* p = new Pool;
  return *p;
}

std::size_t round_up(std::size_t v, std::size_t to) { return (v + to - 1) / to * to; }

#if defined(__linux__)
// Maps the pages of the block on the worker pool; a refusal (an older system, or memory short)
// leaves them to the first writes.
void populate(std::uint8_t* base, std::size_t length) {
#if defined(MADV_POPULATE_WRITE)
  constexpr std::size_t CHUNK = HUGE_PAGE;
  std::size_t chunks = (length + CHUNK - 1) / CHUNK;
  if (chunks < 2) {
    (void)madvise(base, length, MADV_POPULATE_WRITE);
    return;
  }
  // Isolated: a caller inside a pool task takes no unrelated task while it waits.
  base::isolated([&] {
    base::parallel_for(chunks, [&](std::size_t i) {
      std::size_t from = i * CHUNK;
      std::size_t to = std::min(from + CHUNK, length);
      (void)madvise(base + from, to - from, MADV_POPULATE_WRITE);
    });
  });
#else
  (void)base;
  (void)length;
#endif
}

// A fresh block of `length` bytes (a multiple of the page), or null.
std::uint8_t* map_block(std::size_t length) {
  bool huge = length >= HUGE_FROM;
  std::size_t extra = huge ? HUGE_PAGE : 0;
  if (length > static_cast<std::size_t>(-1) - extra) {
    return nullptr;
  }
  void* raw =
      mmap(nullptr, length + extra, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) {
    return nullptr;
  }
  auto* first = static_cast<std::uint8_t*>(raw);
  std::uint8_t* base = first;
  if (huge) {
    // Huge pages need blocks aligned to them: the unaligned head and tail go back.
    auto at = reinterpret_cast<std::uintptr_t>(first);
    base = first + (round_up(at, HUGE_PAGE) - at);
    if (base > first) {
      (void)munmap(first, static_cast<std::size_t>(base - first));
    }
    std::uint8_t* end = first + length + extra;
    if (end > base + length) {
      (void)munmap(base + length, static_cast<std::size_t>(end - (base + length)));
    }
#if defined(MADV_HUGEPAGE)
    (void)madvise(base, length, MADV_HUGEPAGE);
#endif
  }
  populate(base, length);
  return base;
}

void unmap_block(const Block& b) { (void)munmap(b.base, b.length); }
#endif

std::size_t physical_memory() {
  long pages = sysconf(_SC_PHYS_PAGES);
  long page = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page <= 0) {
    return static_cast<std::size_t>(-1);
  }
  return static_cast<std::size_t>(pages) * static_cast<std::size_t>(page);
}

}  // namespace

std::size_t limit() {
  static const std::size_t bytes = POOLED ? std::min(physical_memory() / 16, MAX_LIMIT) : 0;
  return bytes;
}

void* take(std::size_t bytes) {
  if constexpr (!POOLED) {
    return ::operator new (bytes, std::align_val_t{64});
  } else {
#if defined(__linux__)
    if (bytes > static_cast<std::size_t>(-1) - HEADER - HUGE_PAGE) {
      throw std::bad_alloc();
    }
    std::size_t need = round_up(bytes + HEADER, bytes + HEADER >= HUGE_FROM ? HUGE_PAGE : PAGE);
    Pool& p = pool();
    {
      // The smallest pooled block that fits without wasting more than half the request.
      std::lock_guard hold(p.lock);
      auto best = p.free.end();
      for (auto it = p.free.begin(); it != p.free.end(); ++it) {
        if (it->length >= need && it->length - need <= need / 2 &&
            (best == p.free.end() || it->length < best->length)) {
          best = it;
        }
      }
      if (best != p.free.end()) {
        std::uint8_t* base = best->base;
        p.bytes -= best->length;
        p.free.erase(best);
        return base + HEADER;
      }
    }
    std::uint8_t* base = map_block(need);
    if (base == nullptr && release() > 0) {
      base = map_block(need);
    }
    if (base == nullptr) {
      throw std::bad_alloc();
    }
    *reinterpret_cast<std::size_t*>(base) = need;
    return base + HEADER;
#else
    throw std::bad_alloc();
#endif
  }
}

void give(void* ptr) noexcept {
  if (ptr == nullptr) {
    return;
  }
  if constexpr (!POOLED) {
    ::operator delete (ptr, std::align_val_t{64});
  } else {
#if defined(__linux__)
    Block b{static_cast<std::uint8_t*>(ptr) - HEADER, 0};
    b.length = *reinterpret_cast<const std::size_t*>(b.base);
    Pool& p = pool();
    {
      std::lock_guard hold(p.lock);
      if (p.bytes + b.length <= limit()) {
        try {
          p.free.push_back(b);
          p.bytes += b.length;
          return;
        } catch (...) {
          // No room to remember the block: it goes back below.
        }
      }
    }
    unmap_block(b);
#endif
  }
}

std::size_t release() {
  std::vector<Block> gone;
  {
    Pool& p = pool();
    std::lock_guard hold(p.lock);
    gone.swap(p.free);
    p.bytes = 0;
  }
  std::size_t released = 0;
  for (const Block& b : gone) {
    released += b.length;
#if defined(__linux__)
    unmap_block(b);
#endif
  }
  return released;
}

std::size_t pooled_bytes() {
  Pool& p = pool();
  std::lock_guard hold(p.lock);
  return p.bytes;
}

}  // namespace ostrel::compose::effects::plane_pool
