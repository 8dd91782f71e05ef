// The sample codec: the one place where stored samples become normalised f32 values and back,
// plus the deterministic per-pixel dither noise.
//
// `read_sample`, `write_sample` and `read_samples` address samples by number (not byte offset) in
// a little-endian buffer. A sample outside the buffer is a programming error: the program stops
// with a bounds report instead of touching memory it does not own. Typed pixel loops that have
// already checked their range use `SampleCodec<S>` directly and pick the sample type once per row
// or tile.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "color/format.hpp"

namespace ostrel::color {

static_assert(std::endian::native == std::endian::little,
              "samples are stored little-endian and decoded in place");

// Rounds a clamped value to the nearest integer code in 0..max, halves up; NaN gives 0. Each step
// is one f32 operation (the build never fuses multiply-adds).
template <std::uint32_t Max>
inline std::uint32_t encode_code(float v) {
  float clamped = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);  // NaN passes both tests unchanged
  float product = clamped * static_cast<float>(Max);
  float sum = product + 0.5f;
  if (!(sum >= 0.0f)) {  // NaN
    return 0;
  }
  if (sum >= static_cast<float>(Max)) {
    return Max;
  }
  return static_cast<std::uint32_t>(sum);
}

template <SampleType S>
struct SampleCodec;

template <>
struct SampleCodec<SampleType::U8> {
  static constexpr std::size_t BYTES = 1;
  static float decode(const std::uint8_t* p) { return static_cast<float>(p[0]) / 255.0f; }
  static void encode(std::uint8_t* p, float v) {
    p[0] = static_cast<std::uint8_t>(encode_code<255>(v));
  }
};

template <>
struct SampleCodec<SampleType::U16> {
  static constexpr std::size_t BYTES = 2;
  static std::uint16_t code(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
  }
  static float decode(const std::uint8_t* p) { return static_cast<float>(code(p)) / 65535.0f; }
  static void encode(std::uint8_t* p, float v) {
    std::uint32_t c = encode_code<65535>(v);
    p[0] = static_cast<std::uint8_t>(c & 0xFF);
    p[1] = static_cast<std::uint8_t>(c >> 8);
  }
};

template <>
struct SampleCodec<SampleType::F32> {
  static constexpr std::size_t BYTES = 4;
  static float decode(const std::uint8_t* p) {
    float v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  static void encode(std::uint8_t* p, float v) { std::memcpy(p, &v, sizeof v); }
};

// Stops the program: a sample number outside its buffer.
[[noreturn]] void sample_out_of_bounds(std::size_t first, std::size_t count, SampleType type,
                                       std::size_t buffer_bytes);

namespace detail {
inline void check_run(std::size_t first, std::size_t count, SampleType type,
                      std::size_t buffer_bytes) {
  std::size_t size = bytes(type);
  std::size_t limit = buffer_bytes / size;
  if (first > limit || count > limit - first) {
    sample_out_of_bounds(first, count, type, buffer_bytes);
  }
}
}  // namespace detail

// Sample `index` of `buffer` as a normalised f32 (U8 / 255, U16 / 65535, F32 as stored).
inline float read_sample(std::span<const std::uint8_t> buffer, SampleType type, std::size_t index) {
  detail::check_run(index, 1, type, buffer.size());
  switch (type) {
    case SampleType::U8:
      return SampleCodec<SampleType::U8>::decode(buffer.data() + index);
    case SampleType::U16:
      return SampleCodec<SampleType::U16>::decode(buffer.data() + index * 2);
    case SampleType::F32:
      break;
  }
  return SampleCodec<SampleType::F32>::decode(buffer.data() + index * 4);
}

// Stores `value` as sample `index`: integer types clamp to 0..1 and round half up (NaN stores 0);
// F32 stores the value unchanged.
inline void write_sample(std::span<std::uint8_t> buffer, SampleType type, std::size_t index,
                         float value) {
  detail::check_run(index, 1, type, buffer.size());
  switch (type) {
    case SampleType::U8:
      SampleCodec<SampleType::U8>::encode(buffer.data() + index, value);
      return;
    case SampleType::U16:
      SampleCodec<SampleType::U16>::encode(buffer.data() + index * 2, value);
      return;
    case SampleType::F32:
      break;
  }
  SampleCodec<SampleType::F32>::encode(buffer.data() + index * 4, value);
}

// Fills `out` with the samples first, first + 1, ... decoded exactly as `read_sample` would; the
// range is checked once for the whole run (an empty run still needs `first` inside the buffer).
void read_samples(std::span<const std::uint8_t> buffer, SampleType type, std::size_t first,
                  std::span<float> out);

// Deterministic noise for pixel (x, y), 0 to 1 inclusive in 65536 steps; the same pixel gets the
// same value on every thread and tile.
constexpr float dither_noise(std::int32_t x, std::int32_t y) {
  auto ux = static_cast<std::uint32_t>(x);
  auto uy = static_cast<std::uint32_t>(y);
  std::uint32_t h = (ux * 0x9E3779B1u) ^ (uy * 0x85EBCA77u);
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return static_cast<float>(h & 0xFFFFu) / 65535.0f;
}

}  // namespace ostrel::color
