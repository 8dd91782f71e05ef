// Arbitrary bytes into the .cube reader: never a crash, a hang or an unbounded allocation; a
// table that reads is written and read back to the same size and domain.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "cms/lutfile.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ostrel::cms::lutfile;
  auto lut = parse_as(Format::Cube, std::span<const std::uint8_t>(data, size));
  if (!lut) {
    return 0;
  }
  auto again = parse_cube(write_cube(*lut));
  if (!again || again->size != lut->size || again->domain_min != lut->domain_min ||
      again->domain_max != lut->domain_max) {
    std::abort();
  }
  return 0;
}
