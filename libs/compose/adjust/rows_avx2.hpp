// Row kernels of the table-driven adjustments in an AVX2 form, chosen at run time when the
// processor has it. Each kernel performs, lane by lane, the same float operations in the same
// order as the scalar per-pixel code beside it (no fused multiply-add), so its results are the
// same bits; the scalar code remains the path on processors without AVX2.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "compose/adjust/hue_ranges.hpp"
#include "compose/adjust/region.hpp"

namespace ostrel::compose::adjust::rows {

// Whether the processor runs the kernels below (asked once).
bool has_avx2();

// Every pixel that adjusts gets channel k through the table of n entries at tables + k * n, as
// `tone::lut` computes it; channels whose `skip` is set and alpha stay. Needs 2 <= n <= 2^24.
void tone_avx2(std::span<Rgba> px, const float* tables, std::uint32_t n, std::array<bool, 3> skip);

// Every pixel that adjusts gets the tetrahedral sample of the 3-D table of `size` points per axis
// (red fastest, size^3 x 3 values), as `color::lut3d_sample` computes it. Needs 2 <= size <= 512.
void lut3d_tetra_avx2(std::span<Rgba> px, const float* samples, std::uint32_t size);

// Whether `hue_ranges_avx2` covers the pass: integer or unset depth, no colorizing.
bool hue_ranges_avx2_fits(const color::HueRangePass& pass);
// Every pixel that adjusts through `pass.at`, alpha unchanged.
void hue_ranges_avx2(const color::HueRangePass& pass, std::span<Rgba> px);

}  // namespace ostrel::compose::adjust::rows
