// Evaluating one colour through a transform: the exact path (every stage) and the fast path
// (shaper tables, sampled lookup table, output curve tables).
#include <algorithm>
#include <cassert>
#include <cmath>

#include "cms/transform.hpp"

namespace ostrel::cms::transform {
namespace {

float clamp01(float v) {
  if (v < 0.0f) {
    v = 0.0f;
  }
  if (v > 1.0f) {
    v = 1.0f;
  }
  return v;
}

// Linear lookup in a shaper input table, extending the end segments for values outside 0..1.
float shaper_lookup(const std::vector<float>& t, float x) {
  std::size_t last = t.size() - 2;
  float v = x * static_cast<float>(t.size() - 1);
  float fl = std::floor(v);
  std::size_t i = 0;
  if (fl > 0.0f) {
    i = fl >= static_cast<float>(last) ? last : static_cast<std::size_t>(fl);
  }
  float fi = static_cast<float>(i);
  return t[i] + (v - fi) * (t[i + 1] - t[i]);
}

}  // namespace

void apply_matrix(const std::optional<ShaperMatrix>& m, const float* in, float* out,
                  std::size_t count) {
  if (!m) {
    std::copy_n(in, std::min<std::size_t>(count, 16), out);
    return;
  }
  std::size_t rows = std::min<std::size_t>(m->rows, 16);
  std::size_t cols = std::min<std::size_t>(m->cols, 16);
  for (std::size_t r = 0; r < rows; ++r) {
    float acc = m->offset[r];
    for (std::size_t j = 0; j < cols; ++j) {
      acc = acc + m->matrix[r * m->cols + j] * in[j];
    }
    out[r] = acc;
  }
}

void Transform::finish(const float* s, float* out) const {
  if (!output_curves) {
    std::copy_n(s, outputs, out);
    return;
  }
  for (std::size_t c = 0; c < outputs; ++c) {
    const OutputCurve& t = (*output_curves)[c];
    float x = clamp01(s[c]);
    float sv = std::sqrt(std::sqrt(x)) * 4095.0f;
    std::size_t j = sv > 0.0f ? static_cast<std::size_t>(sv) : 0;
    j = std::min<std::size_t>(j, 4094);
    out[c] = t[j] + (sv - static_cast<float>(j)) * (t[j + 1] - t[j]);
  }
}

void Transform::eval(std::span<const float> in, std::span<float> out) const {
  pipeline.eval(in, out);
}

void Transform::eval_fast(std::span<const float> in, std::span<float> out) const {
  assert(in.size() >= inputs && out.size() >= outputs);
  switch (core.index()) {
    case 0: {
      const auto& s = std::get<core::Shaper>(core);
      std::array<float, 16> l{};
      for (std::size_t d = 0; d < inputs; ++d) {
        l[d] = s.input_tables.empty() ? in[d] : shaper_lookup(s.input_tables[d], in[d]);
      }
      std::array<float, 16> r{};
      apply_matrix(s.matrix, l.data(), r.data(), inputs);
      finish(r.data(), out.data());
      return;
    }
    case 1: {
      const auto& table = std::get<core::Clut>(core).table;
      std::array<float, 16> l{};
      for (std::size_t d = 0; d < inputs; ++d) {
        l[d] = clamp01(in[d]);
      }
      std::array<float, 16> r{};
      table.eval(l, r);
      finish(r.data(), out.data());
      return;
    }
    default:
      pipeline.eval(in, out);
  }
}

}  // namespace ostrel::cms::transform
