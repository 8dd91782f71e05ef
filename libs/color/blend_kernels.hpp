// The blend formulas as templates over the mode, for loops that choose the mode once per row or
// tile and then run without a per-pixel switch. Each function is the exact arithmetic of its mode:
// every sum, product and quotient is one f32 operation in the order written (the build never
// fuses multiply-adds), min and max ignore a NaN operand, and every comparison with NaN is false.
// The run-time entry points of color/blend.hpp call these same templates, so both give identical
// bits.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "color/blend_mode.hpp"

namespace ostrel::color::blend {

using Rgb = std::array<float, 3>;
using Rgba = std::array<float, 4>;

// The upper bound of high-dynamic-range blending: the largest finite f32.
inline constexpr float HDR_UPPER = std::numeric_limits<float>::max();

namespace kernel {

// IEEE minNum and maxNum: a NaN operand gives the other operand.
// Two plain selects (no combined condition), which every vector width turns into blends.
inline float min_num(float a, float b) {
  float m = b < a ? b : a;
  return a != a ? b : m;
}
inline float max_num(float a, float b) {
  float m = b > a ? b : a;
  return a != a ? b : m;
}

inline float lum(Rgb c) { return (0.3f * c[0] + 0.59f * c[1]) + 0.11f * c[2]; }

inline float sat(Rgb c) {
  return max_num(max_num(c[0], c[1]), c[2]) - min_num(min_num(c[0], c[1]), c[2]);
}

// A value in 0..1 (or NaN) times 255, rounded half away from zero; NaN gives 0.
inline std::uint32_t to_byte_rounded(float v) {
  float clamped = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
  if (clamped != clamped) {
    return 0;
  }
  float scaled = clamped * 255.0f;
  auto whole = static_cast<std::uint32_t>(scaled);
  return scaled - static_cast<float>(whole) >= 0.5f ? whole + 1 : whole;
}

inline float hard_mix(float cb, float cs) {
  float burn = 1.0f - min_num(1.0f, (1.0f - cb) / (cs + cs));
  float dodge = min_num(1.0f, cb / ((1.0f - cs) + (1.0f - cs)));
  float low = cb >= 0.9999f ? 1.0f : (cs <= 0.0f ? 0.0f : burn);
  float high = cb <= 0.0001f ? 0.0f : (cs >= 1.0f ? 1.0f : dodge);
  float v = cs <= 0.5f ? low : high;
  return v >= 0.499999f ? 1.0f : 0.0f;  // v below the threshold, or NaN, gives 0
}

// The per-channel formula of a separable mode; the other modes give the source value.
template <BlendMode M>
inline float channel(float cb, float cs, float u) {
  using enum BlendMode;
  if constexpr (M == Darken) {
    return min_num(cb, cs);
  } else if constexpr (M == Multiply) {
    return cb * cs;
  } else if constexpr (M == ColorBurn) {
    float burn = 1.0f - min_num(1.0f, (1.0f - cb) / cs);
    return cb >= 1.0f ? 1.0f : (cs <= 0.0f ? 0.0f : burn);
  } else if constexpr (M == LinearBurn) {
    return max_num(0.0f, (cb + cs) - 1.0f);
  } else if constexpr (M == Lighten) {
    return max_num(cb, cs);
  } else if constexpr (M == Screen) {
    return (cb + cs) - cb * cs;
  } else if constexpr (M == ColorDodge) {
    float dodge = min_num(1.0f, cb / (1.0f - cs));
    return cb <= 0.0f ? 0.0f : (cs >= 1.0f ? 1.0f : dodge);
  } else if constexpr (M == LinearDodge) {
    return min_num(cb + cs, u);
  } else if constexpr (M == Overlay) {
    float low = cb * (cs + cs);
    float t = (cb + cb) - 1.0f;
    float high = (cs + t) - cs * t;
    return cb <= 0.5f ? low : high;
  } else if constexpr (M == SoftLight) {
    float low = (cb + cb) * cs + (cb * cb) * (1.0f - (cs + cs));
    float x = max_num(cb, 0.0f);  // never negative, never NaN: the root is always defined
    float root = std::sqrt(x);
    float poly = x * (x * (16.0f * x - 12.0f) + 4.0f);
    float d = x > 0.25f ? root : poly;
    float high = (cb + cb) * (1.0f - cs) + ((cs + cs) - 1.0f) * d;
    return cs <= 0.5f ? low : high;
  } else if constexpr (M == HardLight) {
    float low = (cb + cb) * cs;
    float t = (cs + cs) - 1.0f;
    float high = (cb + t) - cb * t;
    return cs <= 0.5f ? low : high;
  } else if constexpr (M == VividLight) {
    float burn = 1.0f - min_num(1.0f, (1.0f - cb) / (cs + cs));
    float low = cb >= 1.0f ? 1.0f : burn;
    float t = (cs - 0.5f) * 2.0f;
    float dodge = min_num(1.0f, cb / (1.0f - t));
    float high = cb <= 0.0f ? 0.0f : dodge;
    return cs <= 0.0f ? 0.0f : (cs >= 1.0f ? 1.0f : (cs <= 0.5f ? low : high));
  } else if constexpr (M == LinearLight) {
    float v = (cb + (cs + cs)) - 1.0f;
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
  } else if constexpr (M == PinLight) {
    float low = min_num(cb, cs + cs);
    float high = max_num(cb, (cs + cs) - 1.0f);
    return cs <= 0.5f ? low : high;
  } else if constexpr (M == HardMix) {
    return hard_mix(cb, cs);
  } else if constexpr (M == Difference) {
    return std::fabs(cb - cs);
  } else if constexpr (M == Exclusion) {
    return (cb + cs) - (cb + cb) * cs;
  } else if constexpr (M == Subtract) {
    return max_num(0.0f, cb - cs);
  } else if constexpr (M == Divide) {
    float quotient = min_num(cb / cs, u);
    float blocked = cb > 0.0f ? 1.0f : 0.0f;
    return cs <= 0.0f ? blocked : quotient;
  } else if constexpr (M == Reflect) {
    float reflected = min_num(1.0f, (cb * cb) / (1.0f - cs));
    return cs >= 1.0f ? 1.0f : reflected;
  } else if constexpr (M == Glow) {
    float glowed = min_num(1.0f, (cs * cs) / (1.0f - cb));
    return cb >= 1.0f ? 1.0f : glowed;
  } else if constexpr (M == Negation) {
    return 1.0f - std::fabs((1.0f - cb) - cs);
  } else if constexpr (M == Xor) {
    return static_cast<float>(to_byte_rounded(cb) ^ to_byte_rounded(cs)) / 255.0f;
  } else if constexpr (M == PaintNetColorBurn) {
    float burn = max_num(0.0f, 1.0f - (1.0f - cb) / cs);
    return cs <= 0.0f ? 0.0f : burn;
  } else if constexpr (M == PaintNetColorDodge) {
    float dodge = min_num(1.0f, cb / (1.0f - cs));
    return cs >= 1.0f ? 1.0f : dodge;
  } else {
    (void)cb;
    (void)u;
    return cs;
  }
}

// SetLum followed by ClipColor with the upper bound u; the channel extremes are taken once, before
// the lower clip.
inline Rgb set_lum_within(Rgb c, float l, float u) {
  float d = l - lum(c);
  Rgb out = {c[0] + d, c[1] + d, c[2] + d};
  float big_l = lum(out);
  float n = min_num(min_num(out[0], out[1]), out[2]);
  float x = max_num(max_num(out[0], out[1]), out[2]);
  bool grey_low = big_l <= 0.0f;
  bool grey_high = big_l >= u;
  for (float& ch : out) {
    float lifted = big_l + (big_l * (ch - big_l)) / (big_l - n);
    lifted = grey_low ? big_l : lifted;
    float low = n < 0.0f ? lifted : ch;
    float lowered = big_l + ((u - big_l) * (low - big_l)) / (x - big_l);
    lowered = grey_high ? big_l : lowered;
    ch = x > u ? lowered : low;
  }
  return out;
}

// Orders the channels ascending with a stable sort on "less than" only (equal channels keep the
// order R, G, B), then spreads them over 0..s.
inline Rgb set_sat(Rgb c, float s) {
  // Insertion sort of three is the exchange network (0, 1), (1, 2), (0, 1) with strict tests: the
  // last exchange can only fire after the second did. Written as selects so it vectorises.
  float v[3] = {c[0], c[1], c[2]};
  float at[3] = {0.0f, 1.0f, 2.0f};
  auto exchange = [&](int i, int j) {
    bool swap = v[j] < v[i];
    float vi = v[i];
    float ai = at[i];
    v[i] = swap ? v[j] : vi;
    v[j] = swap ? vi : v[j];
    at[i] = swap ? at[j] : ai;
    at[j] = swap ? ai : at[j];
  };
  exchange(0, 1);
  exchange(1, 2);
  exchange(0, 1);
  bool spread = v[2] > v[0];
  float middle = (s * (v[1] - v[0])) / (v[2] - v[0]);
  float mid_out = spread ? middle : 0.0f;
  float hi_out = spread ? s : 0.0f;
  Rgb out;
  for (int k = 0; k < 3; ++k) {
    auto channel = static_cast<float>(k);
    out[k] = at[0] == channel ? 0.0f : (at[2] == channel ? hi_out : mid_out);
  }
  return out;
}

// The whole-colour result of a mode. Separable modes run `channel` on R, G and B with the upper
// bound `separable_u`; the non-separable ones clip at `u`.
template <BlendMode M>
inline Rgb blend_rgb(Rgb cb, Rgb cs, float u, float separable_u) {
  using enum BlendMode;
  if constexpr (M == DarkerColor) {
    return lum(cb) > lum(cs) ? cs : cb;
  } else if constexpr (M == LighterColor) {
    return lum(cs) > lum(cb) ? cs : cb;
  } else if constexpr (M == Hue) {
    return set_lum_within(set_sat(cs, sat(cb)), lum(cb), u);
  } else if constexpr (M == Saturation) {
    return set_lum_within(set_sat(cb, sat(cs)), lum(cb), u);
  } else if constexpr (M == Color) {
    return set_lum_within(cs, lum(cb), u);
  } else if constexpr (M == Luminosity) {
    return set_lum_within(cb, lum(cs), u);
  } else {
    return {channel<M>(cb[0], cs[0], separable_u), channel<M>(cb[1], cs[1], separable_u),
            channel<M>(cb[2], cs[2], separable_u)};
  }
}

// Ordinary blending: every separable channel bounded by 1, whole-colour modes clipped at u.
template <BlendMode M>
inline Rgb blend_rgb_within(Rgb cb, Rgb cs, float u) {
  return blend_rgb<M>(cb, cs, u, 1.0f);
}

// High-dynamic-range blending: the upper bound lifted everywhere it applies.
template <BlendMode M>
inline Rgb blend_rgb_hdr(Rgb cb, Rgb cs) {
  return blend_rgb<M>(cb, cs, HDR_UPPER, HDR_UPPER);
}

// Source over backdrop with blending, straight alpha in and out.
template <BlendMode M>
inline Rgba composite(Rgba b, Rgba s, float opacity) {
  // Every value is computed and the outcome selected, so that row loops vectorise.
  float as = opacity * s[3];
  float ab = b[3];
  Rgb blended = blend_rgb_within<M>({b[0], b[1], b[2]}, {s[0], s[1], s[2]}, 1.0f);
  float wb = ab * (1.0f - as);
  float ao = as + wb;
  float ws = (1.0f - ab) * as;
  float wx = ab * as;
  bool nothing = as <= 0.0f;  // the backdrop comes back unchanged
  bool clear = ao <= 0.0f;    // transparent black
  Rgba out;
  for (int i = 0; i < 3; ++i) {
    float mixed = ((b[i] * wb + s[i] * ws) + blended[i] * wx) / ao;
    mixed = clear ? 0.0f : mixed;
    out[i] = nothing ? b[i] : mixed;
  }
  float alpha = clear ? 0.0f : ao;
  out[3] = nothing ? ab : alpha;
  return out;
}

// The blended source over the backdrop, the backdrop's alpha kept.
template <BlendMode M>
inline Rgba composite_atop(Rgba b, Rgba s, float opacity) {
  float as = opacity * s[3];
  Rgb blended = blend_rgb_within<M>({b[0], b[1], b[2]}, {s[0], s[1], s[2]}, 1.0f);
  bool nothing = as <= 0.0f;
  Rgba out;
  for (int i = 0; i < 3; ++i) {
    float mixed = b[i] * (1.0f - as) + blended[i] * as;
    out[i] = nothing ? b[i] : mixed;
  }
  out[3] = b[3];
  return out;
}

}  // namespace kernel
}  // namespace ostrel::color::blend
