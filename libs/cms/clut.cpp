// Colour lookup-table construction and interpolation.
#include "cms/clut.hpp"

#include <cassert>

#include "cms/error.hpp"

namespace ostrel::cms::clut {

Clut::Clut(std::vector<std::size_t> g, std::size_t outs, std::vector<float> s)
    : grid(std::move(g)), outputs(outs), samples(std::move(s)), inputs(grid.size()) {
  if (inputs < 1 || inputs > MAX_CHANNELS || outputs < 1 || outputs > MAX_CHANNELS) {
    fatal("bad CLUT dimensions");
  }
  strides.assign(inputs, 0);
  std::size_t stride = outputs;
  for (std::size_t d = inputs; d-- > 0;) {
    strides[d] = stride;
    stride *= std::max<std::size_t>(grid[d], 1);
  }
  if (samples.size() != stride) {
    fatal("CLUT data length");
  }
}

AxisPos Clut::locate(std::size_t axis, float v) const {
  std::size_t n = grid[axis];
  if (n < 2) {
    return {};
  }
  if (v < 0.0f) {
    v = 0.0f;
  }
  if (v > 1.0f) {
    v = 1.0f;
  }
  float p = v * static_cast<float>(n - 1);
  std::size_t i = p > 0.0f ? static_cast<std::size_t>(p) : 0;
  i = std::min(i, n - 2);
  return {i * strides[axis], p - static_cast<float>(i), strides[axis]};
}

void Clut::tetra(std::size_t base, const std::array<std::size_t, 3>& steps,
                 const std::array<float, 3>& f, std::span<float> out) const {
  tetra_kernel(samples.data(), base, steps[0], steps[1], steps[2], f[0], f[1], f[2],
               std::min(outputs, out.size()), out.data());
}

void Clut::tetra_pub(std::size_t base, const std::array<std::size_t, 3>& steps,
                     const std::array<float, 3>& f, std::array<float, 15>& out) const {
  tetra_kernel(samples.data(), base, steps[0], steps[1], steps[2], f[0], f[1], f[2],
               std::min<std::size_t>(outputs, 15), out.data());
}

void Clut::eval1(std::span<float> out, float x) const {
  std::size_t count = std::min(outputs, out.size());
  if (grid[0] < 2) {
    for (std::size_t k = 0; k < count; ++k) {
      out[k] = samples[k];
    }
    return;
  }
  AxisPos a = locate(0, x);
  const float* d0 = samples.data() + a.offset;
  const float* d1 = d0 + a.step;
  for (std::size_t k = 0; k < count; ++k) {
    out[k] = d0[k] + a.fraction * (d1[k] - d0[k]);
  }
}

void Clut::eval_multilinear(std::span<const float> in, std::span<float> out) const {
  assert(in.size() >= inputs && out.size() >= outputs);
  std::array<float, MAX_CHANNELS> fraction{};
  std::array<std::size_t, MAX_CHANNELS> step{};
  std::size_t base = 0;
  std::size_t active = 0;
  for (std::size_t d = 0; d < inputs; ++d) {
    AxisPos a = locate(d, in[d]);
    base += a.offset;
    if (a.step != 0) {
      fraction[active] = a.fraction;
      step[active] = a.step;
      ++active;
    }
  }
  for (std::size_t k = 0; k < outputs; ++k) {
    out[k] = 0.0f;
  }
  if (active == 0) {
    for (std::size_t k = 0; k < outputs; ++k) {
      out[k] = samples[base + k];
    }
    return;
  }
  std::size_t corners = std::size_t{1} << active;
  for (std::size_t mask = 0; mask < corners; ++mask) {
    float weight = 1.0f;
    std::size_t node = base;
    for (std::size_t j = 0; j < active; ++j) {
      if (mask & (std::size_t{1} << j)) {
        weight = weight * fraction[j];
        node += step[j];
      } else {
        weight = weight * (1.0f - fraction[j]);
      }
    }
    if (weight == 0.0f) {
      continue;
    }
    for (std::size_t k = 0; k < outputs; ++k) {
      out[k] = out[k] + weight * samples[node + k];
    }
  }
}

void Clut::eval(std::span<const float> in, std::span<float> out) const {
  if (lab_input) {
    eval_multilinear(in, out);
    return;
  }
  switch (inputs) {
    case 1:
      eval1(out, in[0]);
      return;
    case 3: {
      AxisPos x = locate(0, in[0]);
      AxisPos y = locate(1, in[1]);
      AxisPos z = locate(2, in[2]);
      tetra_kernel(samples.data(), x.offset + y.offset + z.offset, x.step, y.step, z.step,
                   x.fraction, y.fraction, z.fraction, std::min(outputs, out.size()), out.data());
      return;
    }
    case 4: {
      assert(out.size() >= outputs);
      AxisPos w = locate(0, in[0]);
      AxisPos x = locate(1, in[1]);
      AxisPos y = locate(2, in[2]);
      AxisPos z = locate(3, in[3]);
      std::size_t base = w.offset + x.offset + y.offset + z.offset;
      std::array<float, 15> a{};
      tetra_kernel(samples.data(), base, x.step, y.step, z.step, x.fraction, y.fraction, z.fraction,
                   outputs, a.data());
      if (w.fraction > 0.0f && w.step != 0) {
        std::array<float, 15> b{};
        tetra_kernel(samples.data(), base + w.step, x.step, y.step, z.step, x.fraction, y.fraction,
                     z.fraction, outputs, b.data());
        for (std::size_t k = 0; k < outputs; ++k) {
          out[k] = a[k] + w.fraction * (b[k] - a[k]);
        }
      } else {
        for (std::size_t k = 0; k < outputs; ++k) {
          out[k] = a[k];
        }
      }
      return;
    }
    default:
      eval_multilinear(in, out);
  }
}

}  // namespace ostrel::cms::clut
