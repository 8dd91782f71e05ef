// AVX2 row kernels of the tone tables and the tetrahedral 3-D lookup.
//
// The scalar code clamps with selections written so that a NaN picks a definite side; the
// selections here are the same comparisons (ordered, so a NaN compares false), and every
// arithmetic step is the scalar step on eight lanes. The tails that do not fill a vector go
// through the scalar code itself.
#include "compose/adjust/rows_avx2.hpp"

#include <immintrin.h>

#include <algorithm>

#include "compose/adjust/color.hpp"
#include "compose/adjust/tone.hpp"

namespace ostrel::compose::adjust::rows {
namespace {

#define OSTREL_AVX2 __attribute__((target("avx2")))

// The loops stream through far more pixels than the caches hold while their table lookups keep
// the load units busy: the pixels a few kilobytes ahead are asked for early.
constexpr std::size_t AHEAD = 64;

OSTREL_AVX2 inline void fetch_ahead(const float* data, std::size_t i, std::size_t count) {
  std::size_t at = std::min(i + AHEAD, count - 1);
  _mm_prefetch(reinterpret_cast<const char*>(data + at * 4), _MM_HINT_T0);
}

// v > 0 ? (v < 1 ? v : 1) : 0, a NaN giving 0.
OSTREL_AVX2 inline __m256 index_clamp(__m256 v) {
  __m256 inner = _mm256_min_ps(v, _mm256_set1_ps(1.0f));
  return _mm256_and_ps(_mm256_cmp_ps(v, _mm256_setzero_ps(), _CMP_GT_OQ), inner);
}

// All four lanes of each pixel set where its alpha is not above 0 (the pixel stays).
OSTREL_AVX2 inline __m256 stays_pair(__m256 v) {
  __m256 low = _mm256_cmp_ps(v, _mm256_setzero_ps(), _CMP_LE_OQ);
  return _mm256_permute_ps(low, 0xFF);
}

// Two pixels (eight lanes) through their tables.
OSTREL_AVX2 inline __m256 tone_pair(__m256 v, const float* tables, __m256i offsets, __m256 keep,
                                    __m256 last, __m256i top) {
  const __m256 one = _mm256_set1_ps(1.0f);
  __m256 x = _mm256_mul_ps(index_clamp(v), last);
  __m256i i = _mm256_cvttps_epi32(x);
  __m256i j = _mm256_min_epi32(_mm256_add_epi32(i, _mm256_set1_epi32(1)), top);
  __m256 f = _mm256_sub_ps(x, _mm256_cvtepi32_ps(i));
  __m256 a = _mm256_i32gather_ps(tables, _mm256_add_epi32(i, offsets), 4);
  __m256 b = _mm256_i32gather_ps(tables, _mm256_add_epi32(j, offsets), 4);
  __m256 r = _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(one, f), a), _mm256_mul_ps(f, b));
  // A NaN comes back as itself; alpha, skipped channels and pixels that stay keep their value.
  __m256 nan = _mm256_cmp_ps(v, v, _CMP_UNORD_Q);
  __m256 hold = _mm256_or_ps(_mm256_or_ps(nan, keep), stays_pair(v));
  return _mm256_blendv_ps(r, v, hold);
}

OSTREL_AVX2 void tone_impl(std::span<Rgba> px, const float* tables, std::uint32_t n,
                           std::array<bool, 3> skip) {
  auto s = static_cast<std::int32_t>(n);
  const __m256i offsets = _mm256_setr_epi32(0, s, 2 * s, 0, 0, s, 2 * s, 0);
  auto mask = [](bool b) { return b ? -1 : 0; };
  const __m256 keep =
      _mm256_castsi256_ps(_mm256_setr_epi32(mask(skip[0]), mask(skip[1]), mask(skip[2]), -1,
                                            mask(skip[0]), mask(skip[1]), mask(skip[2]), -1));
  const __m256 last = _mm256_set1_ps(static_cast<float>(n - 1));
  const __m256i top = _mm256_set1_epi32(s - 1);
  if (px.empty()) {
    return;
  }
  float* data = px.data()->data();
  std::size_t count = px.size();
  std::size_t i = 0;
  std::span<const float> t[3] = {{tables, n}, {tables + n, n}, {tables + 2 * std::size_t{n}, n}};
  auto scalar = [&](Rgba& p) {
    if (adjusts(p)) {
      for (std::size_t k = 0; k < 3; ++k) {
        if (!skip[k]) {
          p[k] = tone::lut(t[k], p[k]);
        }
      }
    }
  };
  for (; i + 4 <= count; i += 4) {
    float* p = data + i * 4;
    fetch_ahead(data, i, count);
    __m256 r0 = tone_pair(_mm256_loadu_ps(p), tables, offsets, keep, last, top);
    __m256 r1 = tone_pair(_mm256_loadu_ps(p + 8), tables, offsets, keep, last, top);
    // NaN results (NaN inputs and NaN or infinite table entries) take the scalar path, whose
    // operand order decides which NaN comes out.
    __m256 nan =
        _mm256_or_ps(_mm256_cmp_ps(r0, r0, _CMP_UNORD_Q), _mm256_cmp_ps(r1, r1, _CMP_UNORD_Q));
    if (_mm256_movemask_ps(nan) != 0) {
      for (std::size_t k = i; k < i + 4; ++k) {
        scalar(px[k]);
      }
      continue;
    }
    _mm256_storeu_ps(p, r0);
    _mm256_storeu_ps(p + 8, r1);
  }
  for (; i < count; ++i) {
    scalar(px[i]);
  }
}

// Eight pixels from four vectors of two into red, green, blue and alpha vectors (lanes in the
// order 0 2 4 6 1 3 5 7) and back.
OSTREL_AVX2 inline void to_planes(const float* p, __m256 (&c)[4]) {
  __m256 p0 = _mm256_loadu_ps(p);
  __m256 p1 = _mm256_loadu_ps(p + 8);
  __m256 p2 = _mm256_loadu_ps(p + 16);
  __m256 p3 = _mm256_loadu_ps(p + 24);
  __m256 t0 = _mm256_unpacklo_ps(p0, p1);
  __m256 t1 = _mm256_unpackhi_ps(p0, p1);
  __m256 t2 = _mm256_unpacklo_ps(p2, p3);
  __m256 t3 = _mm256_unpackhi_ps(p2, p3);
  c[0] = _mm256_shuffle_ps(t0, t2, 0x44);
  c[1] = _mm256_shuffle_ps(t0, t2, 0xEE);
  c[2] = _mm256_shuffle_ps(t1, t3, 0x44);
  c[3] = _mm256_shuffle_ps(t1, t3, 0xEE);
}

OSTREL_AVX2 inline void from_planes(const __m256 (&c)[4], float* p) {
  __m256 t0 = _mm256_unpacklo_ps(c[0], c[1]);
  __m256 t1 = _mm256_unpacklo_ps(c[2], c[3]);
  __m256 t2 = _mm256_unpackhi_ps(c[0], c[1]);
  __m256 t3 = _mm256_unpackhi_ps(c[2], c[3]);
  _mm256_storeu_ps(p, _mm256_shuffle_ps(t0, t1, 0x44));
  _mm256_storeu_ps(p + 8, _mm256_shuffle_ps(t0, t1, 0xEE));
  _mm256_storeu_ps(p + 16, _mm256_shuffle_ps(t2, t3, 0x44));
  _mm256_storeu_ps(p + 24, _mm256_shuffle_ps(t2, t3, 0xEE));
}

OSTREL_AVX2 inline __m256 pick(__m256 mask, __m256 yes, __m256 no) {
  return _mm256_blendv_ps(no, yes, mask);
}
OSTREL_AVX2 inline __m256i pick(__m256 mask, __m256i yes, __m256i no) {
  return _mm256_castps_si256(
      _mm256_blendv_ps(_mm256_castsi256_ps(no), _mm256_castsi256_ps(yes), mask));
}

// The fractions in falling order and the steps along the largest and the middle one.
struct Tetrahedron {
  __m256 hi;
  __m256 mid;
  __m256 lo;
  __m256i hi_step;
  __m256i mid_step;

  OSTREL_AVX2 void take(__m256 mask, const Tetrahedron& other) {
    hi = pick(mask, other.hi, hi);
    mid = pick(mask, other.mid, mid);
    lo = pick(mask, other.lo, lo);
    hi_step = pick(mask, other.hi_step, hi_step);
    mid_step = pick(mask, other.mid_step, mid_step);
  }
};

OSTREL_AVX2 void lut3d_impl(std::span<Rgba> px, const float* samples, std::uint32_t size) {
  const auto n = static_cast<std::int32_t>(size);
  const std::int32_t sg = n * 3;
  const std::int32_t sb = sg * n;
  const __m256 last = _mm256_set1_ps(static_cast<float>(size - 1));
  const __m256i below_top = _mm256_set1_epi32(n - 2);
  const __m256 one = _mm256_set1_ps(1.0f);
  const __m256i step[3] = {_mm256_set1_epi32(3), _mm256_set1_epi32(sg), _mm256_set1_epi32(sb)};
  const __m256i far = _mm256_set1_epi32(3 + sg + sb);
  std::span<const float> whole{samples, std::size_t{size} * size * size * 3};
  auto scalar = [&](Rgba& q) {
    if (adjusts(q)) {
      Rgb out = color::lut3d_sample(whole, size, {q[0], q[1], q[2]}, true);
      q[0] = out[0];
      q[1] = out[1];
      q[2] = out[2];
    }
  };
  if (px.empty()) {
    return;
  }
  float* data = px.data()->data();
  std::size_t count = px.size();
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    float* p = data + i * 4;
    fetch_ahead(data, i, count);
    fetch_ahead(data, i + 4, count);
    __m256 c[4];
    to_planes(p, c);
    __m256 frac[3];
    __m256i origin = _mm256_setzero_si256();
    for (int k = 0; k < 3; ++k) {
      __m256 x = _mm256_mul_ps(index_clamp(c[k]), last);
      __m256i base = _mm256_min_epi32(_mm256_cvttps_epi32(x), below_top);
      frac[k] = _mm256_sub_ps(x, _mm256_cvtepi32_ps(base));
      origin = _mm256_add_epi32(origin, _mm256_mullo_epi32(base, step[k]));
    }
    __m256 fr = frac[0];
    __m256 fg = frac[1];
    __m256 fb = frac[2];
    // The six tetrahedra as the scalar tests pick them, the first that holds winning: each is
    // the order of the three fractions (largest, middle, smallest) and the corners after the
    // origin are one step along the largest, then one more along the middle.
    __m256 r_gt_g = _mm256_cmp_ps(fr, fg, _CMP_GT_OQ);
    __m256 g_gt_b = _mm256_cmp_ps(fg, fb, _CMP_GT_OQ);
    __m256 b_ge_g = _mm256_cmp_ps(fb, fg, _CMP_GE_OQ);
    __m256 r_gt_b = _mm256_cmp_ps(fr, fb, _CMP_GT_OQ);
    __m256 b_ge_r = _mm256_cmp_ps(fb, fr, _CMP_GE_OQ);
    __m256 g_ge_r = _mm256_cmp_ps(fg, fr, _CMP_GE_OQ);
    __m256 b_gt_g = _mm256_cmp_ps(fb, fg, _CMP_GT_OQ);
    __m256 g_ge_b = _mm256_cmp_ps(fg, fb, _CMP_GE_OQ);
    __m256 b_gt_r = _mm256_cmp_ps(fb, fr, _CMP_GT_OQ);
    __m256 m_a = _mm256_and_ps(r_gt_g, g_gt_b);
    __m256 m_b = _mm256_and_ps(_mm256_and_ps(r_gt_g, b_ge_g), r_gt_b);
    __m256 m_c = _mm256_and_ps(r_gt_g, b_ge_r);
    __m256 m_d = _mm256_and_ps(g_ge_r, b_gt_g);
    __m256 m_e = _mm256_and_ps(_mm256_and_ps(g_ge_r, g_ge_b), b_gt_r);
    // Otherwise: green, red, blue.
    Tetrahedron t{fg, fr, fb, step[1], step[0]};
    t.take(m_e, {fg, fb, fr, step[1], step[2]});
    t.take(m_d, {fb, fg, fr, step[2], step[1]});
    t.take(m_c, {fb, fr, fg, step[2], step[0]});
    t.take(m_b, {fr, fb, fg, step[0], step[2]});
    t.take(m_a, {fr, fg, fb, step[0], step[1]});
    __m256 hi = t.hi;
    __m256 mid = t.mid;
    __m256 lo = t.lo;
    __m256i hi_step = t.hi_step;
    __m256i mid_step = t.mid_step;
    __m256 w0 = _mm256_sub_ps(one, hi);
    __m256 w1 = _mm256_sub_ps(hi, mid);
    __m256 w2 = _mm256_sub_ps(mid, lo);
    __m256 w3 = lo;
    __m256i i1 = _mm256_add_epi32(origin, hi_step);
    __m256i i2 = _mm256_add_epi32(i1, mid_step);
    __m256i i3 = _mm256_add_epi32(origin, far);
    __m256 stays = _mm256_cmp_ps(c[3], _mm256_setzero_ps(), _CMP_LE_OQ);
    __m256 nan = _mm256_setzero_ps();
    for (int ch = 0; ch < 3; ++ch) {
      const float* s = samples + ch;
      __m256 v = _mm256_mul_ps(w0, _mm256_i32gather_ps(s, origin, 4));
      v = _mm256_add_ps(v, _mm256_mul_ps(w1, _mm256_i32gather_ps(s, i1, 4)));
      v = _mm256_add_ps(v, _mm256_mul_ps(w2, _mm256_i32gather_ps(s, i2, 4)));
      v = _mm256_add_ps(v, _mm256_mul_ps(w3, _mm256_i32gather_ps(s, i3, 4)));
      nan = _mm256_or_ps(nan, _mm256_cmp_ps(v, v, _CMP_UNORD_Q));
      c[ch] = _mm256_blendv_ps(v, c[ch], stays);
    }
    // NaN results (from NaN or infinite table entries) take the scalar path, whose operand order
    // decides which NaN comes out.
    if (_mm256_movemask_ps(_mm256_andnot_ps(stays, nan)) != 0) {
      for (std::size_t k = i; k < i + 8; ++k) {
        scalar(px[k]);
      }
      continue;
    }
    from_planes(c, p);
  }
  for (; i < count; ++i) {
    scalar(px[i]);
  }
}

// Lanes whose float operations the kernels below leave to the scalar code: a remainder or wrap
// outside the quick range (the general forms, reached by NaN and infinite values) and NaN
// results, whose payload follows the scalar operand order.
struct Hsl8 {
  __m256 h;
  __m256 s;
  __m256 l;
  __m256 rare;
};

OSTREL_AVX2 inline __m256 abs8(__m256 v) {
  return _mm256_and_ps(v, _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff)));
}

// (b > a || a != a) ? b : a, and the same with b < a.
OSTREL_AVX2 inline __m256 max2(__m256 a, __m256 b) {
  __m256 m = _mm256_or_ps(_mm256_cmp_ps(b, a, _CMP_GT_OQ), _mm256_cmp_ps(a, a, _CMP_UNORD_Q));
  return _mm256_blendv_ps(a, b, m);
}
OSTREL_AVX2 inline __m256 min2(__m256 a, __m256 b) {
  __m256 m = _mm256_or_ps(_mm256_cmp_ps(b, a, _CMP_LT_OQ), _mm256_cmp_ps(a, a, _CMP_UNORD_Q));
  return _mm256_blendv_ps(a, b, m);
}

OSTREL_AVX2 inline __m256 lt(__m256 a, __m256 b) { return _mm256_cmp_ps(a, b, _CMP_LT_OQ); }
OSTREL_AVX2 inline __m256 gt(__m256 a, __m256 b) { return _mm256_cmp_ps(a, b, _CMP_GT_OQ); }
OSTREL_AVX2 inline __m256 ge(__m256 a, __m256 b) { return _mm256_cmp_ps(a, b, _CMP_GE_OQ); }
OSTREL_AVX2 inline __m256 all(float v) { return _mm256_set1_ps(v); }
// Lanes where a && b fails.
OSTREL_AVX2 inline __m256 outside(__m256 a, __m256 b) {
  return _mm256_andnot_ps(_mm256_and_ps(a, b), _mm256_castsi256_ps(_mm256_set1_epi32(-1)));
}

OSTREL_AVX2 inline Hsl8 hsl8(__m256 r, __m256 g, __m256 b) {
  __m256 mx = max2(max2(r, g), b);
  __m256 mn = min2(min2(r, g), b);
  __m256 l = _mm256_div_ps(_mm256_add_ps(mx, mn), all(2.0f));
  __m256 d = _mm256_sub_ps(mx, mn);
  __m256 grey = lt(abs8(d), all(1e-7f));
  __m256 den = pick(gt(l, all(0.5f)), _mm256_sub_ps(_mm256_sub_ps(all(2.0f), mx), mn),
                    _mm256_add_ps(mx, mn));
  __m256 s = _mm256_div_ps(d, den);
  __m256 red = _mm256_cmp_ps(mx, r, _CMP_EQ_OQ);
  __m256 green = _mm256_andnot_ps(red, _mm256_cmp_ps(mx, g, _CMP_EQ_OQ));
  __m256 num =
      pick(red, _mm256_sub_ps(g, b), pick(green, _mm256_sub_ps(b, r), _mm256_sub_ps(r, g)));
  __m256 x = _mm256_div_ps(num, d);
  __m256 rare = _mm256_andnot_ps(grey, _mm256_cmp_ps(abs8(x), all(6.0f), _CMP_NLT_UQ));
  __m256 red_sixths = pick(lt(x, _mm256_setzero_ps()), _mm256_add_ps(x, all(6.0f)), x);
  __m256 other = _mm256_add_ps(x, pick(green, all(2.0f), all(4.0f)));
  __m256 h = _mm256_div_ps(pick(red, red_sixths, other), all(6.0f));
  __m256 zero = _mm256_setzero_ps();
  return {pick(grey, zero, h), pick(grey, zero, s), l, rare};
}

// One channel of the HSL construction at hue position t.
OSTREL_AVX2 inline __m256 hue_channel(__m256 t, __m256 p, __m256 q, __m256 span, __m256& rare) {
  rare = _mm256_or_ps(rare, outside(gt(t, all(-1.0f)), lt(t, all(2.0f))));
  __m256 shifted = pick(ge(t, all(1.0f)), _mm256_sub_ps(t, all(1.0f)), t);
  t = pick(lt(t, _mm256_setzero_ps()), _mm256_add_ps(t, all(1.0f)), shifted);
  __m256 rise = _mm256_add_ps(p, _mm256_mul_ps(_mm256_mul_ps(span, all(6.0f)), t));
  __m256 fall = _mm256_add_ps(
      p, _mm256_mul_ps(_mm256_mul_ps(span, _mm256_sub_ps(all(2.0f / 3.0f), t)), all(6.0f)));
  __m256 v = pick(lt(t, all(2.0f / 3.0f)), fall, p);
  v = pick(lt(t, all(0.5f)), q, v);
  return pick(lt(t, all(1.0f / 6.0f)), rise, v);
}

OSTREL_AVX2 void hue_ranges_impl(const color::HueRangePass& pass, std::span<Rgba> px) {
  const float* table = pass.tables.data()->data();
  const auto top_index = static_cast<std::int32_t>(pass.tables.size() - 1);
  const __m256 last = all(static_cast<float>(pass.tables.size() - 1));
  const __m256i top = _mm256_set1_epi32(top_index);
  const __m256 one = all(1.0f);
  const __m256 zero = _mm256_setzero_ps();
  const bool unlit = pass.light == 0.0f;
  const bool lighten = pass.light > 0.0f;
  if (px.empty()) {
    return;
  }
  float* data = px.data()->data();
  std::size_t count = px.size();
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    float* ptr = data + i * 4;
    fetch_ahead(data, i, count);
    fetch_ahead(data, i + 4, count);
    __m256 c[4];
    to_planes(ptr, c);
    Hsl8 hsl = hsl8(c[0], c[1], c[2]);
    __m256 rare = hsl.rare;
    __m256 x = _mm256_mul_ps(index_clamp(hsl.h), last);
    __m256i lo = _mm256_cvttps_epi32(x);
    __m256i hi = _mm256_min_epi32(_mm256_add_epi32(lo, _mm256_set1_epi32(1)), top);
    __m256 f = _mm256_sub_ps(x, _mm256_cvtepi32_ps(lo));
    __m256 g = _mm256_sub_ps(one, f);
    __m256i at_lo = _mm256_mullo_epi32(lo, _mm256_set1_epi32(3));
    __m256i at_hi = _mm256_mullo_epi32(hi, _mm256_set1_epi32(3));
    __m256 delta[3];
    for (int k = 0; k < 3; ++k) {
      __m256 a = _mm256_i32gather_ps(table + k, at_lo, 4);
      __m256 b = _mm256_i32gather_ps(table + k, at_hi, 4);
      delta[k] = _mm256_add_ps(_mm256_mul_ps(g, a), _mm256_mul_ps(f, b));
    }
    __m256 sat = _mm256_min_ps(
        all(1.0f), _mm256_max_ps(all(-1.0f), _mm256_add_ps(delta[1], all(pass.master_sat))));
    __m256 lit[3] = {c[0], c[1], c[2]};
    Hsl8 hl = hsl;
    if (!unlit) {
      __m256 light = all(pass.light);
      for (int k = 0; k < 3; ++k) {
        lit[k] = lighten ? _mm256_add_ps(c[k], _mm256_mul_ps(_mm256_sub_ps(one, c[k]), light))
                         : _mm256_mul_ps(c[k], _mm256_add_ps(one, light));
      }
      hl = hsl8(lit[0], lit[1], lit[2]);
      rare = _mm256_or_ps(rare, hl.rare);
    }
    __m256 ht =
        _mm256_add_ps(_mm256_div_ps(_mm256_add_ps(delta[0], all(pass.hue)), all(360.0f)), hl.h);
    rare = _mm256_or_ps(rare, outside(ge(ht, all(-1.0f)), lt(ht, all(2.0f))));
    __m256 shifted = pick(ge(ht, one), _mm256_sub_ps(ht, one), ht);
    __m256 h2 = pick(lt(ht, zero), _mm256_add_ps(ht, one), shifted);
    __m256 raised = _mm256_div_ps(hl.s, _mm256_max_ps(all(1.0f / 512.0f), _mm256_sub_ps(one, sat)));
    __m256 lowered = _mm256_mul_ps(_mm256_add_ps(one, sat), hl.s);
    __m256 s2 = pick(gt(sat, zero), raised, lowered);
    s2 = _mm256_min_ps(one, _mm256_max_ps(zero, s2));
    __m256 l = hl.l;
    __m256 q = pick(lt(l, all(0.5f)), _mm256_mul_ps(l, _mm256_add_ps(one, s2)),
                    _mm256_sub_ps(_mm256_add_ps(l, s2), _mm256_mul_ps(l, s2)));
    __m256 p = _mm256_sub_ps(_mm256_mul_ps(all(2.0f), l), q);
    __m256 span = _mm256_sub_ps(q, p);
    __m256 grey = _mm256_cmp_ps(s2, zero, _CMP_NGT_UQ);
    __m256 out[3] = {hue_channel(_mm256_add_ps(h2, all(1.0f / 3.0f)), p, q, span, rare),
                     hue_channel(h2, p, q, span, rare),
                     hue_channel(_mm256_sub_ps(h2, all(1.0f / 3.0f)), p, q, span, rare)};
    for (auto& o : out) {
      o = pick(grey, l, o);
    }
    __m256 dl = _mm256_min_ps(one, _mm256_max_ps(all(-1.0f), delta[2]));
    __m256 target =
        pick(gt(dl, zero), max2(max2(out[0], out[1]), out[2]), min2(min2(out[0], out[1]), out[2]));
    __m256 amount = abs8(dl);
    __m256 stays = _mm256_cmp_ps(c[3], zero, _CMP_LE_OQ);
    for (int k = 0; k < 3; ++k) {
      __m256 v = _mm256_add_ps(out[k], _mm256_mul_ps(_mm256_sub_ps(target, out[k]), amount));
      rare = _mm256_or_ps(rare, _mm256_cmp_ps(v, v, _CMP_UNORD_Q));
      c[k] = _mm256_blendv_ps(v, c[k], stays);
    }
    if (_mm256_movemask_ps(_mm256_andnot_ps(stays, rare)) != 0) {
      for (std::size_t k = i; k < i + 8; ++k) {
        Rgba& q8 = px[k];
        if (adjusts(q8)) {
          Rgb o = pass.at({q8[0], q8[1], q8[2]});
          q8[0] = o[0];
          q8[1] = o[1];
          q8[2] = o[2];
        }
      }
      continue;
    }
    from_planes(c, ptr);
  }
  for (; i < count; ++i) {
    Rgba& q = px[i];
    if (adjusts(q)) {
      Rgb o = pass.at({q[0], q[1], q[2]});
      q[0] = o[0];
      q[1] = o[1];
      q[2] = o[2];
    }
  }
}

}  // namespace

bool has_avx2() {
  static const bool SUPPORTED = __builtin_cpu_supports("avx2") != 0;
  return SUPPORTED;
}

void tone_avx2(std::span<Rgba> px, const float* tables, std::uint32_t n, std::array<bool, 3> skip) {
  tone_impl(px, tables, n, skip);
}

void lut3d_tetra_avx2(std::span<Rgba> px, const float* samples, std::uint32_t size) {
  lut3d_impl(px, samples, size);
}

bool hue_ranges_avx2_fits(const color::HueRangePass& pass) {
  return !pass.colorize && pass.depth != ostrel::color::SampleType::F32 &&
         pass.tables.size() >= 2 && pass.tables.size() <= (std::size_t{1} << 24);
}

void hue_ranges_avx2(const color::HueRangePass& pass, std::span<Rgba> px) {
  hue_ranges_impl(pass, px);
}

}  // namespace ostrel::compose::adjust::rows
