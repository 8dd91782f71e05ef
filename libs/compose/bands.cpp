// Band height rule.
#include "compose/bands.hpp"

#include <algorithm>

namespace ostrel::compose::render {

std::uint32_t band_rows_for(std::uint32_t width, std::int32_t rows) {
  std::uint64_t request = rows > 0 ? static_cast<std::uint64_t>(rows)
                                   : std::uint64_t{0x800000} / std::max<std::uint32_t>(width, 1);
  std::uint64_t n = std::clamp<std::uint64_t>((request + 255) / 256, 1, 65536);
  return static_cast<std::uint32_t>(n * 256);
}

}  // namespace ostrel::compose::render
