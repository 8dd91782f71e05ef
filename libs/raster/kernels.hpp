// Row kernels of the raster library (internal): runs of normalised floats encoded into stored
// samples and stored samples decoded, typed once per run. Results equal the sample codec's
// one-sample rule exactly (clamp, multiply, add 0.5, truncate, each a separate f32 step).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "color/format.hpp"
#include "color/sample.hpp"

namespace ostrel::raster::detail {

// n floats to n 8-bit codes.
inline void encode_u8(const float* src, std::uint8_t* dst, std::size_t n) {
  std::size_t i = 0;
#if defined(__SSE2__)
  // max(x, 0) returns its second operand for a NaN, so NaN encodes as 0, like the scalar rule.
  const __m128 zero = _mm_setzero_ps();
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 scale = _mm_set1_ps(255.0f);
  const __m128 half = _mm_set1_ps(0.5f);
  auto codes = [&](const float* p) {
    __m128 v = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(p), zero), one);
    return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(v, scale), half));
  };
  for (; i + 16 <= n; i += 16) {
    __m128i a = _mm_packs_epi32(codes(src + i), codes(src + i + 4));
    __m128i b = _mm_packs_epi32(codes(src + i + 8), codes(src + i + 12));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(a, b));
  }
  for (; i + 4 <= n; i += 4) {
    __m128i a = _mm_packs_epi32(codes(src + i), _mm_setzero_si128());
    int packed = _mm_cvtsi128_si32(_mm_packus_epi16(a, a));
    std::memcpy(dst + i, &packed, 4);
  }
#endif
  for (; i < n; ++i) {
    color::SampleCodec<color::SampleType::U8>::encode(dst + i, src[i]);
  }
}

// n floats to n little-endian 16-bit codes.
inline void encode_u16(const float* src, std::uint8_t* dst, std::size_t n) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128 zero = _mm_setzero_ps();
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 scale = _mm_set1_ps(65535.0f);
  const __m128 half = _mm_set1_ps(0.5f);
  const __m128i bias = _mm_set1_epi32(32768);
  const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
  auto codes = [&](const float* p) {
    __m128 v = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(p), zero), one);
    // Codes 0..65535, moved into the signed range so that the saturating pack keeps them.
    return _mm_sub_epi32(_mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(v, scale), half)), bias);
  };
  for (; i + 8 <= n; i += 8) {
    __m128i packed = _mm_xor_si128(_mm_packs_epi32(codes(src + i), codes(src + i + 4)), flip);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * i), packed);
  }
#endif
  for (; i < n; ++i) {
    color::SampleCodec<color::SampleType::U16>::encode(dst + 2 * i, src[i]);
  }
}

// n floats into samples of `type` starting at byte `dst`.
inline void encode_run(color::SampleType type, const float* src, std::uint8_t* dst, std::size_t n) {
  switch (type) {
    case color::SampleType::U8:
      encode_u8(src, dst, n);
      return;
    case color::SampleType::U16:
      encode_u16(src, dst, n);
      return;
    case color::SampleType::F32:
      break;
  }
  std::memcpy(dst, src, n * sizeof(float));
}

// n samples of `type` starting at byte `src` into floats.
inline void decode_run(color::SampleType type, const std::uint8_t* src, float* dst, std::size_t n) {
  std::size_t size = color::bytes(type);
  color::read_samples(std::span<const std::uint8_t>(src, n * size), type, 0,
                      std::span<float>(dst, n));
}

// Sample index of the first channel of pixel (x, y) inside its tile, times `channels`.
inline std::size_t tile_sample(std::int32_t x, std::int32_t y, std::size_t channels) {
  return channels * ((static_cast<std::size_t>(y & 255) << 8) + static_cast<std::size_t>(x & 255));
}

}  // namespace ostrel::raster::detail
