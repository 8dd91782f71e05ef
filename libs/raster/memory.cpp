// Reserving pixel memory, the physical-memory budget and test failure injection.
#include "raster/memory.hpp"

#include <unistd.h>

#include <cstdio>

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

std::uint8_t* raw_allocate(std::size_t n, Fill fill) {
  void* p = fill == Fill::Zero ? std::calloc(n, 1) : std::malloc(n);
  return static_cast<std::uint8_t*>(p);
}

}  // namespace

void out_of_memory(std::size_t n) {
  std::fprintf(stderr, "ostrel: out of memory allocating %zu bytes\n", n);
  std::abort();
}

ByteBuffer allocate_bytes(std::size_t n, Fill fill) {
  std::uint8_t* p = raw_allocate(n, fill);
  if (!p) {
    out_of_memory(n);
  }
  return ByteBuffer(p);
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
  return ByteBuffer(p);
}

ScopedAllocationFailure::ScopedAllocationFailure(std::size_t successes)
    : saved_(FAILURE_COUNTDOWN) {
  FAILURE_COUNTDOWN = static_cast<long long>(successes);
}

ScopedAllocationFailure::~ScopedAllocationFailure() { FAILURE_COUNTDOWN = saved_; }

}  // namespace ostrel::raster
