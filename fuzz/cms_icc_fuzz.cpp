// Arbitrary bytes into the ICC profile reader: never a crash, a hang or an unbounded allocation.
// A profile that reads is also evaluated to and from the connection space, linked with sRGB in
// both directions and run over a few pixels of each sample type, encoded, and read back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "cms/builtin.hpp"
#include "cms/profile.hpp"
#include "cms/transform.hpp"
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
  const auto& srgb = builtin::profile(builtin::Builtin::Srgb);
  for (bool forward : {true, false}) {
    transform::TransformOptions options{Intent::Perceptual, true, !forward};
    auto t = forward ? transform::Transform::with_options(*p, srgb, options)
                     : transform::Transform::with_options(srgb, *p, options);
    if (!t) {
      continue;
    }
    std::size_t in = std::max<std::size_t>(t->inputs, 1);
    std::size_t out = std::max<std::size_t>(t->outputs, 1);
    std::vector<std::uint8_t> s8(4 * in);
    for (std::size_t i = 0; i < s8.size(); ++i) {
      s8[i] = static_cast<std::uint8_t>(i * 67);
    }
    std::vector<std::uint8_t> d8(4 * out);
    (void)t->convert_u8(s8, in, d8, out, false);
    std::vector<std::uint16_t> s16(s8.begin(), s8.end());
    std::vector<std::uint16_t> d16(4 * out);
    t->run_u16(s16, in, d16, out, 0);
    std::vector<float> sf(4 * in, 0.3f);
    sf[0] = -1.0f;
    std::vector<float> df(4 * out);
    (void)t->convert_f32(sf, in, df, out, false);
  }
  std::vector<std::uint8_t> bytes = write::encode(*p);
  if (!profile::Profile::parse(bytes)) {
    std::abort();  // what the writer produces always reads back
  }
  return 0;
}
