// Colour lookup tables: a colour function of 1 to 15 inputs sampled on a rectangular grid and
// interpolated per colour, linearly for one input, tetrahedrally for three, tetrahedrally and
// linearly for four and multilinearly otherwise. Every operation is rounded separately in single
// precision, so vector and scalar loops give identical results.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/parallel.hpp"

namespace ostrel::cms::clut {

inline constexpr std::size_t MAX_CHANNELS = 15;

// Position of one input value on an axis: the sample offset of the lower node, the fraction
// inside the cell and the axis step (0 for an axis of fewer than two points).
struct AxisPos {
  std::size_t offset = 0;
  float fraction = 0.0f;
  std::size_t step = 0;
};

struct Clut {
  std::vector<std::size_t> grid;  // points per input axis
  std::size_t outputs = 0;
  // Outputs of one node together; first input slowest, last fastest.
  std::vector<float> samples;
  std::vector<std::size_t> strides;  // sample distance between neighbours along each axis
  std::size_t inputs = 0;
  // The inputs are Lab (the connection-space side of a table). The tetrahedral split follows the
  // cube diagonal, the neutral axis of RGB-like inputs but not of Lab, where it bends greys and
  // dark colours; such tables are interpolated multilinearly instead.
  bool lab_input = false;

  Clut() = default;
  // Stops the process unless 1..15 inputs and outputs and samples of the grid's exact length;
  // callers validate first.
  Clut(std::vector<std::size_t> grid, std::size_t outputs, std::vector<float> samples);

  // Evaluates fn(inputs, outputs) at every node, in node order on the calling thread, with the
  // coordinates index / (size - 1) in single precision (0 for an axis of fewer than two points).
  template <class F>
  static Clut sample(std::vector<std::size_t> grid, std::size_t outputs, F&& fn);
  // The same table with the slices of the first axis evaluated on the worker pool; fn must be
  // safe to call from several threads. The result equals the sequential one.
  template <class F>
  static Clut sample_parallel(std::vector<std::size_t> grid, std::size_t outputs, F&& fn);

  // Interpolates one colour: `in` holds at least `inputs` values, `out` room for `outputs`.
  // Linear for one input, tetrahedral for three, tetrahedral and linear for four, multilinear
  // otherwise and for Lab inputs.
  void eval(std::span<const float> in, std::span<float> out) const;
  void eval1(std::span<float> out, float x) const;
  void eval_multilinear(std::span<const float> in, std::span<float> out) const;
  // The six-case tetrahedral kernel; writes min(outputs, out.size()) values.
  void tetra(std::size_t base, const std::array<std::size_t, 3>& steps,
             const std::array<float, 3>& fractions, std::span<float> out) const;
  // The same kernel into a fixed buffer of 15 values, for the 8-bit pixel runner.
  void tetra_pub(std::size_t base, const std::array<std::size_t, 3>& steps,
                 const std::array<float, 3>& fractions, std::array<float, 15>& out) const;

  AxisPos locate(std::size_t axis, float v) const;
};

// The tetrahedral kernel over `count` outputs; the order of every operation is fixed.
inline void tetra_kernel(const float* data, std::size_t base, std::size_t sx, std::size_t sy,
                         std::size_t sz, float fx, float fy, float fz, std::size_t count,
                         float* out) {
  std::size_t c1;
  std::size_t c2;
  float w1;
  float w2;
  float w3;
  if (fx >= fy) {
    if (fy >= fz) {
      c1 = base + sx, c2 = base + sx + sy, w1 = fx, w2 = fy, w3 = fz;
    } else if (fx >= fz) {
      c1 = base + sx, c2 = base + sx + sz, w1 = fx, w2 = fz, w3 = fy;
    } else {
      c1 = base + sz, c2 = base + sx + sz, w1 = fz, w2 = fx, w3 = fy;
    }
  } else if (fx >= fz) {
    c1 = base + sy, c2 = base + sx + sy, w1 = fy, w2 = fx, w3 = fz;
  } else if (fy >= fz) {
    c1 = base + sy, c2 = base + sy + sz, w1 = fy, w2 = fz, w3 = fx;
  } else {
    c1 = base + sz, c2 = base + sy + sz, w1 = fz, w2 = fy, w3 = fx;
  }
  std::size_t c3 = base + sx + sy + sz;
  const float* d0 = data + base;
  const float* d1 = data + c1;
  const float* d2 = data + c2;
  const float* d3 = data + c3;
  for (std::size_t k = 0; k < count; ++k) {
    out[k] = ((d0[k] + w1 * (d1[k] - d0[k])) + w2 * (d2[k] - d1[k])) + w3 * (d3[k] - d2[k]);
  }
}

template <class F>
Clut Clut::sample(std::vector<std::size_t> grid, std::size_t outputs, F&& fn) {
  std::size_t nodes = 1;
  for (std::size_t g : grid) {
    nodes *= g;
  }
  std::vector<float> samples(nodes * outputs, 0.0f);
  std::array<float, 16> coords{};
  std::size_t dims = grid.size();
  for (std::size_t t = 0; t < nodes; ++t) {
    std::size_t rest = t;
    for (std::size_t d = dims; d-- > 0;) {
      std::size_t idx = rest % grid[d];
      rest /= grid[d];
      coords[d] = grid[d] >= 2 ? static_cast<float>(idx) / static_cast<float>(grid[d] - 1) : 0.0f;
    }
    fn(std::span<const float>(coords.data(), dims),
       std::span<float>(samples.data() + t * outputs, outputs));
  }
  return Clut(std::move(grid), outputs, std::move(samples));
}

namespace detail {
inline void node_coords(std::size_t t, const std::vector<std::size_t>& grid, float* coords) {
  std::size_t rest = t;
  for (std::size_t d = grid.size(); d-- > 0;) {
    std::size_t idx = rest % grid[d];
    rest /= grid[d];
    coords[d] = grid[d] >= 2 ? static_cast<float>(idx) / static_cast<float>(grid[d] - 1) : 0.0f;
  }
}
}  // namespace detail

template <class F>
Clut Clut::sample_parallel(std::vector<std::size_t> grid, std::size_t outputs, F&& fn) {
  std::size_t nodes = 1;
  for (std::size_t g : grid) {
    nodes *= g;
  }
  std::vector<float> samples(nodes * outputs, 0.0f);
  std::size_t slices = grid.empty() ? 0 : grid[0];
  std::size_t per_slice = slices == 0 ? 0 : nodes / slices;
  std::size_t dims = grid.size();
  base::parallel_for(slices, [&](std::size_t slice) {
    std::array<float, 16> coords{};
    for (std::size_t t = slice * per_slice; t < (slice + 1) * per_slice; ++t) {
      detail::node_coords(t, grid, coords.data());
      fn(std::span<const float>(coords.data(), dims),
         std::span<float>(samples.data() + t * outputs, outputs));
    }
  });
  return Clut(std::move(grid), outputs, std::move(samples));
}

}  // namespace ostrel::cms::clut
