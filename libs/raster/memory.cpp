// Reserving pixel memory, the cache of tile-sized buffers, the physical-memory budget and test
// failure injection.
#include "raster/memory.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace ostrel::raster {

namespace {

// Fallible reservations left before the injected failure; negative when no failure is set.
thread_local long long FAILURE_COUNTDOWN = -1;

std::size_t physical_memory() {
  static const std::size_t bytes = [] {
    long pages = sysconf(_SC_PHYS_PAGES);
    long page = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page <= 0) {
      return static_cast<std::size_t>(-1);
    }
    return static_cast<std::size_t>(pages) * static_cast<std::size_t>(page);
  }();
  return bytes;
}

#if defined(__SANITIZE_ADDRESS__)
// Recycled memory would hide a use after free from the address sanitizer.
constexpr bool CACHE_TILES = false;
#else
constexpr bool CACHE_TILES = true;
#endif

constexpr std::size_t TILE_UNIT = 65536;
constexpr std::size_t SIZE_CLASSES = 21;  // bytes per pixel 1 to 20

struct TileCache {
  std::mutex mutex;
  std::array<std::vector<std::uint8_t*>, SIZE_CLASSES> free;
  std::size_t cached = 0;
  std::size_t limit = std::min<std::size_t>(physical_memory() / 16, std::size_t{1} << 30);
};

// Never destroyed: tiles held by static surfaces may be released after static destructors ran.
TileCache& tile_cache() {
  static TileCache* cache = new TileCache;
  return *cache;
}

std::size_t size_class(std::size_t n) {
  if (!CACHE_TILES || n % TILE_UNIT != 0 || n / TILE_UNIT >= SIZE_CLASSES) {
    return 0;
  }
  return n / TILE_UNIT;
}

std::uint8_t* take_cached(std::size_t n) {
  std::size_t k = size_class(n);
  if (k == 0) {
    return nullptr;
  }
  TileCache& cache = tile_cache();
  std::lock_guard lock(cache.mutex);
  auto& list = cache.free[k];
  if (list.empty()) {
    return nullptr;
  }
  std::uint8_t* p = list.back();
  list.pop_back();
  cache.cached -= n;
  return p;
}

std::uint8_t* raw_allocate(std::size_t n, Fill fill) {
  if (std::uint8_t* p = take_cached(n)) {
    if (fill == Fill::Zero) {
      std::memset(p, 0, n);
    }
    return p;
  }
  void* p = fill == Fill::Zero ? std::calloc(n, 1) : std::malloc(n);
  return static_cast<std::uint8_t*>(p);
}

}  // namespace

void release_bytes(std::uint8_t* p, std::size_t size) noexcept {
  if (!p) {
    return;
  }
  if (std::size_t k = size_class(size); k != 0) {
    TileCache& cache = tile_cache();
    std::lock_guard lock(cache.mutex);
    if (cache.cached + size <= cache.limit) {
      try {
        cache.free[k].push_back(p);
        cache.cached += size;
        return;
      } catch (...) {
        // No room to remember the buffer: give it back below.
      }
    }
  }
  std::free(p);
}

std::size_t trim_tile_memory_cache() {
  TileCache& cache = tile_cache();
  std::lock_guard lock(cache.mutex);
  std::size_t released = cache.cached;
  for (auto& list : cache.free) {
    for (std::uint8_t* p : list) {
      std::free(p);
    }
    list.clear();
  }
  cache.cached = 0;
  return released;
}

void out_of_memory(std::size_t n) {
  std::fprintf(stderr, "ostrel: out of memory allocating %zu bytes\n", n);
  std::abort();
}

ByteBuffer allocate_bytes(std::size_t n, Fill fill) {
  std::uint8_t* p = raw_allocate(n, fill);
  if (!p) {
    out_of_memory(n);
  }
  return ByteBuffer(p, FreeBytes{n});
}

Result<> admit_reservation(std::size_t n) {
  if (FAILURE_COUNTDOWN == 0) {
    return std::unexpected(Error::out_of_memory(n));
  }
  if (FAILURE_COUNTDOWN > 0) {
    --FAILURE_COUNTDOWN;
  }
  if (n > physical_memory()) {
    return std::unexpected(Error::out_of_memory(n));
  }
  return {};
}

Result<ByteBuffer> try_allocate_bytes(std::size_t n, Fill fill) {
  if (auto admitted = admit_reservation(n); !admitted) {
    return std::unexpected(admitted.error());
  }
  std::uint8_t* p = raw_allocate(n, fill);
  if (!p) {
    return std::unexpected(Error::out_of_memory(n));
  }
  return ByteBuffer(p, FreeBytes{n});
}

ScopedAllocationFailure::ScopedAllocationFailure(std::size_t successes)
    : saved_(FAILURE_COUNTDOWN) {
  FAILURE_COUNTDOWN = static_cast<long long>(successes);
}

ScopedAllocationFailure::~ScopedAllocationFailure() { FAILURE_COUNTDOWN = saved_; }

}  // namespace ostrel::raster
