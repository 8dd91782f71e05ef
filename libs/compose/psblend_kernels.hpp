// The compositor's blend formulas as templates over the mode and the float ceiling, for loops that
// choose their mode once per row (internal to the compositor). Every operation is one f32 step in
// the order written, so the row loops and the scalar entry points give the same bits.
#pragma once

#include <array>
#include <cmath>

#include "color/blend_kernels.hpp"
#include "color/blend_mode.hpp"

namespace ostrel::compose::psblend::kernels {

using color::blend::BlendMode;
using Rgb = std::array<float, 3>;
using Rgba = std::array<float, 4>;

inline float min1(float v) { return color::blend::kernel::min_num(v, 1.0f); }

// The four formulas below compute every candidate and select, so that row loops run without
// data-dependent branches; each candidate is the same f32 arithmetic as its branch.
inline float color_burn(float cb, float cs) {
  float burn = 1.0f - min1((1.0f - cb) / cs);
  float v = cs <= 0.0f ? 0.0f : burn;
  return cb >= 0.9999f ? 1.0f : v;
}

inline float color_dodge(float cb, float cs) {
  float dodge = min1(cb / (1.0f - cs));
  float v = cs >= 1.0f ? 1.0f : dodge;
  return cb <= 0.0001f ? 0.0f : v;
}

inline float vivid_light(float cb, float cs) {
  float burn = 1.0f - min1((1.0f - cb) / (2.0f * cs));
  float dodge = min1(cb / (2.0f * (1.0f - cs)));
  float low = cs <= 0.0f ? 0.0f : burn;
  float high = cs >= 1.0f ? 1.0f : dodge;
  return cs <= 0.5f ? low : high;
}

inline float hard_mix(float cb, float cs) {
  float burn = 1.0f - min1((1.0f - cb) / (2.0f * cs));
  float dodge = min1(cb / (2.0f * (1.0f - cs)));
  float low = cb >= 0.9999f ? 1.0f : (cs <= 0.0f ? 0.0f : burn);
  float high = cb <= 0.0001f ? 0.0f : (cs >= 1.0f ? 1.0f : dodge);
  float v = cs <= 0.5f ? low : high;
  return v >= 0.499999f ? 1.0f : 0.0f;
}

template <BlendMode M>
constexpr bool own_formula() {
  return M == BlendMode::ColorBurn || M == BlendMode::ColorDodge || M == BlendMode::VividLight ||
         M == BlendMode::HardMix;
}

template <BlendMode M>
inline float own_channel(float cb, float cs) {
  if constexpr (M == BlendMode::ColorBurn) {
    return color_burn(cb, cs);
  } else if constexpr (M == BlendMode::ColorDodge) {
    return color_dodge(cb, cs);
  } else if constexpr (M == BlendMode::VividLight) {
    return vivid_light(cb, cs);
  } else {
    return hard_mix(cb, cs);
  }
}

// B(cb, cs) of the mode; `Hdr` selects the colour library's unbounded variant.
template <BlendMode M, bool Hdr>
inline Rgb blend(Rgb cb, Rgb cs) {
  if constexpr (own_formula<M>()) {
    return {own_channel<M>(cb[0], cs[0]), own_channel<M>(cb[1], cs[1]),
            own_channel<M>(cb[2], cs[2])};
  } else if constexpr (Hdr) {
    return color::blend::kernel::blend_rgb_hdr<M>(cb, cs);
  } else {
    return color::blend::kernel::blend_rgb_within<M>(cb, cs, 1.0f);
  }
}

// The over operator at gamma 1 without Lab mixing; `as` is opacity x source alpha (x fill). An
// `as` not above 0 gives the backdrop, an `ao` not above 0 transparent black. Every value is
// computed and the outcome selected, so that row loops vectorise.
template <BlendMode M, bool Hdr>
inline Rgba over(Rgba b, Rgba s, float as) {
  const float ab = b[3];
  const float wb = ab * (1.0f - as);
  const float ao = as + wb;
  const bool nothing = !(as > 0.0f);
  const bool clear = !(ao > 0.0f);
  Rgba out;
  if constexpr (M == BlendMode::Normal) {
    for (int i = 0; i < 3; ++i) {
      float mixed = (b[i] * wb + s[i] * as) / ao;
      mixed = clear ? 0.0f : mixed;
      out[i] = nothing ? b[i] : mixed;
    }
  } else {
    Rgb blended = blend<M, Hdr>({b[0], b[1], b[2]}, {s[0], s[1], s[2]});
    const float sw = 1.0f - ab;
    for (int i = 0; i < 3; ++i) {
      float mixed = ((b[i] * wb + s[i] * as * sw) + blended[i] * as * ab) / ao;
      mixed = clear ? 0.0f : mixed;
      out[i] = nothing ? b[i] : mixed;
    }
  }
  const float alpha = clear ? 0.0f : ao;
  out[3] = nothing ? ab : alpha;
  return out;
}

}  // namespace ostrel::compose::psblend::kernels
