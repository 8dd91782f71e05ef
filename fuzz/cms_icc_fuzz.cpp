// Arbitrary bytes into the ICC profile reader: never a crash, a hang or an unbounded allocation.
// A profile that reads is also evaluated to and from the connection space, encoded, and read
// back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "cms/profile.hpp"
#include "cms/write.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ostrel::cms;
  auto p = profile::Profile::parse(std::span<const std::uint8_t>(data, size));
  if (!p) {
    return 0;
  }
  for (Intent i : {Intent::Perceptual, Intent::RelativeColorimetric, Intent::Saturation}) {
    std::array<float, 16> in{};
    in.fill(0.5f);
    std::array<float, 16> out{};
    if (auto s = p->device_to_pcs(i)) {
      pipeline::Pipeline(p->channels(), std::move(s->stages)).eval(in, out);
    }
    if (auto s = p->pcs_to_device(i)) {
      pipeline::Pipeline(3, std::move(s->stages)).eval(in, out);
    }
  }
  std::vector<std::uint8_t> bytes = write::encode(*p);
  if (!profile::Profile::parse(bytes)) {
    std::abort();  // what the writer produces always reads back
  }
  return 0;
}
