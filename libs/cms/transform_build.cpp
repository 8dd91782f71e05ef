// Building transforms: linking the two profiles' stages, the fast forms (shaper, sampled lookup
// table, output curve tables, 8-bit cell tables), the device-white fix-up and the GPU form.
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <new>

#include "base/parallel.hpp"
#include "cms/text.hpp"
#include "cms/transform.hpp"

namespace ostrel::cms::transform {
namespace {

using namespace pipeline::stage;
using pipeline::Stage;
using profile::Profile;
using profile::ProfileClass;

std::string bracketed(const math::Vec3& v) {
  return "[" + text::debug_number(v[0]) + ", " + text::debug_number(v[1]) + ", " +
         text::debug_number(v[2]) + "]";
}

// Device links, abstract and named-colour profiles cannot take part, except a Lab profile whose
// tables all have three channels on their connection side.
CmsResult<void> check_class(const Profile& p) {
  auto k = p.profile_class.kind;
  if (k != ProfileClass::Kind::DeviceLink && k != ProfileClass::Kind::Abstract &&
      k != ProfileClass::Kind::NamedColor) {
    return {};
  }
  if (p.color_space.kind == profile::ColorSpace::Kind::Lab) {
    bool ok =
        std::all_of(p.a2b.begin(), p.a2b.end(),
                    [](const auto& t) { return !t || t->outputs == 3; }) &&
        std::all_of(p.b2a.begin(), p.b2a.end(), [](const auto& t) { return !t || t->inputs == 3; });
    if (ok) {
      return {};
    }
  }
  return std::unexpected(CmsError::unsupported(
      p.profile_class.name() + " profiles cannot be used as a source or destination"));
}

Stage diagonal(const math::Vec3& scale, const math::Vec3& offset) {
  return Matrix{
      {scale[0], 0, 0, 0, scale[1], 0, 0, 0, scale[2]}, {offset[0], offset[1], offset[2]}, 3, 3};
}

OutputCurve output_curve(const curve::Curve& c) {
  static const std::vector<double> POINTS = [] {
    std::vector<double> pts(OUTPUT_CURVE_SIZE);
    for (std::size_t i = 0; i < OUTPUT_CURVE_SIZE; ++i) {
      double t = static_cast<double>(i) / 4095.0;
      pts[i] = t * (t * (t * t));
    }
    return pts;
  }();
  std::vector<float> values = c.inverse_table(POINTS);
  OutputCurve out{};
  for (std::size_t i = 0; i < OUTPUT_CURVE_SIZE; ++i) {
    float v = values[i];
    if (v < 0.0f) {
      v = 0.0f;
    }
    if (v > 1.0f) {
      v = 1.0f;
    }
    out[i] = v;
  }
  return out;
}

// Nodes are independent, so the table is sampled on the worker pool; it equals the sequential
// one.
clut::Clut sample_pipeline(const pipeline::Pipeline& reduced, std::vector<std::size_t> grid) {
  return clut::Clut::sample_parallel(std::move(grid), reduced.outputs,
                                     [&](std::span<const float> in, std::span<float> out) {
                                       std::array<float, 16> full{};
                                       std::array<float, 16> result{};
                                       std::copy(in.begin(), in.end(), full.begin());
                                       reduced.eval(full, result);
                                       std::copy_n(result.begin(), out.size(), out.begin());
                                     });
}

std::vector<U8Index> build_u8_index(const clut::Clut& t) {
  std::vector<U8Index> out(t.inputs);
  for (std::size_t axis = 0; axis < t.inputs; ++axis) {
    std::size_t n = t.grid[axis];
    for (std::size_t v = 0; v < 256; ++v) {
      float p = (static_cast<float>(v) / 255.0f) * static_cast<float>(n - 1);
      std::size_t cell = std::min(n - 2, static_cast<std::size_t>(p));
      out[axis][v] = {static_cast<std::uint32_t>(t.strides[axis] * cell),
                      p - static_cast<float>(cell)};
    }
  }
  return out;
}

// Writes the destination's device white into the table node of the source's device white, so
// white converts exactly; a white between nodes leaves the table as sampled.
void fix_device_white(Transform& t, const Profile& source, const Profile& destination) {
  auto sw = device_white(source.color_space);
  auto dw = device_white(destination.color_space);
  if (!sw || !dw) {
    return;
  }
  if (t.output_curves) {
    auto k = destination.color_space.kind;
    if (k != profile::ColorSpace::Kind::Rgb && k != profile::ColorSpace::Kind::Gray) {
      return;
    }
    dw->assign(dw->size(), 1.0f);
  }
  auto* c = std::get_if<core::Clut>(&t.core);
  if (!c || c->table.inputs != sw->size() || c->table.outputs != dw->size()) {
    return;
  }
  clut::Clut& table = c->table;
  std::size_t pos = 0;
  for (std::size_t k = table.inputs; k-- > 0;) {
    float coord = (*sw)[k] * static_cast<float>(table.grid[k] - 1);
    float node = std::round(coord);
    if (std::fabs(coord - node) > 1e-6f) {
      return;
    }
    pos += static_cast<std::size_t>(node) * table.strides[k];
  }
  std::copy(dw->begin(), dw->end(), table.samples.begin() + static_cast<std::ptrdiff_t>(pos));
}

// The products the 8-bit shaper route adds per pixel: the same products apply_matrix forms, so
// the sums are the same. Only when every sum stays finite, so no lane can turn into NaN.
std::vector<std::array<float, 4>> build_u8_columns(const Transform& t) {
  const auto* s = std::get_if<core::Shaper>(&t.core);
  if (!s || t.inputs != 3 || t.outputs != 3 || !s->matrix || s->matrix->rows != 3 ||
      s->matrix->cols != 3 || (!s->input_luts8.empty() && s->input_luts8.size() != 3)) {
    return {};
  }
  // Without input curves the runner reads v / 255.
  auto input = [&](std::size_t c, std::size_t v) {
    return s->input_luts8.empty() ? static_cast<float>(v) / 255.0f : s->input_luts8[c][v];
  };
  const ShaperMatrix& m = *s->matrix;
  std::vector<std::array<float, 4>> columns(3 * 256);
  double bound = 0.0;
  for (std::size_t r = 0; r < 3; ++r) {
    bound = std::max(bound, std::fabs(static_cast<double>(m.offset[r])));
  }
  double total = bound;
  for (std::size_t c = 0; c < 3; ++c) {
    double largest = 0.0;
    for (std::size_t v = 0; v < 256; ++v) {
      float l = input(c, v);
      auto& e = columns[256 * c + v];
      e = {m.matrix[c] * l, m.matrix[3 + c] * l, m.matrix[6 + c] * l, 0.0f};
      for (std::size_t r = 0; r < 3; ++r) {
        if (!std::isfinite(e[r])) {
          return {};
        }
        largest = std::max(largest, std::fabs(static_cast<double>(e[r])));
      }
    }
    total += largest;
  }
  if (!(total < 1e30)) {
    return {};
  }
  return columns;
}

// The byte the 8-bit route stores for an output value v after the affine step.
std::uint8_t encode_output(const Transform& t, std::size_t channel, float v) {
  std::array<float, 16> s{};
  std::array<float, 16> out{};
  s[channel] = v;
  if (t.output_curves) {
    t.finish(s.data(), out.data());
  } else {
    out = s;
  }
  float x = out[channel];
  if (!(x > 0.0f)) {
    return 0;
  }
  x = std::min(x, 1.0f) * 255.0f + 0.5f;
  return static_cast<std::uint8_t>(std::min(255u, static_cast<unsigned>(x)));
}

// Whether the output step never decreases: each table cell interpolates monotonically, so it is
// enough that the table does not decrease and that the end of each cell does not pass the start
// of the next.
bool monotonic_output(const OutputCurve& t) {
  for (std::size_t j = 0; j + 1 < OUTPUT_CURVE_SIZE; ++j) {
    if (!(t[j + 1] >= t[j])) {
      return false;
    }
  }
  for (std::size_t j = 0; j + 2 < OUTPUT_CURVE_SIZE; ++j) {
    float before = std::nextafter(static_cast<float>(j + 1), 0.0f);
    float end = t[j] + (before - static_cast<float>(j)) * (t[j + 1] - t[j]);
    if (end > t[j + 1]) {
      return false;
    }
  }
  return true;
}

std::vector<U8Output> build_u8_output(const Transform& t) {
  if (t.u8_columns.empty()) {
    return {};
  }
  if (t.output_curves) {
    for (const auto& c : *t.output_curves) {
      if (!monotonic_output(c)) {
        return {};
      }
    }
  }
  constexpr std::uint32_t ONE = 0x3F800000;  // the bits of 1.0f
  std::vector<U8Output> out(3);
  for (std::size_t c = 0; c < 3; ++c) {
    U8Output& o = out[c];
    // threshold[k]: the least value in 0..1 encoded as k or more, by bisection over the bit
    // patterns, which order non-negative floats like their values.
    std::uint8_t first = encode_output(t, c, 0.0f);
    for (std::size_t k = 0; k <= 256; ++k) {
      if (k <= first) {
        o.threshold[k] = -std::numeric_limits<float>::infinity();
        continue;
      }
      if (k == 256 || encode_output(t, c, 1.0f) < k) {
        o.threshold[k] = std::numeric_limits<float>::infinity();
        continue;
      }
      std::uint32_t lo = 0;
      std::uint32_t hi = ONE;
      while (lo < hi) {
        std::uint32_t mid = lo + (hi - lo) / 2;
        if (encode_output(t, c, std::bit_cast<float>(mid)) >= k) {
          hi = mid;
        } else {
          lo = mid + 1;
        }
      }
      o.threshold[k] = std::bit_cast<float>(lo);
    }
    std::size_t buckets = (ONE >> U8Output::SHIFT) + 1;
    o.low.resize(buckets);
    for (std::size_t b = 0; b < buckets; ++b) {
      auto start = static_cast<std::uint32_t>(b << U8Output::SHIFT);
      std::uint32_t end = std::min<std::uint32_t>(start + ((1u << U8Output::SHIFT) - 1), ONE);
      float x = std::bit_cast<float>(start);
      auto it = std::upper_bound(o.threshold.begin(), o.threshold.end(), x);
      std::size_t low = static_cast<std::size_t>(it - o.threshold.begin()) - 1;
      if (low + 2 <= 256 && !(o.threshold[low + 2] > std::bit_cast<float>(end))) {
        return {};  // two steps in one bucket
      }
      o.low[b] = static_cast<std::uint8_t>(low);
    }
  }
  return out;
}

// A table sampled over Lab device values is interpolated like the Lab tables of profiles.
void mark_lab_source(Transform& t, const Profile& source) {
  if (auto* c = std::get_if<core::Clut>(&t.core);
      c && source.color_space.kind == profile::ColorSpace::Kind::Lab) {
    c->table.lab_input = true;
  }
}

}  // namespace

CmsResult<std::vector<Stage>> link_stages(const Profile& source, const Profile& destination,
                                          Intent intent, bool black_point_compensation) {
  if (auto ok = check_class(source); !ok) {
    return std::unexpected(ok.error());
  }
  if (auto ok = check_class(destination); !ok) {
    return std::unexpected(ok.error());
  }
  auto src = source.device_to_pcs(intent);
  if (!src) {
    return std::unexpected(src.error());
  }
  auto dst = destination.pcs_to_device(intent);
  if (!dst) {
    return std::unexpected(dst.error());
  }
  std::optional<Stage> junction;
  if (intent == Intent::AbsoluteColorimetric) {
    math::Vec3 sw = source.media_white();
    math::Vec3 dw = destination.media_white();
    bool positive = true;
    for (int i = 0; i < 3; ++i) {
      positive =
          positive && std::isfinite(sw[i]) && sw[i] > 0.0 && std::isfinite(dw[i]) && dw[i] > 0.0;
    }
    if (!positive) {
      return std::unexpected(
          CmsError::invalid("absolute colorimetric needs a positive media white point (source " +
                            bracketed(sw) + ", destination " + bracketed(dw) + ")"));
    }
    math::Vec3 scale{sw[0] / dw[0], sw[1] / dw[1], sw[2] / dw[2]};
    if (!std::all_of(scale.begin(), scale.end(),
                     [](double s) { return std::fabs(s - 1.0) < 1e-6; })) {
      junction = diagonal(scale, {0.0, 0.0, 0.0});
    }
  } else if (black_point_compensation) {
    auto ks = black_point(source, intent);
    if (!ks) {
      return std::unexpected(ks.error());
    }
    auto kd = black_point(destination, intent);
    if (!kd) {
      return std::unexpected(kd.error());
    }
    if (!(std::fabs(*ks - *kd) < 1e-6)) {
      const math::Vec3& w = math::D50;
      math::Vec3 scale{};
      math::Vec3 offset{};
      for (int c = 0; c < 3; ++c) {
        scale[c] = (w[c] - *kd * w[c]) / (w[c] - *ks * w[c]);
        offset[c] = (1.0 - scale[c]) * w[c];
      }
      junction = diagonal(scale, offset);
    }
  }
  std::vector<Stage> out = std::move(src->stages);
  bool src_lab = src->pcs == profile::Pcs::Lab;
  bool dst_lab = dst->pcs == profile::Pcs::Lab;
  if (junction) {
    if (src_lab) {
      out.emplace_back(LabToXyz{});
    }
    out.push_back(std::move(*junction));
    if (dst_lab) {
      out.emplace_back(XyzToLab{});
    }
  } else if (src_lab && !dst_lab) {
    out.emplace_back(LabToXyz{});
  } else if (!src_lab && dst_lab) {
    out.emplace_back(XyzToLab{});
  }
  for (Stage& s : dst->stages) {
    out.push_back(std::move(s));
  }
  return out;
}

core::Shaper shaper(std::span<const curve::Curve> curves, const Matrix* matrix) {
  core::Shaper s;
  for (const auto& c : curves) {
    std::array<float, 256> lut8{};
    for (std::size_t j = 0; j < 256; ++j) {
      lut8[j] = static_cast<float>(c.eval64(static_cast<double>(j) / 255.0));
    }
    s.input_luts8.push_back(lut8);
    std::vector<float> table(4097);
    for (std::size_t i = 0; i <= 4096; ++i) {
      table[i] = static_cast<float>(c.eval64(static_cast<double>(i) / 4096.0));
    }
    s.input_tables.push_back(std::move(table));
  }
  if (matrix) {
    ShaperMatrix m;
    m.rows = matrix->rows;
    m.cols = matrix->cols;
    for (double v : matrix->matrix) {
      m.matrix.push_back(static_cast<float>(v));
    }
    for (double v : matrix->offset) {
      m.offset.push_back(static_cast<float>(v));
    }
    s.matrix = std::move(m);
  }
  return s;
}

Transform Transform::from_pipeline(pipeline::Pipeline p, TransformOptions options) {
  p.optimize();
  Transform t;
  t.inputs = p.inputs;
  t.outputs = p.outputs;
  t.options = options;
  std::vector<Stage> copy = p.stages;
  if (!copy.empty()) {
    if (const auto* inv = std::get_if<InverseCurves>(&copy.back());
        inv && inv->curves.size() == t.outputs) {
      std::vector<OutputCurve> curves;
      curves.reserve(t.outputs);
      for (const auto& c : inv->curves) {
        curves.push_back(output_curve(c));
      }
      t.output_curves = std::move(curves);
      copy.pop_back();
      if (!copy.empty() && std::holds_alternative<Clamp>(copy.back())) {
        copy.pop_back();
      }
    }
  }
  auto curves_of = [&](const Stage& s) -> const Curves* {
    const auto* c = std::get_if<Curves>(&s);
    return c && c->curves.size() == t.inputs ? c : nullptr;
  };
  if (copy.empty()) {
    t.core = core::Shaper{};
  } else if (copy.size() == 1 && curves_of(copy[0])) {
    t.core = shaper(curves_of(copy[0])->curves, nullptr);
  } else if (copy.size() == 1 && std::holds_alternative<Matrix>(copy[0])) {
    t.core = shaper({}, &std::get<Matrix>(copy[0]));
  } else if (copy.size() == 2 && curves_of(copy[0]) && std::holds_alternative<Matrix>(copy[1])) {
    t.core = shaper(curves_of(copy[0])->curves, &std::get<Matrix>(copy[1]));
  } else if (std::any_of(copy.begin(), copy.end(),
                         [](const Stage& s) { return std::holds_alternative<Clut>(s); }) &&
             t.inputs >= 1 && t.inputs <= 4) {
    static const std::vector<std::size_t> GRIDS[] = {
        {4096}, {33, 33}, {33, 33, 33}, {17, 17, 17, 17}};
    pipeline::Pipeline reduced(t.inputs, std::move(copy));
    core::Clut c{sample_pipeline(reduced, GRIDS[t.inputs - 1])};
    if (c.table.inputs >= 2) {
      t.u8_index = build_u8_index(c.table);
    }
    t.core = std::move(c);
  } else {
    t.core = core::Exact{};
  }
  t.u8_columns = build_u8_columns(t);
  t.u8_output = build_u8_output(t);
  t.pipeline = std::move(p);
  return t;
}

CmsResult<Transform> Transform::with_options(const Profile& source, const Profile& destination,
                                             TransformOptions options) {
  try {
    auto stages =
        link_stages(source, destination, options.intent, options.black_point_compensation);
    if (!stages) {
      return std::unexpected(stages.error());
    }
    Transform t = from_pipeline(pipeline::Pipeline(source.channels(), std::move(*stages)), options);
    mark_lab_source(t, source);
    if (options.intent != Intent::AbsoluteColorimetric) {
      fix_device_white(t, source, destination);
    }
    return t;
  } catch (const std::bad_alloc&) {
    return std::unexpected(CmsError::out_of_memory());
  }
}

CmsResult<Transform> Transform::create(const Profile& source, const Profile& destination,
                                       Intent intent, bool black_point_compensation) {
  return with_options(source, destination, {intent, black_point_compensation, true});
}

CmsResult<Transform> Transform::proof(const Profile& source, const Profile& proof_profile,
                                      const Profile& display, Intent intent,
                                      bool black_point_compensation, bool simulate_paper) {
  try {
    auto first = link_stages(source, proof_profile, intent, black_point_compensation);
    if (!first) {
      return std::unexpected(first.error());
    }
    auto second = simulate_paper
                      ? link_stages(proof_profile, display, Intent::AbsoluteColorimetric, false)
                      : link_stages(proof_profile, display, Intent::RelativeColorimetric, true);
    if (!second) {
      return std::unexpected(second.error());
    }
    std::vector<Stage> stages = std::move(*first);
    stages.emplace_back(Clamp{});
    for (Stage& s : *second) {
      stages.push_back(std::move(s));
    }
    Transform t = from_pipeline(pipeline::Pipeline(source.channels(), std::move(stages)),
                                {intent, black_point_compensation, true});
    mark_lab_source(t, source);
    return t;
  } catch (const std::bad_alloc&) {
    return std::unexpected(CmsError::out_of_memory());
  }
}

std::optional<gpu_matrix_shaper::GpuMatrixShaper> Transform::gpu_matrix_shaper() const {
  const auto* s = std::get_if<core::Shaper>(&core);
  if (inputs != 3 || outputs != 3 || !s) {
    return std::nullopt;
  }
  std::array<gpu_matrix_shaper::Row, 3> rows = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
  if (s->matrix) {
    const auto& m = *s->matrix;
    if (m.rows != 3 || m.cols != 3 || m.matrix.size() != 9 || m.offset.size() != 3) {
      return std::nullopt;
    }
    for (std::size_t r = 0; r < 3; ++r) {
      rows[r] = {m.matrix[3 * r], m.matrix[3 * r + 1], m.matrix[3 * r + 2], m.offset[r]};
    }
  }
  std::optional<std::vector<std::vector<float>>> out_tables;
  if (output_curves) {
    out_tables.emplace();
    for (const auto& c : *output_curves) {
      out_tables->emplace_back(c.begin(), c.end());
    }
  }
  std::optional<std::span<const std::vector<float>>> out_span;
  if (out_tables) {
    out_span = *out_tables;
  }
  return gpu_matrix_shaper::GpuMatrixShaper::from_parts(rows, s->input_tables, out_span);
}

}  // namespace ostrel::cms::transform
