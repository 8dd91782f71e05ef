// The over operator of the common separable modes on one pixel's four lanes at once (internal to
// the compositor). Every lane performs exactly the f32 operations of the scalar formulas in the
// same order, and selects are bit masks, so results equal the scalar kernels bit for bit; a pixel
// costs one division instead of three and no data-dependent branch.
#pragma once

#include <array>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "color/blend_kernels.hpp"
#include "color/blend_mode.hpp"

namespace ostrel::compose::psblend::simd {

using color::blend::BlendMode;
using Rgba = std::array<float, 4>;

#if defined(__SSE2__)

template <BlendMode M>
constexpr bool supported() {
  using enum BlendMode;
  return M == Normal || M == Multiply || M == Screen || M == Overlay || M == Darken ||
         M == Lighten || M == LinearBurn || M == LinearDodge || M == Difference || M == Exclusion ||
         M == Subtract || M == HardLight;
}

inline __m128 select(__m128 mask, __m128 a, __m128 b) {
  return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

// IEEE minNum and maxNum as the scalar kernels compute them: a NaN first operand gives the second.
inline __m128 min_num(__m128 a, __m128 b) {
  __m128 m = select(_mm_cmplt_ps(b, a), b, a);
  return select(_mm_cmpneq_ps(a, a), b, m);
}
inline __m128 max_num(__m128 a, __m128 b) {
  __m128 m = select(_mm_cmpgt_ps(b, a), b, a);
  return select(_mm_cmpneq_ps(a, a), b, m);
}

template <BlendMode M>
inline __m128 blend(__m128 cb, __m128 cs, __m128 u) {
  using enum BlendMode;
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 zero = _mm_setzero_ps();
  if constexpr (M == Multiply) {
    return _mm_mul_ps(cb, cs);
  } else if constexpr (M == Screen) {
    return _mm_sub_ps(_mm_add_ps(cb, cs), _mm_mul_ps(cb, cs));
  } else if constexpr (M == Overlay) {
    __m128 low = _mm_mul_ps(cb, _mm_add_ps(cs, cs));
    __m128 t = _mm_sub_ps(_mm_add_ps(cb, cb), one);
    __m128 high = _mm_sub_ps(_mm_add_ps(cs, t), _mm_mul_ps(cs, t));
    return select(_mm_cmple_ps(cb, _mm_set1_ps(0.5f)), low, high);
  } else if constexpr (M == HardLight) {
    __m128 low = _mm_mul_ps(_mm_add_ps(cb, cb), cs);
    __m128 t = _mm_sub_ps(_mm_add_ps(cs, cs), one);
    __m128 high = _mm_sub_ps(_mm_add_ps(cb, t), _mm_mul_ps(cb, t));
    return select(_mm_cmple_ps(cs, _mm_set1_ps(0.5f)), low, high);
  } else if constexpr (M == Darken) {
    return min_num(cb, cs);
  } else if constexpr (M == Lighten) {
    return max_num(cb, cs);
  } else if constexpr (M == LinearBurn) {
    return max_num(zero, _mm_sub_ps(_mm_add_ps(cb, cs), one));
  } else if constexpr (M == LinearDodge) {
    return min_num(_mm_add_ps(cb, cs), u);
  } else if constexpr (M == Difference) {
    return _mm_andnot_ps(_mm_set1_ps(-0.0f), _mm_sub_ps(cb, cs));
  } else if constexpr (M == Exclusion) {
    return _mm_sub_ps(_mm_add_ps(cb, cs), _mm_mul_ps(_mm_add_ps(cb, cb), cs));
  } else if constexpr (M == Subtract) {
    return max_num(zero, _mm_sub_ps(cb, cs));
  } else {
    (void)cb;
    (void)u;
    return cs;
  }
}

// kernels::over<M, Hdr> on one pixel; `as` is opacity x source alpha.
template <BlendMode M, bool Hdr>
inline Rgba over(const Rgba& b, const Rgba& s, float as) {
  const float ab = b[3];
  const float wb = ab * (1.0f - as);
  const float ao = as + wb;
  const __m128 vb = _mm_loadu_ps(b.data());
  const __m128 vs = _mm_loadu_ps(s.data());
  const __m128 vas = _mm_set1_ps(as);
  __m128 mixed;
  if constexpr (M == BlendMode::Normal) {
    mixed = _mm_div_ps(_mm_add_ps(_mm_mul_ps(vb, _mm_set1_ps(wb)), _mm_mul_ps(vs, vas)),
                       _mm_set1_ps(ao));
  } else {
    const __m128 u = _mm_set1_ps(Hdr ? color::blend::HDR_UPPER : 1.0f);
    const __m128 blended = blend<M>(vb, vs, u);
    const __m128 sw = _mm_set1_ps(1.0f - ab);
    const __m128 t1 = _mm_mul_ps(vb, _mm_set1_ps(wb));
    const __m128 t2 = _mm_mul_ps(_mm_mul_ps(vs, vas), sw);
    const __m128 t3 = _mm_mul_ps(_mm_mul_ps(blended, vas), _mm_set1_ps(ab));
    mixed = _mm_div_ps(_mm_add_ps(_mm_add_ps(t1, t2), t3), _mm_set1_ps(ao));
  }
  Rgba out;
  _mm_storeu_ps(out.data(), mixed);
  const bool nothing = !(as > 0.0f);
  const bool clear = !(ao > 0.0f);
  for (int i = 0; i < 3; ++i) {
    float m = clear ? 0.0f : out[i];
    out[i] = nothing ? b[i] : m;
  }
  const float alpha = clear ? 0.0f : ao;
  out[3] = nothing ? ab : alpha;
  return out;
}

#else

template <BlendMode M>
constexpr bool supported() {
  return false;
}

#endif

}  // namespace ostrel::compose::psblend::simd
