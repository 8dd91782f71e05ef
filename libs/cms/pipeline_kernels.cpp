// The plane kernels of block evaluation, compiled once per instruction set and chosen once per
// process. Each set is the same source (pipeline_lanes.hpp) with the same operations in the same
// order; only the number of lanes a machine instruction carries differs, so every set computes
// the same values. The kernels and every helper they use are compiled under the set's target
// (a per-function target alone would leave the helpers' wide vector operations split up).
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <variant>

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>
#define OSTREL_CMS_WIDE_KERNELS 1
#endif

#include "cms/pipeline_plan.hpp"
#include "cms/pipeline_steps.hpp"

// The wide vectors never cross a call (every helper is inlined into the kernels), so the warnings
// about how a call would pass them do not apply. They come at the end of the file, hence no pop.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace ostrel::cms::pipeline::plan {
namespace {

// The reduction tables of the lane power function: 1 / c and log2 c for c = 1 + j / 128, and
// 2^(i / 64), each the correctly rounded double (or within a unit of it).
struct PowerTables {
  std::array<double, 129> inv_c;
  std::array<double, 129> log2_c;
  std::array<double, 64> exp2_i;
};

const PowerTables& power_tables() {
  static const PowerTables TABLES = [] {
    PowerTables t{};
    for (std::size_t j = 0; j <= 128; ++j) {
      double c = 1.0 + static_cast<double>(j) / 128.0;
      t.inv_c[j] = 1.0 / c;
      t.log2_c[j] = std::log2(c);
    }
    for (std::size_t i = 0; i < 64; ++i) {
      t.exp2_i[i] = std::exp2(static_cast<double>(i) / 64.0);
    }
    return t;
  }();
  return TABLES;
}

#define OSTREL_CMS_LANE_SET 0
namespace baseline {
#include "cms/pipeline_lanes.hpp"
}  // namespace baseline
#undef OSTREL_CMS_LANE_SET

#ifdef OSTREL_CMS_WIDE_KERNELS
#pragma GCC push_options
#pragma GCC target("avx2")
#define OSTREL_CMS_LANE_SET 1
namespace avx2 {
#include "cms/pipeline_lanes.hpp"
}  // namespace avx2
#undef OSTREL_CMS_LANE_SET
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx512f")
#define OSTREL_CMS_LANE_SET 2
namespace avx512 {
#include "cms/pipeline_lanes.hpp"
}  // namespace avx512
#undef OSTREL_CMS_LANE_SET
#pragma GCC pop_options
#endif

struct Supported {
  std::array<Kernels, 3> sets;
  std::size_t count = 0;
};

Supported find_supported() {
  Supported s;
#ifdef OSTREL_CMS_WIDE_KERNELS
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f")) {
    s.sets[s.count++] = avx512::KERNELS;
  }
  if (__builtin_cpu_supports("avx2")) {
    s.sets[s.count++] = avx2::KERNELS;
  }
#endif
  s.sets[s.count++] = baseline::KERNELS;
  return s;
}

}  // namespace

std::span<const Kernels> supported_kernels() {
  static const Supported SUPPORTED = find_supported();
  return std::span<const Kernels>(SUPPORTED.sets.data(), SUPPORTED.count);
}

const Kernels& kernels() {
  static const Kernels& WIDEST = supported_kernels().front();
  return WIDEST;
}

}  // namespace ostrel::cms::pipeline::plan
