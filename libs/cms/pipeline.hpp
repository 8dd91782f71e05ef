// Staged colour pipelines: the executable form of every colour conversion. A pipeline turns one
// colour of `inputs` channels into one of `outputs` channels through an ordered list of stages;
// evaluation reads the pipeline only and keeps its working values on the stack.
#pragma once

#include <cstddef>
#include <span>
#include <variant>
#include <vector>

#include "cms/clut.hpp"
#include "cms/curve.hpp"
#include "cms/math.hpp"

namespace ostrel::cms::pipeline {

inline constexpr std::size_t MAX_CHANNELS = 16;

namespace stage {

struct Curves {
  std::vector<curve::Curve> curves;
  friend bool operator==(const Curves&, const Curves&) = default;
};
struct InverseCurves {
  std::vector<curve::Curve> curves;
  friend bool operator==(const InverseCurves&, const InverseCurves&) = default;
};
// Affine map of `cols` inputs to `rows` outputs: matrix row-major, one offset per row.
struct Matrix {
  std::vector<double> matrix;
  std::vector<double> offset;
  std::size_t rows = 0;
  std::size_t cols = 0;
  friend bool operator==(const Matrix&, const Matrix&) = default;
};
struct Clut {
  clut::Clut table;
};
struct LabToXyz {};
struct XyzToLab {};
struct DecodeLabV4 {};
struct EncodeLabV4 {};
struct DecodeLabV2 {};
struct EncodeLabV2 {};
struct DecodeXyz {};
struct EncodeXyz {};
struct Clamp {};

}  // namespace stage

using Stage =
    std::variant<stage::Curves, stage::InverseCurves, stage::Matrix, stage::Clut, stage::LabToXyz,
                 stage::XyzToLab, stage::DecodeLabV4, stage::EncodeLabV4, stage::DecodeLabV2,
                 stage::EncodeLabV2, stage::DecodeXyz, stage::EncodeXyz, stage::Clamp>;

namespace stage {
// A 3 x 3 matrix stage with zero offsets.
Stage matrix3(const math::Mat3& m);
}  // namespace stage

struct Pipeline {
  std::vector<Stage> stages;
  std::size_t inputs = 0;
  std::size_t outputs = 0;

  Pipeline() = default;
  // `outputs` follows the last Matrix (its rows) or Clut (its outputs), else `inputs`.
  Pipeline(std::size_t inputs, std::vector<Stage> stages);

  // Evaluates one colour: `in` holds at least `inputs` values, `out` room for `outputs`; exactly
  // `outputs` values are written.
  void eval(std::span<const float> in, std::span<float> out) const;
  // Evaluates `count` interleaved colours: colour i reads `inputs` values at src + i src_stride
  // and writes `outputs` values at dst + i dst_stride; nothing else is written, and src may be
  // dst with the same stride. Each colour gets the values `eval` gives it, except that a result
  // of a gamma or parametric curve power may be one unit in the last place away; zeros,
  // negatives, non-finite values and values outside the curves' usual range give eval's results
  // exactly. Allocates nothing.
  void eval_rows(const float* src, std::size_t src_stride, float* dst, std::size_t dst_stride,
                 std::size_t count) const;
  // Simplifies the stage list in place: drops identity curves and identity matrices, cancels
  // inverse pairs and merges consecutive 3 x 3 matrices.
  void optimize();
};

// Runs the stages over a working buffer of 16 values holding `count` current channels; returns
// the channel count they leave.
std::size_t run_stages(std::span<const Stage> stages, float* buffer, std::size_t count);

}  // namespace ostrel::cms::pipeline
