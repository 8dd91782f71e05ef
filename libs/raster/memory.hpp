// Pixel memory: byte buffers for tiles and regions, reserved either infallibly (a failure ends
// the process with a report, like any other out-of-memory condition) or fallibly (a failure is an
// `Error` value). Fallible reservations larger than the machine's physical memory fail at once
// rather than being promised by an overcommitting kernel and killed later.
//
// Buffers of a tile's size (65536 pixels of 1 to 20 bytes) are recycled through a cache bounded
// to a sixteenth of physical memory (at most 1 GiB): edits that replace many tiles reuse memory
// that is already mapped instead of faulting in fresh pages for every tile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>

#include "raster/error.hpp"

namespace ostrel::raster {

// Gives a buffer of `size` bytes back: buffers of a tile's size go to a bounded cache of tile
// memory for the next tile of that size, others to the system.
void release_bytes(std::uint8_t* p, std::size_t size) noexcept;

struct FreeBytes {
  std::size_t size = 0;
  void operator()(std::uint8_t* p) const noexcept { release_bytes(p, size); }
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

// Runs `f`, turning an allocation failure thrown inside it (a container sized by the caller's
// request) into the out-of-memory report for `bytes`, so that no exception leaves the library.
template <class F>
decltype(auto) or_out_of_memory(std::size_t bytes, F&& f) {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    out_of_memory(bytes);
  } catch (const std::length_error&) {
    out_of_memory(bytes);
  }
}

// Returns the cached tile memory to the system; gives the number of bytes released.
std::size_t trim_tile_memory_cache();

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
