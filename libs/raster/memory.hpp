// Pixel memory: byte buffers for tiles and regions, reserved either infallibly (a failure ends
// the process with a report, like any other out-of-memory condition) or fallibly (a failure is an
// `Error` value). Fallible reservations larger than the machine's physical memory fail at once
// rather than being promised by an overcommitting kernel and killed later.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "raster/error.hpp"

namespace ostrel::raster {

struct FreeBytes {
  void operator()(std::uint8_t* p) const noexcept { std::free(p); }
};
using ByteBuffer = std::unique_ptr<std::uint8_t[], FreeBytes>;

enum class Fill : std::uint8_t { Zero, Uninitialised };

// n bytes (n > 0); ends the process when they cannot be had.
ByteBuffer allocate_bytes(std::size_t n, Fill fill);
// n bytes, or OutOfMemory with n.
Result<ByteBuffer> try_allocate_bytes(std::size_t n, Fill fill);
// Whether a fallible reservation of n bytes may go ahead (checks the memory budget and the
// failure injection of tests); OutOfMemory with n when not.
Result<> admit_reservation(std::size_t n);

[[noreturn]] void out_of_memory(std::size_t n);

// While alive, the fallible reservations made on the calling thread fail once `successes` more
// of them went through. For tests of the paths that must leave their surface unchanged.
class ScopedAllocationFailure {
 public:
  explicit ScopedAllocationFailure(std::size_t successes = 0);
  ~ScopedAllocationFailure();
  ScopedAllocationFailure(const ScopedAllocationFailure&) = delete;
  ScopedAllocationFailure& operator=(const ScopedAllocationFailure&) = delete;

 private:
  long long saved_;
};

}  // namespace ostrel::raster
