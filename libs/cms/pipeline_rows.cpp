// Evaluation of many colours through a pipeline: the colours go in blocks, each block laid out
// one plane per channel, and every stage runs as one typed loop over its planes. How each stage
// and curve is computed is decided once per call. Matrices, curve tables and the Lab stages
// perform the same single-precision and double-precision operations as the evaluation of one
// colour; powers of parametric and gamma curves come from the vector kernels (see
// pipeline_lanes.hpp), whose rounded results are those of std::pow or one unit away, and every
// value they cannot vouch for takes the curve step of the one-colour path.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "cms/pipeline.hpp"
#include "cms/pipeline_plan.hpp"
#include "cms/pipeline_steps.hpp"

namespace ostrel::cms::pipeline {

namespace plan {

namespace {

double positive_pow(double u, double g) { return u > 0.0 ? std::pow(u, g) : 0.0; }

bool all_finite(const std::array<double, 7>& params) {
  return std::all_of(params.begin(), params.end(), [](double v) { return std::isfinite(v); });
}

}  // namespace

CurvePlan forward(const curve::Curve& c) {
  CurvePlan plan{Route::Value, false, &c, {}, true, 0.0f, 1.0f};
  if (std::holds_alternative<curve::Identity>(c.v)) {
    plan.route = Route::Skip;
  } else if (const auto* t = std::get_if<curve::Table>(&c.v)) {
    if (t->samples.empty()) {
      plan.route = Route::Skip;
    } else if (t->samples.size() >= 2) {
      plan.route = Route::Table;
    }
  } else if (const auto* g = std::get_if<curve::Gamma>(&c.v)) {
    if (std::isfinite(g->g)) {
      plan.route = Route::SignedPow;
      plan.power.p = g->g;
    }
  } else {
    const auto& para = std::get<curve::Parametric>(c.v);
    const auto& q = para.params;
    if (!all_finite(q)) {
      return plan;
    }
    Power& w = plan.power;
    w = {q[0], q[1], q[2], q[3], q[4], q[5], q[6], 0.0, 0.0, 0.0, false, false};
    switch (para.kind) {
      case 0:
        plan.route = Route::SignedPow;
        break;
      case 1:
      case 2:
        if (w.a != 0.0) {
          plan.route = para.kind == 1 ? Route::Para1 : Route::Para2;
          w.threshold = -w.b / w.a;
        }
        break;
      case 3:
        plan.route = Route::Para3;
        w.threshold = w.d;
        w.mirror = w.b == 0.0 && w.d == 0.0;
        break;
      default:
        plan.route = Route::Para4;
        w.threshold = w.d;
        break;
    }
  }
  return plan;
}

CurvePlan inverse(const curve::Curve& c) {
  CurvePlan plan{Route::Value, true, &c, {}, true, 0.0f, 1.0f};
  if (std::holds_alternative<curve::Identity>(c.v)) {
    plan.route = Route::Skip;
  } else if (const auto* t = std::get_if<curve::Table>(&c.v)) {
    const auto& s = t->samples;
    if (s.size() < 2) {
      plan.route = Route::Skip;
    } else {
      plan.route = Route::TableInverse;
      plan.ascending = s[s.size() - 1] >= s[0];
      plan.low_edge = curve::edge_index(s, true);
      plan.high_edge = curve::edge_index(s, false);
    }
  } else if (const auto* g = std::get_if<curve::Gamma>(&c.v)) {
    if (std::isfinite(g->g) && !(std::fabs(g->g) < 1e-12)) {
      plan.route = Route::SignedPow;
      plan.power.p = 1.0 / g->g;
    }
  } else {
    const auto& para = std::get<curve::Parametric>(c.v);
    const auto& q = para.params;
    // Without a closed form the inverse is searched numerically, value by value.
    if (!all_finite(q) || std::fabs(q[0]) < 1e-12 || (para.kind != 0 && q[1] == 0.0)) {
      return plan;
    }
    Power& w = plan.power;
    w = {1.0 / q[0], q[1], q[2], q[3], q[4], q[5], q[6], 0.0, 0.0, 0.0, false, false};
    if (para.kind != 0) {
      w.floor = -w.b / w.a;
      w.inv_a = 1.0 / w.a;
    }
    w.c_zero = w.c == 0.0;
    switch (para.kind) {
      case 0:
        plan.route = Route::SignedPow;
        break;
      case 1:
        plan.route = Route::InvPara1;
        break;
      case 2:
        plan.route = Route::InvPara2;
        break;
      case 3:
        plan.route = Route::InvPara3;
        w.threshold = positive_pow(w.a * w.d + w.b, q[0]);
        w.mirror = w.b == 0.0 && w.d == 0.0;
        break;
      default:
        plan.route = Route::InvPara4;
        w.threshold = w.e + positive_pow(w.a * w.d + w.b, q[0]);
        break;
    }
  }
  if (plan.route != Route::Value && !std::isfinite(plan.power.p)) {
    plan.route = Route::Value;
  }
  return plan;
}

}  // namespace plan

namespace {

using plan::BLOCK;
using plan::CurvePlan;
using plan::LANES;
using plan::Planes;
using plan::Power;
using plan::Route;

constexpr std::size_t MAX_STAGES = 32;
constexpr std::size_t MAX_CURVES = 64;

struct StagePlan {
  const Stage* stage = nullptr;
  std::size_t count = 0;  // channels current before the stage
  std::size_t first_curve = 0;
  std::size_t curves = 0;
};

struct Schedule {
  std::array<StagePlan, MAX_STAGES> stages;
  std::array<CurvePlan, MAX_CURVES> curves;
  std::size_t stage_count = 0;
  std::size_t curve_count = 0;
  std::size_t width = 0;  // planes the stages touch
};

// Builds the schedule; false when the pipeline has more stages or curves than a schedule holds, or
// a stage wider than the working buffer of the one-colour path (left to that path).
bool make_schedule(const Pipeline& p, Schedule& schedule) {
  std::size_t count = p.inputs;
  std::size_t width = std::max(p.inputs, p.outputs);
  if (p.stages.size() > MAX_STAGES) {
    return false;
  }
  for (const Stage& s : p.stages) {
    StagePlan& sp = schedule.stages[schedule.stage_count++];
    sp = {&s, count, schedule.curve_count, 0};
    const std::vector<curve::Curve>* curves = nullptr;
    bool inverse = false;
    if (const auto* c = std::get_if<stage::Curves>(&s)) {
      curves = &c->curves;
    } else if (const auto* c = std::get_if<stage::InverseCurves>(&s)) {
      curves = &c->curves, inverse = true;
    } else if (const auto* m = std::get_if<stage::Matrix>(&s)) {
      if (m->rows > MAX_CHANNELS || m->cols > MAX_CHANNELS ||
          m->matrix.size() < m->rows * m->cols || m->offset.size() < m->rows) {
        return false;
      }
      width = std::max({width, m->rows, m->cols});
      count = m->rows;
    } else if (const auto* c = std::get_if<stage::Clut>(&s)) {
      width = std::max({width, std::min(count, MAX_CHANNELS), c->table.outputs});
      count = c->table.outputs;
    } else if (std::holds_alternative<stage::Clamp>(s)) {
      width = std::max(width, std::min(count, MAX_CHANNELS));
    } else {
      width = std::max<std::size_t>(width, 3);
      count = 3;
    }
    if (curves) {
      std::size_t n = std::min(MAX_CHANNELS, curves->size());
      if (schedule.curve_count + n > MAX_CURVES) {
        return false;
      }
      for (std::size_t k = 0; k < n; ++k) {
        const curve::Curve& c = (*curves)[k];
        schedule.curves[schedule.curve_count++] = inverse ? plan::inverse(c) : plan::forward(c);
      }
      sp.curves = n;
      width = std::max(width, n);
    }
  }
  schedule.width = width;
  return width <= MAX_CHANNELS;
}

// ---- Blocks ------------------------------------------------------------------------------

template <class F>
void each_lab(Planes& v, std::size_t n, F&& f) {
  for (std::size_t i = 0; i < n; ++i) {
    f(v[0][i], v[1][i], v[2][i]);
  }
}

void run_stage(const plan::Kernels& kernels, const Schedule& schedule, const StagePlan& sp,
               Planes& v, Planes& scratch, std::size_t n, std::size_t groups) {
  const Stage& s = *sp.stage;
  switch (s.index()) {
    case 0:
    case 1:
      for (std::size_t k = 0; k < sp.curves; ++k) {
        kernels.curve_plane(schedule.curves[sp.first_curve + k], v[k].data(), n);
      }
      return;
    case 2: {
      const auto& m = std::get<stage::Matrix>(s);
      kernels.matrix_planes(m, v, scratch, groups);
      for (std::size_t r = 0; r < m.rows; ++r) {
        std::memcpy(v[r].data(), scratch[r].data(), groups * sizeof(float));
      }
      return;
    }
    case 3: {
      const auto& table = std::get<stage::Clut>(s).table;
      std::size_t read = std::min(sp.count, MAX_CHANNELS);
      for (std::size_t i = 0; i < n; ++i) {
        std::array<float, MAX_CHANNELS> in{};
        std::array<float, MAX_CHANNELS> out{};
        for (std::size_t k = 0; k < read; ++k) {
          in[k] = v[k][i];
        }
        table.eval(in, out);
        for (std::size_t k = 0; k < table.outputs; ++k) {
          v[k][i] = out[k];
        }
      }
      return;
    }
    case 4:
      return each_lab(v, n, step::lab_to_xyz);
    case 5:
      return each_lab(v, n, step::xyz_to_lab);
    case 6:
      return each_lab(v, n, step::decode_lab_v4);
    case 7:
      return each_lab(v, n, step::encode_lab_v4);
    case 8:
      return each_lab(v, n, step::decode_lab_v2);
    case 9:
      return each_lab(v, n, step::encode_lab_v2);
    case 10:
      for (std::size_t k = 0; k < 3; ++k) {
        for (std::size_t i = 0; i < n; ++i) {
          v[k][i] = step::decode_xyz(v[k][i]);
        }
      }
      return;
    case 11:
      for (std::size_t k = 0; k < 3; ++k) {
        for (std::size_t i = 0; i < n; ++i) {
          v[k][i] = step::encode_xyz(v[k][i]);
        }
      }
      return;
    default:
      for (std::size_t k = 0; k < std::min(sp.count, MAX_CHANNELS); ++k) {
        for (std::size_t i = 0; i < n; ++i) {
          v[k][i] = step::clamp01(v[k][i]);
        }
      }
      return;
  }
}

}  // namespace

void plan::eval_rows(const Pipeline& p, const Kernels& kernels, const float* src,
                     std::size_t src_stride, float* dst, std::size_t dst_stride,
                     std::size_t count) {
  const std::size_t inputs = p.inputs;
  const std::size_t outputs = p.outputs;
  Schedule schedule;
  if (inputs > MAX_CHANNELS || !make_schedule(p, schedule)) {
    for (std::size_t i = 0; i < count; ++i) {
      std::array<float, MAX_CHANNELS> out{};
      p.eval(std::span<const float>(src + i * src_stride, inputs), out);
      std::copy_n(out.begin(), outputs, dst + i * dst_stride);
    }
    return;
  }
  Planes v;
  Planes scratch;
  for (std::size_t first = 0; first < count; first += BLOCK) {
    std::size_t n = std::min(BLOCK, count - first);
    std::size_t groups = (n + LANES - 1) / LANES * LANES;
    std::size_t loaded = std::min(inputs, schedule.width);
    kernels.split(src + first * src_stride, src_stride, loaded, v, n);
    for (std::size_t c = 0; c < schedule.width; ++c) {
      float* plane = v[c].data();
      std::fill(plane + (c < loaded ? n : 0), plane + groups, 0.0f);
    }
    for (std::size_t k = 0; k < schedule.stage_count; ++k) {
      run_stage(kernels, schedule, schedule.stages[k], v, scratch, n, groups);
    }
    kernels.join(v, dst + first * dst_stride, dst_stride, outputs, n);
  }
}

void Pipeline::eval_rows(const float* src, std::size_t src_stride, float* dst,
                         std::size_t dst_stride, std::size_t count) const {
  plan::eval_rows(*this, plan::kernels(), src, src_stride, dst, dst_stride, count);
}

}  // namespace ostrel::cms::pipeline
