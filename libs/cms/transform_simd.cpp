// Vector kernels of the pixel runners (SSE2, four lanes). Every lane performs the scalar route's
// operations in the same order with IEEE single precision and no fused multiply-add, so vector
// and scalar results are identical.
#include "cms/transform_simd.hpp"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

namespace ostrel::cms::transform::simd {
namespace {

// The output step of four lanes of one channel: clamp, fourth root times 4095, cell, lerp.
// A NaN lane stays NaN (the operand order of min and max keeps it); its cell is then in range
// and its result NaN, as in the scalar route.
inline __m128 finish4(const OutputCurve& t, __m128 x) {
  const __m128 zero = _mm_setzero_ps();
  const __m128 one = _mm_set1_ps(1.0f);
  x = _mm_min_ps(one, _mm_max_ps(zero, x));
  __m128 sv = _mm_mul_ps(_mm_sqrt_ps(_mm_sqrt_ps(x)), _mm_set1_ps(4095.0f));
  __m128i j = _mm_cvttps_epi32(_mm_min_ps(sv, _mm_set1_ps(4094.0f)));
  __m128 frac = _mm_sub_ps(sv, _mm_cvtepi32_ps(j));
  alignas(16) std::int32_t idx[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(idx), j);
  __m128 lo = _mm_setr_ps(t[idx[0]], t[idx[1]], t[idx[2]], t[idx[3]]);
  __m128 hi = _mm_setr_ps(t[idx[0] + 1], t[idx[1] + 1], t[idx[2] + 1], t[idx[3] + 1]);
  return _mm_add_ps(lo, _mm_mul_ps(frac, _mm_sub_ps(hi, lo)));
}

// Clamp to 0..1 (NaN to 0), scale, add a half and truncate: the 8-bit encoding.
inline __m128i quantize8(__m128 x) {
  x = _mm_min_ps(_mm_max_ps(x, _mm_setzero_ps()), _mm_set1_ps(1.0f));
  return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(x, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
}

inline void copy_extra(const std::uint8_t* s, std::size_t inputs, std::uint8_t* d,
                       std::size_t outputs, std::size_t extra) {
  for (std::size_t k = 0; k < extra; ++k) {
    d[outputs + k] = s[inputs + k];
  }
}

template <bool CURVES>
std::size_t shaper_u8_lanes(const Transform& t, const std::uint8_t* src, std::size_t ss,
                            std::uint8_t* dst, std::size_t ds, std::size_t n, std::size_t extra) {
  const auto& m = *std::get<core::Shaper>(t.core).matrix;
  const __m128 offset = _mm_setr_ps(m.offset[0], m.offset[1], m.offset[2], 0.0f);
  const float* p = t.u8_columns.front().data();
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128 v[4];
    for (std::size_t k = 0; k < 4; ++k) {
      const std::uint8_t* sp = src + (i + k) * ss;
      __m128 r = _mm_loadu_ps(p + 4 * sp[0]);
      __m128 g = _mm_loadu_ps(p + 4 * (256 + sp[1]));
      __m128 b = _mm_loadu_ps(p + 4 * (512 + sp[2]));
      v[k] = _mm_add_ps(_mm_add_ps(_mm_add_ps(offset, r), g), b);
    }
    _MM_TRANSPOSE4_PS(v[0], v[1], v[2], v[3]);
    alignas(16) std::int32_t q[3][4];
    for (std::size_t c = 0; c < 3; ++c) {
      __m128 out = CURVES ? finish4((*t.output_curves)[c], v[c]) : v[c];
      _mm_store_si128(reinterpret_cast<__m128i*>(q[c]), quantize8(out));
    }
    for (std::size_t k = 0; k < 4; ++k) {
      std::uint8_t* dp = dst + (i + k) * ds;
      dp[0] = static_cast<std::uint8_t>(q[0][k]);
      dp[1] = static_cast<std::uint8_t>(q[1][k]);
      dp[2] = static_cast<std::uint8_t>(q[2][k]);
      copy_extra(src + (i + k) * ss, 3, dp, 3, extra);
    }
  }
  return i;
}

// Through the byte encodings of the outputs: per pixel three vector additions, a clamp and three
// table lookups, no curve evaluation.
std::size_t shaper_u8_steps(const Transform& t, const std::uint8_t* src, std::size_t ss,
                            std::uint8_t* dst, std::size_t ds, std::size_t n, std::size_t extra) {
  const auto& m = *std::get<core::Shaper>(t.core).matrix;
  const __m128 offset = _mm_setr_ps(m.offset[0], m.offset[1], m.offset[2], 0.0f);
  const __m128 zero = _mm_setzero_ps();
  const __m128 one = _mm_set1_ps(1.0f);
  const float* p = t.u8_columns.front().data();
  const std::uint8_t* low[3] = {t.u8_output[0].low.data(), t.u8_output[1].low.data(),
                                t.u8_output[2].low.data()};
  const float* thr[3] = {t.u8_output[0].threshold.data(), t.u8_output[1].threshold.data(),
                         t.u8_output[2].threshold.data()};
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* sp = src + i * ss;
    std::uint8_t* dp = dst + i * ds;
    __m128 v = _mm_add_ps(offset, _mm_loadu_ps(p + 4 * sp[0]));
    v = _mm_add_ps(v, _mm_loadu_ps(p + 4 * (256 + sp[1])));
    v = _mm_add_ps(v, _mm_loadu_ps(p + 4 * (512 + sp[2])));
    v = _mm_min_ps(_mm_max_ps(v, zero), one);
    alignas(16) float x[4];
    alignas(16) std::int32_t b[4];
    _mm_store_ps(x, v);
    _mm_store_si128(reinterpret_cast<__m128i*>(b),
                    _mm_srli_epi32(_mm_castps_si128(v), U8Output::SHIFT));
    for (std::size_t c = 0; c < 3; ++c) {
      std::uint8_t lo = low[c][b[c]];
      dp[c] = static_cast<std::uint8_t>(lo + (x[c] >= thr[c][lo + 1] ? 1 : 0));
    }
    copy_extra(sp, 3, dp, 3, extra);
  }
  return n;
}

// Axis orders of the six tetrahedra, by (fx >= fy) * 4 + (fy >= fz) * 2 + (fx >= fz); the two
// combinations no finite fractions can produce take the neighbouring case.
constexpr std::uint8_t ORDERS[8][3] = {
    {2, 1, 0}, {1, 0, 2}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {0, 2, 1}, {0, 1, 2}, {0, 1, 2},
};

// One tetrahedral interpolation of four outputs at once; fractions are finite.
inline __m128 tetra4(const float* data, std::size_t base, const std::size_t* steps,
                     const float* f) {
  unsigned idx = (f[0] >= f[1] ? 4u : 0u) | (f[1] >= f[2] ? 2u : 0u) | (f[0] >= f[2] ? 1u : 0u);
  const std::uint8_t* o = ORDERS[idx];
  std::size_t c1 = base + steps[o[0]];
  std::size_t c2 = c1 + steps[o[1]];
  std::size_t c3 = c2 + steps[o[2]];
  __m128 d0 = _mm_loadu_ps(data + base);
  __m128 d1 = _mm_loadu_ps(data + c1);
  __m128 d2 = _mm_loadu_ps(data + c2);
  __m128 d3 = _mm_loadu_ps(data + c3);
  __m128 out = _mm_add_ps(d0, _mm_mul_ps(_mm_set1_ps(f[o[0]]), _mm_sub_ps(d1, d0)));
  out = _mm_add_ps(out, _mm_mul_ps(_mm_set1_ps(f[o[1]]), _mm_sub_ps(d2, d1)));
  return _mm_add_ps(out, _mm_mul_ps(_mm_set1_ps(f[o[2]]), _mm_sub_ps(d3, d2)));
}

inline void store4(std::uint8_t* dp, __m128i q) {
  __m128i packed = _mm_packus_epi16(_mm_packs_epi32(q, q), q);
  std::uint32_t word = static_cast<std::uint32_t>(_mm_cvtsi128_si32(packed));
  std::memcpy(dp, &word, 4);
}

}  // namespace

std::size_t shaper_u8(const Transform& t, const std::uint8_t* src, std::size_t src_stride,
                      std::uint8_t* dst, std::size_t dst_stride, std::size_t n, std::size_t extra) {
  if (t.u8_columns.size() != 3 * 256) {
    return 0;
  }
  if (t.u8_output.size() == 3) {
    return shaper_u8_steps(t, src, src_stride, dst, dst_stride, n, extra);
  }
  if (t.output_curves) {
    return shaper_u8_lanes<true>(t, src, src_stride, dst, dst_stride, n, extra);
  }
  return shaper_u8_lanes<false>(t, src, src_stride, dst, dst_stride, n, extra);
}

std::size_t clut_u8_four_outputs(const Transform& t, const std::uint8_t* src,
                                 std::size_t src_stride, std::uint8_t* dst, std::size_t dst_stride,
                                 std::size_t n, std::size_t extra) {
  const auto* c = std::get_if<core::Clut>(&t.core);
  if (!c || c->table.lab_input || t.output_curves || c->table.outputs != 4 || t.outputs != 4 ||
      (c->table.inputs != 3 && c->table.inputs != 4)) {
    return 0;
  }
  const clut::Clut& table = c->table;
  const float* data = table.samples.data();
  if (table.inputs == 3) {
    const std::size_t steps[3] = {table.strides[0], table.strides[1], table.strides[2]};
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint8_t* sp = src + i * src_stride;
      std::uint8_t* dp = dst + i * dst_stride;
      U8Cell a = t.u8_index[0][sp[0]];
      U8Cell b = t.u8_index[1][sp[1]];
      U8Cell z = t.u8_index[2][sp[2]];
      const float f[3] = {a.fraction, b.fraction, z.fraction};
      std::uint32_t base = a.offset + b.offset + z.offset;
      store4(dp, quantize8(tetra4(data, base, steps, f)));
      copy_extra(sp, 3, dp, 4, extra);
    }
    return n;
  }
  const std::size_t s0 = table.strides[0];
  const std::size_t steps[3] = {table.strides[1], table.strides[2], table.strides[3]};
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* sp = src + i * src_stride;
    std::uint8_t* dp = dst + i * dst_stride;
    U8Cell w = t.u8_index[0][sp[0]];
    U8Cell a = t.u8_index[1][sp[1]];
    U8Cell b = t.u8_index[2][sp[2]];
    U8Cell z = t.u8_index[3][sp[3]];
    const float f[3] = {a.fraction, b.fraction, z.fraction};
    std::uint32_t base = w.offset + a.offset + b.offset + z.offset;
    __m128 lo = tetra4(data, base, steps, f);
    if (w.fraction > 0.0f) {
      __m128 hi = tetra4(data, base + s0, steps, f);
      lo = _mm_add_ps(lo, _mm_mul_ps(_mm_set1_ps(w.fraction), _mm_sub_ps(hi, lo)));
    }
    store4(dp, quantize8(lo));
    copy_extra(sp, 4, dp, 4, extra);
  }
  return n;
}

std::size_t shaper_f32(const Transform& t, const float* src, std::size_t ss, float* dst,
                       std::size_t ds, std::size_t n, std::size_t extra) {
  const auto* s = std::get_if<core::Shaper>(&t.core);
  if (!s || t.inputs != 3 || t.outputs != 3 || s->input_tables.size() != 3 || !s->matrix ||
      s->matrix->rows != 3 || s->matrix->cols != 3 || !t.output_curves) {
    return 0;
  }
  const ShaperMatrix& m = *s->matrix;
  const __m128 zero = _mm_setzero_ps();
  const __m128 last = _mm_set1_ps(4095.0f);
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128 lin[3];
    for (std::size_t c = 0; c < 3; ++c) {
      __m128 x = _mm_setr_ps(src[i * ss + c], src[(i + 1) * ss + c], src[(i + 2) * ss + c],
                             src[(i + 3) * ss + c]);
      // v = x * 4096; the cell is floor(v) within 0..4095 (NaN as 0), the fraction v - cell.
      __m128 v = _mm_mul_ps(x, _mm_set1_ps(4096.0f));
      __m128i cell = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(v, zero), last));
      __m128 frac = _mm_sub_ps(v, _mm_cvtepi32_ps(cell));
      alignas(16) std::int32_t idx[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(idx), cell);
      const float* table = s->input_tables[c].data();
      __m128 lo = _mm_setr_ps(table[idx[0]], table[idx[1]], table[idx[2]], table[idx[3]]);
      __m128 hi =
          _mm_setr_ps(table[idx[0] + 1], table[idx[1] + 1], table[idx[2] + 1], table[idx[3] + 1]);
      lin[c] = _mm_add_ps(lo, _mm_mul_ps(frac, _mm_sub_ps(hi, lo)));
    }
    for (std::size_t r = 0; r < 3; ++r) {
      __m128 acc = _mm_set1_ps(m.offset[r]);
      for (std::size_t c = 0; c < 3; ++c) {
        acc = _mm_add_ps(acc, _mm_mul_ps(_mm_set1_ps(m.matrix[3 * r + c]), lin[c]));
      }
      alignas(16) float out[4];
      _mm_store_ps(out, finish4((*t.output_curves)[r], acc));
      for (std::size_t k = 0; k < 4; ++k) {
        dst[(i + k) * ds + r] = out[k];
      }
    }
    for (std::size_t k = 0; k < 4; ++k) {
      for (std::size_t e = 0; e < extra; ++e) {
        dst[(i + k) * ds + 3 + e] = src[(i + k) * ss + 3 + e];
      }
    }
  }
  return i;
}

}  // namespace ostrel::cms::transform::simd
