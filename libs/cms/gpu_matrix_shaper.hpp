// The GPU form of a three-channel matrix-shaper display transform: an input curve table of
// 4097 entries, an output curve table of 4096 entries indexed by the fourth root (dense near
// black), and three matrix rows, all plain single-precision numbers for upload.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

namespace ostrel::cms::gpu_matrix_shaper {

using Entry = std::array<float, 4>;  // red, green, blue, 1.0
using Row = std::array<float, 4>;    // m0, m1, m2, offset

struct GpuMatrixShaper {
  std::vector<Entry> input;   // 4097 entries: the input curves at k / 4096
  std::vector<Entry> output;  // 4096 entries: the output curves at (k / 4095)^4
  std::array<Row, 3> rows{};

  // Nothing when a value is not finite, a table has the wrong count or length, or a row could
  // leave the single-precision range.
  static std::optional<GpuMatrixShaper> from_parts(
      const std::array<Row, 3>& rows, std::span<const std::vector<float>> input_tables,
      std::optional<std::span<const std::vector<float>>> output_tables);

  std::span<const Entry> input_table() const { return input; }
  std::span<const Entry> output_table() const { return output; }
  std::array<Row, 3> matrix_rows() const { return rows; }
};

// Packs three tables of `length` values into entries, or the default ramp when none are given.
std::optional<std::vector<Entry>> pack_table(std::span<const std::vector<float>> tables,
                                             std::size_t length, bool fourth_power_ramp);

}  // namespace ostrel::cms::gpu_matrix_shaper
