// The compositor's per-pixel blend arithmetic: one straight-alpha RGBA colour laid over another
// with a blend mode, layer opacity and fill opacity; the fill-opacity behaviour of the special fill
// modes; gamma-space mixing for text layers; Lab mixing of Normal mode in Lab documents; and the
// float switch that lifts the 0..1 ceiling of the blend formulas in 32-bit documents.
//
// Two per-thread flags steer the formulas: `lab_mix` (Normal mixes colours in Lab) and `hdr` (the
// unbounded variants of the colour library's formulas). Both are false on a new thread and are set
// only for the duration of `with_lab_mix` / `with_hdr`; the render entry points set them inside
// every piece of work they hand to the worker pool.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <utility>

#include "color/blend_mode.hpp"

namespace ostrel::compose::psblend {

using color::blend::BlendMode;
using Rgb = std::array<float, 3>;
using Rgba = std::array<float, 4>;

// Color Burn, Linear Burn, Color Dodge, Linear Dodge (Add), Vivid Light, Linear Light, Hard Mix
// and Difference, as bits of their mode indices.
inline constexpr std::uint32_t SPECIAL_FILL_MASK = 0x1B0C60;

constexpr bool fill_is_special(BlendMode mode) {
  auto index = static_cast<std::uint32_t>(mode);
  return index < 21 && ((SPECIAL_FILL_MASK >> index) & 1u) != 0;
}

namespace detail {
inline thread_local bool LAB_MIX = false;
inline thread_local bool HDR = false;
extern std::atomic<float> TEXT_GAMMA_SETTING;

// Puts a flag back when a scope ends, also by unwinding.
class RestoreFlag {
 public:
  RestoreFlag(bool& flag, bool value) : flag_(flag), saved_(std::exchange(flag, value)) {}
  RestoreFlag(const RestoreFlag&) = delete;
  RestoreFlag& operator=(const RestoreFlag&) = delete;
  ~RestoreFlag() { flag_ = saved_; }

 private:
  bool& flag_;
  bool saved_;
};
}  // namespace detail

inline bool lab_mix() { return detail::LAB_MIX; }
inline bool hdr() { return detail::HDR; }

template <class F>
decltype(auto) with_lab_mix(bool flag, F&& action) {
  detail::RestoreFlag restore(detail::LAB_MIX, flag);
  return std::forward<F>(action)();
}

template <class F>
decltype(auto) with_hdr(bool flag, F&& action) {
  detail::RestoreFlag restore(detail::HDR, flag);
  return std::forward<F>(action)();
}

// The blend function of a mode, no alpha. Color Burn, Color Dodge, Vivid Light and Hard Mix are
// computed here with their own edge thresholds and capped at 1; every other mode comes from the
// colour library, unbounded while the thread's `hdr` flag is set.
Rgb blend_rgb(BlendMode mode, Rgb cb, Rgb cs);

// The blend function with the fill opacity folded in: the source moves towards the mode's
// neutral colour by the fill (Hard Mix has its own formula).
Rgb blend_rgb_fill(BlendMode mode, Rgb cb, Rgb cs, float fill);

// The source, its alpha times `opacity`, over the backdrop with the mode (Normal mixes in Lab
// while the thread's `lab_mix` flag is set and the backdrop is not transparent).
Rgba composite(BlendMode mode, Rgba backdrop, Rgba source, float opacity);

// As `composite`; a gamma other than exactly 1 mixes in a gamma space near linear light.
Rgba composite_gamma(BlendMode mode, Rgba backdrop, Rgba source, float opacity, float gamma);

// As `composite_gamma` with fill opacity: special fill modes below full fill keep the fill inside
// the blend over covered backdrop and let it scale coverage over transparent backdrop.
Rgba composite_fill(BlendMode mode, Rgba backdrop, Rgba source, float opacity, float fill,
                    float gamma);

// Normal mode with the source alpha as it stands; no flag is read.
Rgba composite_normal_rgb(Rgba backdrop, Rgba source);

// Normal mode in place over the shorter of the two spans, the source alpha times `opacity`;
// pixels whose effective source alpha is not above 0 are left untouched.
void composite_normal_rgb_span(std::span<Rgba> dst, std::span<const Rgba> src, float opacity);

// Every destination pixel whose source alpha is above 0 becomes
// `composite_gamma(mode, dst, src, opacity, gamma)`; the mode's loop is chosen once per call.
void composite_span(BlendMode mode, std::span<Rgba> dst, std::span<const Rgba> src, float opacity,
                    float gamma);

// Every destination pixel whose source alpha is above 0 becomes
// `composite_fill(mode, dst, src, opacity, fill, gamma)`.
void composite_fill_span(BlendMode mode, std::span<Rgba> dst, std::span<const Rgba> src,
                         float opacity, float fill, float gamma);

// The gamma with which text layers are mixed: 1.45 until set, always within 1..2.2.
float text_gamma();
// NaN and the infinities store 1.45; below 1 stores 1, above 2.2 stores 2.2.
void set_text_gamma(float gamma);

}  // namespace ostrel::compose::psblend
