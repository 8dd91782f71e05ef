// Arbitrary bytes into the .look reader: never a crash, a hang or an unbounded allocation, and
// a table that reads is valid.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "cms/lutfile.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ostrel::cms::lutfile;
  auto lut = parse_as(Format::Look, std::span<const std::uint8_t>(data, size));
  if (lut && !LutFile::check(*lut)) {
    std::abort();
  }
  return 0;
}
