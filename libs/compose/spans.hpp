// Blending rendered pixels into the running backdrop row by row: the general span blend with mode,
// opacity and text gamma, the fill-opacity span blend, Dissolve with its position-fixed noise, the
// row pairing of two buffers, and the mixing back of an adjusted copy for adjustment layers.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "color/blend_mode.hpp"
#include "color/format.hpp"
#include "compose/buffer.hpp"

namespace ostrel::compose::composite {

using color::blend::BlendMode;

// The Dissolve threshold of a document position, in 0..1: a pixel dissolves in when the noise is
// strictly below its weight. Depends only on the position, so tiles and bands agree.
float dissolve_noise(std::int32_t x, std::int32_t y);

// The code-value grid composites are rounded to after adjustment layers: 255 for 8-bit, 32768
// for 16-bit, none for float.
std::optional<float> adjustment_quantum(color::SampleType sample);

// Every component of every pixel, alpha included, to floor(v * q + 0.5) / q.
void quantize(Buffer& buffer, float quantum);

// The general span blend; pixel i of the spans lies at (x + i, y).
void blend_span_g(std::span<Rgba> dst, std::span<const Rgba> src, std::int32_t x, std::int32_t y,
                  BlendMode mode, float opacity, float gamma);
// The span blend with fill opacity.
void blend_span_fill(std::span<Rgba> dst, std::span<const Rgba> src, std::int32_t x, std::int32_t y,
                     BlendMode mode, float opacity, float fill, float gamma);

// Calls op(dst row, src row, x0, y) for each pair of rows, up to the shorter buffer.
template <class Op>
void for_rows(Buffer& dst, const Buffer& src, Op&& op) {
  const std::size_t w = std::max<std::size_t>(dst.width(), 1);
  const std::size_t rows = std::min(dst.pixels.size(), src.pixels.size()) / w;
  for (std::size_t r = 0; r < rows; ++r) {
    op(std::span<Rgba>(dst.pixels.data() + r * w, w),
       std::span<const Rgba>(src.pixels.data() + r * w, w), dst.rect.x0,
       static_cast<std::int32_t>(dst.rect.y0 + static_cast<std::int64_t>(r)));
  }
}

void blend_into(Buffer& dst, const Buffer& src, BlendMode mode, float opacity);
void blend_into_g(Buffer& dst, const Buffer& src, BlendMode mode, float opacity, float gamma);
void blend_into_fill(Buffer& dst, const Buffer& src, BlendMode mode, float opacity, float fill,
                     float gamma);

// Mixes an adjusted copy of the backdrop back into it by weight `weight`, times mask[p] when a
// mask is given; alpha never changes. Pixels the mask list does not reach are left alone.
void blend_back(Buffer& dst, const Buffer& adjusted, BlendMode mode, float weight,
                std::optional<std::span<const float>> mask, float fill);

}  // namespace ostrel::compose::composite
