// How the block evaluation of a pipeline computes each curve, decided once per call, and the
// plane kernels that carry it out: one set per instruction set, the widest the processor
// supports chosen once per process.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "cms/curve.hpp"
#include "cms/pipeline.hpp"

namespace ostrel::cms::pipeline::plan {

// Colours per block; a multiple of the lane count of every kernel.
inline constexpr std::size_t BLOCK = 256;
inline constexpr std::size_t LANES = 8;

enum class Route : std::uint8_t {
  Skip,          // identity
  Value,         // the one-colour curve step on each value
  Table,         // linear interpolation in a sampled table
  TableInverse,  // inverse of a sampled table, its direction and flat ends found once
  SignedPow,     // sign(x) |x|^p
  Para1,
  Para2,
  Para3,
  Para4,
  InvPara1,
  InvPara2,
  InvPara3,
  InvPara4,
};

// The constants of a parametric or gamma curve, computed by the same expressions the curve code
// evaluates on every call.
struct Power {
  double p = 1.0;  // the exponent: g forwards, 1 / g inverted
  double a = 0.0;
  double b = 0.0;
  double c = 0.0;
  double d = 0.0;
  double e = 0.0;
  double f = 0.0;
  double threshold = 0.0;  // forwards d or -b / a; inverted, the curve's value at d
  double floor = 0.0;      // inverted: -b / a, the result for non-positive arguments
  double inv_a = 0.0;      // inverted: 1 / a
  bool mirror = false;     // type 3 with b = d = 0 is odd: negative values take the scalar step
  bool c_zero = false;
};

struct CurvePlan {
  Route route = Route::Skip;
  bool inverse = false;
  const curve::Curve* curve = nullptr;
  Power power;
  bool ascending = true;
  float low_edge = 0.0f;
  float high_edge = 1.0f;
};

CurvePlan forward(const curve::Curve& c);
CurvePlan inverse(const curve::Curve& c);

// One plane of BLOCK values per channel.
using Planes = std::array<std::array<float, BLOCK>, MAX_CHANNELS>;

struct Kernels {
  const char* name;  // the instruction set
  // Applies the curve to the first n values of a plane; values up to the next multiple of LANES
  // must be initialised and may be overwritten.
  void (*curve_plane)(const CurvePlan& plan, float* v, std::size_t n);
  // The matrix over the first `groups` values (a multiple of LANES) of the input planes, into
  // the first `rows` output planes.
  void (*matrix_planes)(const stage::Matrix& m, const Planes& in, Planes& out, std::size_t groups);
  // The first `channels` samples of n interleaved colours into planes, and back.
  void (*split)(const float* src, std::size_t stride, std::size_t channels, Planes& v,
                std::size_t n);
  void (*join)(const Planes& v, float* dst, std::size_t stride, std::size_t channels,
               std::size_t n);
};

// The sets this processor runs, widest first; the last is the baseline every machine has.
std::span<const Kernels> supported_kernels();
// The widest of them.
const Kernels& kernels();

// Pipeline::eval_rows through the given kernel set.
void eval_rows(const Pipeline& p, const Kernels& k, const float* src, std::size_t src_stride,
               float* dst, std::size_t dst_stride, std::size_t count);

}  // namespace ostrel::cms::pipeline::plan
