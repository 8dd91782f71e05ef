// Bulk sample decoding and the bounds report of the codec.
#include "color/sample.hpp"

#include "color/vector_clones.hpp"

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

// code / 255 correctly rounded to f32, as a double product: the product lies within 2^-52 of the
// quotient, while no quotient of an 8-bit code comes closer than about 2^-41 to a point halfway
// between two floats, so rounding the product to f32 gives exactly the f32 division.
OSTREL_VECTOR_CLONES void decode_u8(const std::uint8_t* src, float* out, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) {
    out[k] = static_cast<float>(static_cast<double>(src[k]) * (1.0 / 255.0));
  }
}

// code / 65535 correctly rounded to f32, in f32 only. With 1/65535 = 2^-16 (1 + 2^-16 + ...), the
// quotient is c 2^-16 + c 2^-32 + c 2^-48 (1 + 2^-16 + ...). The first term is exact; the second,
// with the third folded in, is c (2^-32 + 2^-48) rounded once, which stays strictly above c 2^-32
// and within c 2^-55 of the true tail. Their sum therefore falls on the same side of every point
// halfway between two floats as the quotient does (those points are multiples of 2^-32 from
// 2^-8 up, and below that the quotient is within a tiny fraction of an ulp of c 65537 2^-32, a
// float), so the one rounding of the addition gives exactly the f32 division.
OSTREL_VECTOR_CLONES void decode_u16(const std::uint8_t* src, float* out, std::size_t n) {
  constexpr float HEAD = 0x1p-16f;
  constexpr float TAIL = 0x1p-32f + 0x1p-48f;
  for (std::size_t k = 0; k < n; ++k) {
    std::uint16_t code;
    std::memcpy(&code, src + 2 * k, sizeof code);
    auto c = static_cast<float>(code);
    out[k] = c * HEAD + c * TAIL;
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
      decode_u8(src, out.data(), out.size());
      return;
    case SampleType::U16:
      decode_u16(src, out.data(), out.size());
      return;
    case SampleType::F32:
      std::memcpy(out.data(), src, out.size() * sizeof(float));
      return;
  }
}

}  // namespace ostrel::color
