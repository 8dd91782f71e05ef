// Pipeline evaluation and optimisation.
#include "cms/pipeline.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>

#include "cms/pipeline_steps.hpp"

namespace ostrel::cms::pipeline {

namespace step {

float forward(const curve::Curve& c, float v) {
  switch (c.v.index()) {
    case 0:
      return v;
    case 3: {
      const auto& t = std::get<curve::Table>(c.v).samples;
      if (t.empty()) {
        return v;
      }
      if (t.size() == 1) {
        return t[0];
      }
      return curve::table_eval(t, v);
    }
    default:
      return static_cast<float>(c.eval64(static_cast<double>(v)));
  }
}

float inverse(const curve::Curve& c, float v) {
  switch (c.v.index()) {
    case 0:
      return v;
    case 3:
      return curve::table_inverse(std::get<curve::Table>(c.v).samples, v);
    default:
      return static_cast<float>(c.eval_inverse64(static_cast<double>(v)));
  }
}

}  // namespace step

namespace {

template <class T, class U>
bool inverse_pair(const Stage& a, const Stage& b) {
  return (std::holds_alternative<T>(a) && std::holds_alternative<U>(b)) ||
         (std::holds_alternative<U>(a) && std::holds_alternative<T>(b));
}

bool cancels(const Stage& kept, const Stage& incoming) {
  return inverse_pair<stage::LabToXyz, stage::XyzToLab>(kept, incoming) ||
         inverse_pair<stage::DecodeLabV4, stage::EncodeLabV4>(kept, incoming) ||
         inverse_pair<stage::DecodeLabV2, stage::EncodeLabV2>(kept, incoming) ||
         inverse_pair<stage::DecodeXyz, stage::EncodeXyz>(kept, incoming);
}

bool all_identity(const std::vector<curve::Curve>& curves) {
  return std::all_of(curves.begin(), curves.end(),
                     [](const curve::Curve& c) { return c.is_identity(); });
}

bool is_identity3(const stage::Matrix& m) {
  if (m.rows != 3 || m.cols != 3) {
    return false;
  }
  for (std::size_t i = 0; i < 3; ++i) {
    if (!(std::fabs(m.offset[i]) < 1e-12)) {
      return false;
    }
  }
  for (std::size_t i = 0; i < 9; ++i) {
    double ideal = (i == 0 || i == 4 || i == 8) ? 1.0 : 0.0;
    if (!(std::fabs(m.matrix[i] - ideal) < 1e-12)) {
      return false;
    }
  }
  return true;
}

bool droppable(const Stage& s) {
  if (const auto* c = std::get_if<stage::Curves>(&s)) {
    return c->curves.empty() || all_identity(c->curves);
  }
  if (const auto* c = std::get_if<stage::InverseCurves>(&s)) {
    return c->curves.empty() || all_identity(c->curves);
  }
  if (const auto* m = std::get_if<stage::Matrix>(&s)) {
    return is_identity3(*m);
  }
  return false;
}

bool is_matrix3(const Stage& s) {
  const auto* m = std::get_if<stage::Matrix>(&s);
  return m && m->rows == 3 && m->cols == 3;
}

// N after K: coefficient (i, j) = sum N(i, k) K(k, j); offset i = sum N(i, k) K.offset(k) + N(i).
stage::Matrix merge(const stage::Matrix& k, const stage::Matrix& n) {
  stage::Matrix out{std::vector<double>(9), std::vector<double>(3), 3, 3};
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < 3; ++j) {
      double sum = 0.0;
      for (std::size_t q = 0; q < 3; ++q) {
        sum = sum + n.matrix[i * 3 + q] * k.matrix[q * 3 + j];
      }
      out.matrix[i * 3 + j] = sum;
    }
    double sum = 0.0;
    for (std::size_t q = 0; q < 3; ++q) {
      sum = sum + n.matrix[i * 3 + q] * k.offset[q];
    }
    out.offset[i] = sum + n.offset[i];
  }
  return out;
}

}  // namespace

namespace stage {
Stage matrix3(const math::Mat3& m) {
  Matrix s{std::vector<double>(9), std::vector<double>(3, 0.0), 3, 3};
  for (std::size_t r = 0; r < 3; ++r) {
    for (std::size_t c = 0; c < 3; ++c) {
      s.matrix[r * 3 + c] = m[r][c];
    }
  }
  return s;
}
}  // namespace stage

Pipeline::Pipeline(std::size_t in, std::vector<Stage> s)
    : stages(std::move(s)), inputs(in), outputs(in) {
  for (const Stage& st : stages) {
    if (const auto* m = std::get_if<stage::Matrix>(&st)) {
      outputs = m->rows;
    } else if (const auto* c = std::get_if<stage::Clut>(&st)) {
      outputs = c->table.outputs;
    }
  }
}

std::size_t run_stages(std::span<const Stage> stages, float* buf, std::size_t count) {
  for (const Stage& s : stages) {
    switch (s.index()) {
      case 0: {
        const auto& curves = std::get<stage::Curves>(s).curves;
        std::size_t n = std::min(MAX_CHANNELS, curves.size());
        for (std::size_t k = 0; k < n; ++k) {
          buf[k] = step::forward(curves[k], buf[k]);
        }
        break;
      }
      case 1: {
        const auto& curves = std::get<stage::InverseCurves>(s).curves;
        std::size_t n = std::min(MAX_CHANNELS, curves.size());
        for (std::size_t k = 0; k < n; ++k) {
          buf[k] = step::inverse(curves[k], buf[k]);
        }
        break;
      }
      case 2: {
        const auto& m = std::get<stage::Matrix>(s);
        std::array<float, MAX_CHANNELS> result{};
        for (std::size_t i = 0; i < m.rows; ++i) {
          double acc = m.offset[i];
          for (std::size_t j = 0; j < m.cols; ++j) {
            acc = acc + m.matrix[i * m.cols + j] * static_cast<double>(buf[j]);
          }
          result[i] = static_cast<float>(acc);
        }
        std::copy_n(result.begin(), m.rows, buf);
        count = m.rows;
        break;
      }
      case 3: {
        const auto& table = std::get<stage::Clut>(s).table;
        std::array<float, MAX_CHANNELS> in{};
        std::array<float, MAX_CHANNELS> out{};
        std::copy_n(buf, std::min(count, MAX_CHANNELS), in.begin());
        table.eval(in, out);
        std::copy_n(out.begin(), table.outputs, buf);
        count = table.outputs;
        break;
      }
      case 4:
        step::lab_to_xyz(buf[0], buf[1], buf[2]);
        count = 3;
        break;
      case 5:
        step::xyz_to_lab(buf[0], buf[1], buf[2]);
        count = 3;
        break;
      case 6:
        step::decode_lab_v4(buf[0], buf[1], buf[2]);
        count = 3;
        break;
      case 7:
        step::encode_lab_v4(buf[0], buf[1], buf[2]);
        count = 3;
        break;
      case 8:
        step::decode_lab_v2(buf[0], buf[1], buf[2]);
        count = 3;
        break;
      case 9:
        step::encode_lab_v2(buf[0], buf[1], buf[2]);
        count = 3;
        break;
      case 10:
        for (int k = 0; k < 3; ++k) {
          buf[k] = step::decode_xyz(buf[k]);
        }
        count = 3;
        break;
      case 11:
        for (int k = 0; k < 3; ++k) {
          buf[k] = step::encode_xyz(buf[k]);
        }
        count = 3;
        break;
      default:
        for (std::size_t k = 0; k < std::min(count, MAX_CHANNELS); ++k) {
          buf[k] = step::clamp01(buf[k]);
        }
        break;
    }
  }
  return count;
}

void Pipeline::eval(std::span<const float> in, std::span<float> out) const {
  assert(in.size() >= inputs && out.size() >= outputs);
  std::array<float, MAX_CHANNELS> buf{};
  std::copy_n(in.begin(), std::min(inputs, MAX_CHANNELS), buf.begin());
  run_stages(stages, buf.data(), inputs);
  std::copy_n(buf.begin(), std::min(outputs, MAX_CHANNELS), out.begin());
}

void Pipeline::optimize() {
  std::vector<Stage> kept;
  kept.reserve(stages.size());
  for (Stage& s : stages) {
    if (droppable(s)) {
      continue;
    }
    if (!kept.empty()) {
      Stage& last = kept.back();
      if (cancels(last, s)) {
        kept.pop_back();
        continue;
      }
      if (is_matrix3(last) && is_matrix3(s)) {
        last = merge(std::get<stage::Matrix>(last), std::get<stage::Matrix>(s));
        continue;
      }
    }
    kept.push_back(std::move(s));
  }
  stages = std::move(kept);
}

}  // namespace ostrel::cms::pipeline
