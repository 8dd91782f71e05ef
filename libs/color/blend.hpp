// The arithmetic of the blend modes: per-channel and whole-colour blending, the high-dynamic-range
// variant, the luminosity and saturation operations, and straight-alpha compositing of one RGBA
// source pixel over a backdrop pixel. Every function takes the backdrop before the source.
//
// The scalar functions dispatch on the mode with one switch per call. Pixel loops use the row
// functions below, which pick the mode's loop once per row (or the templates of
// color/blend_kernels.hpp inside their own loops) and produce the same bits.
#pragma once

#include <cstddef>
#include <span>

#include "color/blend_kernels.hpp"
#include "color/blend_mode.hpp"

namespace ostrel::color::blend {

// Per-channel formula of a separable mode with upper bound u (1, or HDR_UPPER); the non-separable
// modes, PassThrough, Normal and Dissolve give the source value.
float channel(BlendMode mode, float cb, float cs, float u);

// Whole colours: the six non-separable modes clip at u, separable modes blend each channel with
// upper bound 1 whatever u is.
Rgb blend_rgb_within(BlendMode mode, Rgb cb, Rgb cs, float u);
inline Rgb blend_rgb(BlendMode mode, Rgb cb, Rgb cs) {
  return blend_rgb_within(mode, cb, cs, 1.0f);
}

// High-dynamic-range blending: the upper bound is the largest finite f32 for every mode.
Rgb blend_rgb_hdr(BlendMode mode, Rgb cb, Rgb cs);

inline Rgb set_lum_within(Rgb c, float l, float u) { return kernel::set_lum_within(c, l, u); }
inline Rgb set_lum(Rgb c, float l) { return kernel::set_lum_within(c, l, 1.0f); }
inline Rgb set_sat(Rgb c, float s) { return kernel::set_sat(c, s); }

// The Reflect value of backdrop a and source b.
inline float reflect(float a, float b) { return kernel::channel<BlendMode::Reflect>(a, b, 1.0f); }

// Source over backdrop with blending; colours straight (not premultiplied) in and out. An
// effective source alpha (opacity times source alpha) of 0 or less gives the backdrop unchanged.
Rgba composite(BlendMode mode, Rgba backdrop, Rgba source, float opacity);

// The blended colour laid over the backdrop with the backdrop's alpha kept.
Rgba composite_atop(BlendMode mode, Rgba backdrop, Rgba source, float opacity);

// Row functions over interleaved straight RGBA pixels (four floats each). `out` may be the
// backdrop itself; `backdrop` and `source` hold at least as many floats as `out`.
void composite_row(BlendMode mode, std::span<const float> backdrop, std::span<const float> source,
                   float opacity, std::span<float> out);
void composite_atop_row(BlendMode mode, std::span<const float> backdrop,
                        std::span<const float> source, float opacity, std::span<float> out);

// Which upper bound whole-row blending uses.
enum class Range : bool { Standard, Hdr };

// `blend_rgb` (Standard) or `blend_rgb_hdr` (Hdr) over rows of RGB triples (three floats each);
// `out` may be the backdrop itself.
void blend_rgb_row(BlendMode mode, Range range, std::span<const float> backdrop,
                   std::span<const float> source, std::span<float> out);

}  // namespace ostrel::color::blend
