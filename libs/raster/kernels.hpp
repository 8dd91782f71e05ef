// Row kernels of the raster library (internal): runs of normalised floats encoded into stored
// samples and stored samples decoded, typed once per run. Results equal the sample codec's
// one-sample rule exactly (clamp, multiply, add 0.5, truncate, each a separate f32 step).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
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

// Copies a row span of n bytes. Spans of up to a few kilobytes in inner loops are copied 16 bytes
// at a time: measured here, the library memcpy at these sizes ran at a third of the speed.
inline void copy_bytes(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= n; i += 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
  }
#endif
  // The remainder in fixed-size pieces, which compile to single moves instead of a library call.
  if (n - i >= 8) {
    std::memcpy(dst + i, src + i, 8);
    i += 8;
  }
  if (n - i >= 4) {
    std::memcpy(dst + i, src + i, 4);
    i += 4;
  }
  if (n - i >= 2) {
    std::memcpy(dst + i, src + i, 2);
    i += 2;
  }
  if (n - i >= 1) {
    dst[i] = src[i];
  }
}

// Copies n bytes to `dst` with streaming stores that bypass the cache, for output that is not read
// again soon (a multiple of 16 bytes to a 16-byte aligned destination; otherwise a plain copy).
// Call `stream_fence` before the destination is handed to another thread.
inline void stream_copy(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
#if defined(__SSE2__)
  if ((reinterpret_cast<std::uintptr_t>(dst) & 15) == 0 && n % 16 == 0) {
    for (std::size_t i = 0; i < n; i += 16) {
      _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
    }
    return;
  }
#endif
  std::memcpy(dst, src, n);
}

inline void stream_fence() {
#if defined(__SSE2__)
  _mm_sfence();
#endif
}

#if defined(__GNUC__) && defined(__x86_64__)
// Streams n bytes (a multiple of 64) to a 32-byte aligned destination in 32-byte stores, on
// processors that have them: fewer, wider stores fill each write-combining line sooner.
__attribute__((target("avx2"))) inline void stream_wide(std::uint8_t* dst, const std::uint8_t* src,
                                                        std::size_t n) {
  for (std::size_t i = 0; i < n; i += 64) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + 32));
    _mm256_stream_si256(reinterpret_cast<__m256i*>(dst + i), a);
    _mm256_stream_si256(reinterpret_cast<__m256i*>(dst + i + 32), b);
  }
}

inline bool has_avx2() {
  static const bool YES = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") != 0);
  return YES;
}
#endif

// Writes one row of a tile from consecutive segments, left to right, with streaming stores to a
// 16-byte aligned row. Whole 16-byte blocks stream straight from each segment; the block where two
// segments meet gathers in a small buffer and streams as soon as it is complete. Every cache line
// of the row is thus written whole and in order: a line left half-written while later lines
// stream leaves the write-combining buffers in pieces, which measured slower than the whole row.
class OrderedRowStream {
 public:
  explicit OrderedRowStream(std::uint8_t* out) : out_(out) {}

  void put(const std::uint8_t* src, std::size_t n) {
#if defined(__SSE2__)
    if (pending_ != 0) {
      const std::size_t take = std::min(16 - pending_, n);
      copy_bytes(carry_ + pending_, src, take);
      pending_ += take;
      src += take;
      n -= take;
      if (pending_ < 16) {
        return;
      }
      stream_block(carry_);
      pending_ = 0;
    }
    const std::size_t whole = n & ~std::size_t{15};
    std::size_t i = 0;
#if defined(__GNUC__) && defined(__x86_64__)
    if (whole >= 128 && has_avx2()) {
      // Up to the next 32-byte boundary of the row in 16-byte blocks, then 64 bytes a step.
      if (((reinterpret_cast<std::uintptr_t>(out_) + at_) & 31) != 0) {
        stream_block(src);
        i = 16;
      }
      const std::size_t wide = (whole - i) & ~std::size_t{63};
      stream_wide(out_ + at_, src + i, wide);
      at_ += wide;
      i += wide;
    }
#endif
    for (; i + 64 <= whole; i += 64) {
      const __m128i a = load(src + i);
      const __m128i b = load(src + i + 16);
      const __m128i c = load(src + i + 32);
      const __m128i d = load(src + i + 48);
      store(a, 0);
      store(b, 16);
      store(c, 32);
      store(d, 48);
      at_ += 64;
    }
    for (; i < whole; i += 16) {
      stream_block(src + i);
    }
    if (whole < n) {
      copy_bytes(carry_, src + whole, n - whole);
      pending_ = n - whole;
    }
#else
    std::memcpy(out_ + at_, src, n);
    at_ += n;
#endif
  }

 private:
#if defined(__SSE2__)
  static __m128i load(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
  void store(__m128i v, std::size_t offset) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(out_ + at_ + offset), v);
  }
  void stream_block(const std::uint8_t* p) {
    store(load(p), 0);
    at_ += 16;
  }

  alignas(16) std::uint8_t carry_[16] = {};
  std::size_t pending_ = 0;
#endif
  std::uint8_t* out_;
  std::size_t at_ = 0;
};

// Sample index of the first channel of pixel (x, y) inside its tile, times `channels`.
inline std::size_t tile_sample(std::int32_t x, std::int32_t y, std::size_t channels) {
  return channels * ((static_cast<std::size_t>(y & 255) << 8) + static_cast<std::size_t>(x & 255));
}

}  // namespace ostrel::raster::detail
