// Vector forms of the pixel runners' hottest routes. Each processes lanes of pixels with the
// same single-precision operations in the same order as the scalar route, so the results are
// bit-identical; each returns the number of pixels it converted (the caller finishes the rest).
#pragma once

#include <cstddef>
#include <cstdint>

#include "cms/transform.hpp"

namespace ostrel::cms::transform::simd {

// 8-bit RGB to RGB through `u8_columns` and the output curves (if any).
std::size_t shaper_u8(const Transform& t, const std::uint8_t* src, std::size_t src_stride,
                      std::uint8_t* dst, std::size_t dst_stride, std::size_t n, std::size_t extra);

// 8-bit input through a sampled table of three or four inputs and four outputs, without output
// curves.
std::size_t clut_u8_four_outputs(const Transform& t, const std::uint8_t* src,
                                 std::size_t src_stride, std::uint8_t* dst, std::size_t dst_stride,
                                 std::size_t n, std::size_t extra);

// Float RGB to RGB through the shaper's input tables, its 3 x 3 step and the output curves.
std::size_t shaper_f32(const Transform& t, const float* src, std::size_t src_stride, float* dst,
                       std::size_t dst_stride, std::size_t n, std::size_t extra);

}  // namespace ostrel::cms::transform::simd
