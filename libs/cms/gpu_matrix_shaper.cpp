// Packing of matrix-shaper tables for the GPU canvas.
#include "cms/gpu_matrix_shaper.hpp"

#include <cmath>
#include <limits>

namespace ostrel::cms::gpu_matrix_shaper {

std::optional<std::vector<Entry>> pack_table(std::span<const std::vector<float>> tables,
                                             std::size_t length, bool fourth_power_ramp) {
  std::vector<Entry> out(length);
  if (tables.empty()) {
    for (std::size_t k = 0; k < length; ++k) {
      float v;
      if (fourth_power_ramp) {
        float t = static_cast<float>(k) / static_cast<float>(length - 1);
        v = t * t * t * t;
      } else {
        v = static_cast<float>(k) / static_cast<float>(length - 1);
      }
      out[k] = {v, v, v, 1.0f};
    }
  } else {
    if (tables.size() != 3) {
      return std::nullopt;
    }
    for (const auto& t : tables) {
      if (t.size() != length) {
        return std::nullopt;
      }
    }
    for (std::size_t k = 0; k < length; ++k) {
      out[k] = {tables[0][k], tables[1][k], tables[2][k], 1.0f};
    }
  }
  for (std::size_t k = 0; k < length; ++k) {
    for (int c = 0; c < 3; ++c) {
      if (!std::isfinite(out[k][c])) {
        return std::nullopt;
      }
      if (k > 0 && !std::isfinite(out[k][c] - out[k - 1][c])) {
        return std::nullopt;
      }
    }
  }
  return out;
}

std::optional<GpuMatrixShaper> GpuMatrixShaper::from_parts(
    const std::array<Row, 3>& rows, std::span<const std::vector<float>> input_tables,
    std::optional<std::span<const std::vector<float>>> output_tables) {
  for (const auto& row : rows) {
    for (float v : row) {
      if (!std::isfinite(v)) {
        return std::nullopt;
      }
    }
  }
  auto input = pack_table(input_tables, 4097, false);
  if (!input) {
    return std::nullopt;
  }
  auto output =
      pack_table(output_tables.value_or(std::span<const std::vector<float>>()), 4096, true);
  if (!output) {
    return std::nullopt;
  }
  std::array<double, 3> largest{};
  for (const auto& e : *input) {
    for (int c = 0; c < 3; ++c) {
      largest[c] = std::max(largest[c], std::fabs(static_cast<double>(e[c])));
    }
  }
  for (const auto& row : rows) {
    double bound = std::fabs(static_cast<double>(row[0])) * largest[0] +
                   std::fabs(static_cast<double>(row[1])) * largest[1] +
                   std::fabs(static_cast<double>(row[2])) * largest[2] +
                   std::fabs(static_cast<double>(row[3]));
    if (!(bound <= static_cast<double>(std::numeric_limits<float>::max()))) {
      return std::nullopt;
    }
  }
  return GpuMatrixShaper{std::move(*input), std::move(*output), rows};
}

}  // namespace ostrel::cms::gpu_matrix_shaper
