// Colour transforms between two profiles for one rendering intent, with black-point
// compensation and proofing. A transform keeps its linked, optimised pipeline (the exact path)
// and a fast form chosen once when it is built: a matrix-shaper, a sampled lookup table or
// none. Transforms are immutable and shared read-only between threads; evaluation allocates
// nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "cms/clut.hpp"
#include "cms/error.hpp"
#include "cms/gpu_matrix_shaper.hpp"
#include "cms/intent.hpp"
#include "cms/pipeline.hpp"
#include "cms/profile.hpp"

namespace ostrel::cms::transform {

struct TransformOptions {
  Intent intent = Intent::RelativeColorimetric;
  // Scale the source black onto the destination black (never with absolute colorimetric).
  bool black_point_compensation = true;
  // Float pixels run the whole pipeline instead of the fast form.
  bool exact_float = true;

  friend bool operator==(const TransformOptions&, const TransformOptions&) = default;
};

// The single-precision affine step of a shaper: rows x cols coefficients, one offset per row.
struct ShaperMatrix {
  std::vector<float> matrix;
  std::size_t rows = 0;
  std::size_t cols = 0;
  std::vector<float> offset;
};

namespace core {
// Per-channel curve tables followed by an optional affine step.
struct Shaper {
  std::vector<std::array<float, 256>> input_luts8;  // curve at j / 255, for 8-bit samples
  std::vector<std::vector<float>> input_tables;     // 4097 values: curve at i / 4096
  std::optional<ShaperMatrix> matrix;
};
// The pipeline sampled on a grid (interpolated multilinearly when the source is Lab).
struct Clut {
  clut::Clut table;
};
// No fast form: the pipeline is evaluated stage by stage.
struct Exact {};
}  // namespace core

using Core = std::variant<core::Shaper, core::Clut, core::Exact>;

// For one 8-bit sample value: the sample offset of the lower grid node along one axis and the
// fraction inside the cell.
struct U8Cell {
  std::uint32_t offset = 0;
  float fraction = 0.0f;
};
using U8Index = std::array<U8Cell, 256>;

inline constexpr std::size_t OUTPUT_CURVE_SIZE = 4096;

// The 8-bit encoding of one output channel of a shaper, as a step function of the value after
// the affine step (clamped to 0..1): the byte is `low[bits >> SHIFT]`, plus one when the value
// reaches `threshold[low + 1]`. Built only where that is exact: the output step is monotonic and
// no bucket holds two steps.
struct U8Output {
  static constexpr unsigned SHIFT = 15;
  std::vector<std::uint8_t> low;       // one per bucket of float bit patterns in 0..1
  std::array<float, 257> threshold{};  // least value encoded as k or more; +inf past 255
};
using OutputCurve = std::array<float, OUTPUT_CURVE_SIZE>;

struct Transform {
  pipeline::Pipeline pipeline;  // the full optimised pipeline, including output curves
  std::vector<U8Index> u8_index;
  // Inverse output curves at (k / 4095)^4, one per output channel.
  std::optional<std::vector<OutputCurve>> output_curves;
  Core core = core::Exact{};
  // For a three-channel shaper with a 3 x 3 affine step: column c of the matrix times byte table
  // c, entry 256 c + v, so the 8-bit runner adds three vectors per pixel. Empty when the sums
  // could leave the finite range.
  std::vector<std::array<float, 4>> u8_columns;
  // With `u8_columns`: the byte encoding of each of the three outputs.
  std::vector<U8Output> u8_output;
  std::size_t inputs = 0;
  std::size_t outputs = 0;
  TransformOptions options;

  // With the options { intent, black-point compensation, exact float }.
  static CmsResult<Transform> create(const profile::Profile& source,
                                     const profile::Profile& destination, Intent intent,
                                     bool black_point_compensation);
  static CmsResult<Transform> with_options(const profile::Profile& source,
                                           const profile::Profile& destination,
                                           TransformOptions options);
  // Source to display through the proof device, whose values are clipped to its gamut.
  static CmsResult<Transform> proof(const profile::Profile& source,
                                    const profile::Profile& proof_profile,
                                    const profile::Profile& display, Intent intent,
                                    bool black_point_compensation, bool simulate_paper);
  // Optimises the pipeline and prepares the fast form; never fails.
  static Transform from_pipeline(pipeline::Pipeline pipeline, TransformOptions options);

  std::size_t input_count() const { return inputs; }
  std::size_t output_count() const { return outputs; }

  // The exact path: every stage of the pipeline. Writes the pipeline's outputs.
  void eval(std::span<const float> in, std::span<float> out) const;
  // The fast path through the core and the output curves. Writes `outputs` values.
  void eval_fast(std::span<const float> in, std::span<float> out) const;
  // The output step: output curves, or a copy of the first `outputs` values.
  void finish(const float* s, float* out) const;

  // Pixel runners over interleaved samples; the caller has checked the strides.
  void run_u8(std::span<const std::uint8_t> src, std::size_t src_stride,
              std::span<std::uint8_t> dst, std::size_t dst_stride, std::size_t extra) const;
  void run_u16(std::span<const std::uint16_t> src, std::size_t src_stride,
               std::span<std::uint16_t> dst, std::size_t dst_stride, std::size_t extra) const;
  void run_f32(std::span<const float> src, std::size_t src_stride, std::span<float> dst,
               std::size_t dst_stride, std::size_t extra) const;

  // Whole-buffer conversions, in parallel chunks on the worker pool for large buffers.
  CmsResult<void> convert_u8(std::span<const std::uint8_t> src, std::size_t src_stride,
                             std::span<std::uint8_t> dst, std::size_t dst_stride,
                             bool copy_extra) const;
  CmsResult<void> convert_f32(std::span<const float> src, std::size_t src_stride,
                              std::span<float> dst, std::size_t dst_stride, bool copy_extra) const;
  // Independent byte-buffer pairs of one sample type: 0 8-bit, 1 16-bit, any other float.
  CmsResult<void> convert_bytes_many(
      std::uint8_t sample_code,
      std::vector<std::pair<std::span<const std::uint8_t>, std::span<std::uint8_t>>> jobs,
      std::size_t src_stride, std::size_t dst_stride, bool copy_extra) const;
  // Converts float pixels in place.
  CmsResult<void> apply(std::span<float> data, std::size_t stride) const;

  std::optional<gpu_matrix_shaper::GpuMatrixShaper> gpu_matrix_shaper() const;
};

using SharedTransform = std::shared_ptr<const Transform>;

// Source device to destination device stages for the intent, not yet optimised.
CmsResult<std::vector<pipeline::Stage>> link_stages(const profile::Profile& source,
                                                    const profile::Profile& destination,
                                                    Intent intent, bool black_point_compensation);

// Without a matrix the first `count` values are copied.
void apply_matrix(const std::optional<ShaperMatrix>& m, const float* in, float* out,
                  std::size_t count);

core::Shaper shaper(std::span<const curve::Curve> curves, const pipeline::stage::Matrix* matrix);

// Y of the darkest colour the profile produces for the intent, 0..0.5.
CmsResult<double> black_point(const profile::Profile& p, Intent intent);
// Device values of white in a data colour space, where it has one.
std::optional<std::vector<float>> device_white(const profile::ColorSpace& space);

// A shared transform from the process-wide cache, built on a miss.
CmsResult<SharedTransform> cached(const profile::Profile& source,
                                  const profile::Profile& destination, TransformOptions options);

// Number of entries the process-wide cache holds (for tests and diagnostics).
std::size_t cache_size();

}  // namespace ostrel::cms::transform
