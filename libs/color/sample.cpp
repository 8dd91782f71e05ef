// Bulk sample decoding and the bounds report of the codec.
#include "color/sample.hpp"

#include <cstdio>
#include <cstdlib>

namespace ostrel::color {

void sample_out_of_bounds(std::size_t first, std::size_t count, SampleType type,
                          std::size_t buffer_bytes) {
  std::fprintf(stderr,
               "ostrel: sample run out of bounds: samples %zu..+%zu of type %.*s in a buffer of "
               "%zu bytes\n",
               first, count, static_cast<int>(to_string(type).size()), to_string(type).data(),
               buffer_bytes);
  std::abort();
}

namespace {

// code / 255 and code / 65535 correctly rounded to f32, computed as a double product: the double
// result lies within 2^-52 of the quotient, while no quotient of these codes comes closer than
// about 2^-41 to a point halfway between two floats, so rounding the product to f32 gives exactly
// the f32 division. The product form vectorises; the division would not pipeline as well.
template <class Code>
void decode_integers(const std::uint8_t* src, float* out, std::size_t n, double reciprocal) {
  for (std::size_t k = 0; k < n; ++k) {
    Code code;
    std::memcpy(&code, src + k * sizeof(Code), sizeof(Code));
    out[k] = static_cast<float>(static_cast<double>(code) * reciprocal);
  }
}

}  // namespace

void read_samples(std::span<const std::uint8_t> buffer, SampleType type, std::size_t first,
                  std::span<float> out) {
  detail::check_run(first, out.size(), type, buffer.size());
  if (out.empty()) {
    return;
  }
  const std::uint8_t* src = buffer.data() + first * bytes(type);
  switch (type) {
    case SampleType::U8:
      decode_integers<std::uint8_t>(src, out.data(), out.size(), 1.0 / 255.0);
      return;
    case SampleType::U16:
      decode_integers<std::uint16_t>(src, out.data(), out.size(), 1.0 / 65535.0);
      return;
    case SampleType::F32:
      std::memcpy(out.data(), src, out.size() * sizeof(float));
      return;
  }
}

}  // namespace ostrel::color
