// Pixel runners: 8-bit, 16-bit and float samples through one transform. The route is chosen
// once per call from the transform's fast form; the 8-bit runner has its own table routes (the
// shaper's byte tables, the lookup table's per-byte cell tables) and never evaluates curves per
// pixel. No allocation, no per-pixel dispatch.
#include <algorithm>
#include <cmath>

#include "cms/transform.hpp"
#include "cms/transform_simd.hpp"

namespace ostrel::cms::transform {
namespace {

inline std::uint8_t quantize8(float x) {
  if (!(x > 0.0f)) {
    return 0;
  }
  if (x > 1.0f) {
    x = 1.0f;
  }
  float v = x * 255.0f + 0.5f;
  auto q = static_cast<unsigned>(v);
  return static_cast<std::uint8_t>(q > 255 ? 255 : q);
}

inline std::uint16_t quantize16(float x) {
  if (!(x > 0.0f)) {
    return 0;
  }
  if (x > 1.0f) {
    x = 1.0f;
  }
  float v = x * 65535.0f + 0.5f;
  auto q = static_cast<unsigned>(v);
  return static_cast<std::uint16_t>(q > 65535 ? 65535 : q);
}

template <class T>
inline void copy_extra(const T* s, std::size_t inputs, T* d, std::size_t outputs,
                       std::size_t extra) {
  for (std::size_t k = 0; k < extra; ++k) {
    d[outputs + k] = s[inputs + k];
  }
}

// The output step specialised for a fixed channel count, same arithmetic as Transform::finish.
template <std::size_t OUT>
inline void finish_curves(const std::vector<OutputCurve>& curves, const float* s, float* out) {
  for (std::size_t c = 0; c < OUT; ++c) {
    const OutputCurve& t = curves[c];
    float x = s[c];
    if (x < 0.0f) {
      x = 0.0f;
    }
    if (x > 1.0f) {
      x = 1.0f;
    }
    float sv = std::sqrt(std::sqrt(x)) * 4095.0f;
    std::size_t j = sv > 0.0f ? static_cast<std::size_t>(sv) : 0;
    j = j > 4094 ? 4094 : j;
    out[c] = t[j] + (sv - static_cast<float>(j)) * (t[j + 1] - t[j]);
  }
}

// RGB to RGB through byte tables, a 3 x 3 affine step and output curves: the common display and
// conversion case.
void shaper_u8_333(const Transform& t, const core::Shaper& s, const std::uint8_t* src,
                   std::size_t src_stride, std::uint8_t* dst, std::size_t dst_stride, std::size_t n,
                   std::size_t extra) {
  const auto& lut = s.input_luts8;
  const ShaperMatrix& m = *s.matrix;
  const float m00 = m.matrix[0], m01 = m.matrix[1], m02 = m.matrix[2];
  const float m10 = m.matrix[3], m11 = m.matrix[4], m12 = m.matrix[5];
  const float m20 = m.matrix[6], m21 = m.matrix[7], m22 = m.matrix[8];
  const float o0 = m.offset[0], o1 = m.offset[1], o2 = m.offset[2];
  const auto& curves = *t.output_curves;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* sp = src + i * src_stride;
    std::uint8_t* dp = dst + i * dst_stride;
    float r = lut[0][sp[0]];
    float g = lut[1][sp[1]];
    float b = lut[2][sp[2]];
    float lin[3];
    lin[0] = ((o0 + m00 * r) + m01 * g) + m02 * b;
    lin[1] = ((o1 + m10 * r) + m11 * g) + m12 * b;
    lin[2] = ((o2 + m20 * r) + m21 * g) + m22 * b;
    float out[3];
    finish_curves<3>(curves, lin, out);
    dp[0] = quantize8(out[0]);
    dp[1] = quantize8(out[1]);
    dp[2] = quantize8(out[2]);
    copy_extra(sp, 3, dp, 3, extra);
  }
}

void shaper_u8(const Transform& t, const core::Shaper& s, const std::uint8_t* src,
               std::size_t src_stride, std::uint8_t* dst, std::size_t dst_stride, std::size_t n,
               std::size_t extra) {
  bool has_luts = !s.input_luts8.empty();
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* sp = src + i * src_stride;
    std::uint8_t* dp = dst + i * dst_stride;
    std::array<float, 16> in{};
    for (std::size_t k = 0; k < t.inputs; ++k) {
      in[k] = has_luts ? s.input_luts8[k][sp[k]] : static_cast<float>(sp[k]) / 255.0f;
    }
    std::array<float, 16> lin{};
    apply_matrix(s.matrix, in.data(), lin.data(), t.inputs);
    std::array<float, 16> out{};
    t.finish(lin.data(), out.data());
    for (std::size_t k = 0; k < t.outputs; ++k) {
      dp[k] = quantize8(out[k]);
    }
    copy_extra(sp, t.inputs, dp, t.outputs, extra);
  }
}

template <std::size_t OUT>
void clut3_u8(const Transform& t, const clut::Clut& table, const std::uint8_t* src,
              std::size_t src_stride, std::uint8_t* dst, std::size_t dst_stride, std::size_t n,
              std::size_t extra) {
  const std::size_t outputs = OUT == 0 ? table.outputs : OUT;
  const std::size_t sx = table.strides[0];
  const std::size_t sy = table.strides[1];
  const std::size_t sz = table.strides[2];
  const U8Index& ix = t.u8_index[0];
  const U8Index& iy = t.u8_index[1];
  const U8Index& iz = t.u8_index[2];
  const float* data = table.samples.data();
  const bool curves = t.output_curves.has_value();
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* sp = src + i * src_stride;
    std::uint8_t* dp = dst + i * dst_stride;
    U8Cell a = ix[sp[0]];
    U8Cell b = iy[sp[1]];
    U8Cell c = iz[sp[2]];
    std::uint32_t base = a.offset + b.offset + c.offset;
    std::array<float, 16> v{};
    clut::tetra_kernel(data, base, sx, sy, sz, a.fraction, b.fraction, c.fraction, outputs,
                       v.data());
    std::array<float, 16> out{};
    if (curves) {
      t.finish(v.data(), out.data());
    } else {
      out = v;
    }
    for (std::size_t k = 0; k < t.outputs; ++k) {
      dp[k] = quantize8(out[k]);
    }
    copy_extra(sp, 3, dp, t.outputs, extra);
  }
}

template <std::size_t OUT>
void clut4_u8(const Transform& t, const clut::Clut& table, const std::uint8_t* src,
              std::size_t src_stride, std::uint8_t* dst, std::size_t dst_stride, std::size_t n,
              std::size_t extra) {
  const std::size_t outputs = OUT == 0 ? table.outputs : OUT;
  const std::size_t s0 = table.strides[0];
  const std::size_t sx = table.strides[1];
  const std::size_t sy = table.strides[2];
  const std::size_t sz = table.strides[3];
  const float* data = table.samples.data();
  const bool curves = t.output_curves.has_value();
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* sp = src + i * src_stride;
    std::uint8_t* dp = dst + i * dst_stride;
    U8Cell w = t.u8_index[0][sp[0]];
    U8Cell a = t.u8_index[1][sp[1]];
    U8Cell b = t.u8_index[2][sp[2]];
    U8Cell c = t.u8_index[3][sp[3]];
    std::uint32_t base = w.offset + a.offset + b.offset + c.offset;
    std::array<float, 16> lo{};
    clut::tetra_kernel(data, base, sx, sy, sz, a.fraction, b.fraction, c.fraction, outputs,
                       lo.data());
    if (w.fraction > 0.0f) {
      std::array<float, 16> hi{};
      clut::tetra_kernel(data, base + s0, sx, sy, sz, a.fraction, b.fraction, c.fraction, outputs,
                         hi.data());
      for (std::size_t k = 0; k < outputs; ++k) {
        lo[k] = lo[k] + w.fraction * (hi[k] - lo[k]);
      }
    }
    std::array<float, 16> out{};
    if (curves) {
      t.finish(lo.data(), out.data());
    } else {
      out = lo;
    }
    for (std::size_t k = 0; k < t.outputs; ++k) {
      dp[k] = quantize8(out[k]);
    }
    copy_extra(sp, 4, dp, t.outputs, extra);
  }
}

void generic_u8(const Transform& t, const std::uint8_t* src, std::size_t src_stride,
                std::uint8_t* dst, std::size_t dst_stride, std::size_t n, std::size_t extra) {
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* sp = src + i * src_stride;
    std::uint8_t* dp = dst + i * dst_stride;
    std::array<float, 16> in{};
    for (std::size_t k = 0; k < t.inputs; ++k) {
      in[k] = static_cast<float>(sp[k]) / 255.0f;
    }
    std::array<float, 16> out{};
    t.eval_fast(in, out);
    for (std::size_t k = 0; k < t.outputs; ++k) {
      dp[k] = quantize8(out[k]);
    }
    copy_extra(sp, t.inputs, dp, t.outputs, extra);
  }
}

std::size_t pixel_count(std::size_t src_len, std::size_t src_stride, std::size_t dst_len,
                        std::size_t dst_stride) {
  return std::min(src_len / src_stride, dst_len / dst_stride);
}

}  // namespace

void Transform::run_u8(std::span<const std::uint8_t> src, std::size_t src_stride,
                       std::span<std::uint8_t> dst, std::size_t dst_stride,
                       std::size_t extra) const {
  std::size_t n = pixel_count(src.size(), src_stride, dst.size(), dst_stride);
  const std::uint8_t* s = src.data();
  std::uint8_t* d = dst.data();
  if (const auto* sh = std::get_if<core::Shaper>(&core)) {
    bool fast = inputs == 3 && outputs == 3 && sh->input_luts8.size() == 3 && sh->matrix &&
                sh->matrix->rows == 3 && sh->matrix->cols == 3 && output_curves;
    if (fast) {
      std::size_t done = simd::shaper_u8(*this, s, src_stride, d, dst_stride, n, extra);
      shaper_u8_333(*this, *sh, s + done * src_stride, src_stride, d + done * dst_stride,
                    dst_stride, n - done, extra);
    } else {
      shaper_u8(*this, *sh, s, src_stride, d, dst_stride, n, extra);
    }
    return;
  }
  if (const auto* c = std::get_if<core::Clut>(&core); c && !c->table.lab_input) {
    if (simd::clut_u8_four_outputs(*this, s, src_stride, d, dst_stride, n, extra) == n) {
      return;
    }
    const clut::Clut& table = c->table;
    if (table.inputs == 3) {
      switch (table.outputs) {
        case 3:
          clut3_u8<3>(*this, table, s, src_stride, d, dst_stride, n, extra);
          return;
        case 4:
          clut3_u8<4>(*this, table, s, src_stride, d, dst_stride, n, extra);
          return;
        default:
          clut3_u8<0>(*this, table, s, src_stride, d, dst_stride, n, extra);
          return;
      }
    }
    if (table.inputs == 4) {
      switch (table.outputs) {
        case 3:
          clut4_u8<3>(*this, table, s, src_stride, d, dst_stride, n, extra);
          return;
        case 4:
          clut4_u8<4>(*this, table, s, src_stride, d, dst_stride, n, extra);
          return;
        default:
          clut4_u8<0>(*this, table, s, src_stride, d, dst_stride, n, extra);
          return;
      }
    }
  }
  generic_u8(*this, s, src_stride, d, dst_stride, n, extra);
}

void Transform::run_u16(std::span<const std::uint16_t> src, std::size_t src_stride,
                        std::span<std::uint16_t> dst, std::size_t dst_stride,
                        std::size_t extra) const {
  std::size_t n = pixel_count(src.size(), src_stride, dst.size(), dst_stride);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint16_t* sp = src.data() + i * src_stride;
    std::uint16_t* dp = dst.data() + i * dst_stride;
    std::array<float, 16> in{};
    for (std::size_t k = 0; k < inputs; ++k) {
      in[k] = static_cast<float>(sp[k]) / 65535.0f;
    }
    std::array<float, 16> out{};
    eval_fast(in, out);
    for (std::size_t k = 0; k < outputs; ++k) {
      dp[k] = quantize16(out[k]);
    }
    copy_extra(sp, inputs, dp, outputs, extra);
  }
}

void Transform::run_f32(std::span<const float> src, std::size_t src_stride, std::span<float> dst,
                        std::size_t dst_stride, std::size_t extra) const {
  std::size_t n = pixel_count(src.size(), src_stride, dst.size(), dst_stride);
  if (options.exact_float || std::holds_alternative<core::Exact>(core)) {
    pipeline.eval_rows(src.data(), src_stride, dst.data(), dst_stride, n);
    if (extra > 0) {
      for (std::size_t i = 0; i < n; ++i) {
        copy_extra(src.data() + i * src_stride, inputs, dst.data() + i * dst_stride, outputs,
                   extra);
      }
    }
    return;
  }
  std::size_t i = simd::shaper_f32(*this, src.data(), src_stride, dst.data(), dst_stride, n, extra);
  for (; i < n; ++i) {
    const float* sp = src.data() + i * src_stride;
    float* dp = dst.data() + i * dst_stride;
    eval_fast(std::span<const float>(sp, inputs), std::span<float>(dp, outputs));
    copy_extra(sp, inputs, dp, outputs, extra);
  }
}

}  // namespace ostrel::cms::transform
