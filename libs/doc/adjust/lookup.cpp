// Sample count of a 3-D lookup table, in checked 64-bit arithmetic.
#include "doc/adjust/lookup.hpp"

#include <limits>

namespace ostrel::doc::adjust {

std::optional<std::size_t> lut3d_len(std::uint32_t size) {
  if (size < 2) {
    return std::nullopt;
  }
  std::uint64_t s = size;
  std::uint64_t cube = 0;
  if (__builtin_mul_overflow(s, s, &cube) || __builtin_mul_overflow(cube, s, &cube)) {
    return std::nullopt;
  }
  std::uint64_t samples = 0;
  if (__builtin_mul_overflow(cube, std::uint64_t{3}, &samples) ||
      samples > std::numeric_limits<std::size_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(samples);
}

}  // namespace ostrel::doc::adjust
