// Feathering: the extended box approximation of a Gaussian. Each of three passes per direction has
// a third of the variance; a box of integer radius r gets a fractional weight on its two outer
// neighbours so that its variance is exact.
#include "vector/feather.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "base/parallel.hpp"
#include "raster/memory.hpp"

namespace ostrel::vector::feather {

namespace {

std::int32_t saturate_i32(double v) {
  if (std::isnan(v)) {
    return 0;
  }
  if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(v);
}

struct Params {
  std::size_t r = 0;
  std::size_t pad = 3;
  float alpha = 0.0f;
};

Params params_for(float sigma) {
  double s = std::min<double>(sigma, MAX_SIGMA);
  double v = s * s / 3.0;
  double r0 = std::floor((std::sqrt(12.0 * v + 1.0) - 1.0) / 2.0);
  auto r = static_cast<std::size_t>(std::max(r0, 0.0));
  auto box = [](std::size_t k) {
    return static_cast<double>(k) * static_cast<double>(k + 1) / 3.0;
  };
  while (r > 0 && box(r) > v) {
    --r;
  }
  while (box(r + 1) <= v) {
    ++r;
  }
  double rd = static_cast<double>(r);
  double a = (2.0 * rd + 1.0) * (box(r) - v) / (2.0 * v - 2.0 * (rd + 1.0) * (rd + 1.0));
  Params p;
  p.r = r;
  p.alpha = static_cast<float>(std::clamp(a, 0.0, 1.0));
  p.pad = 3 * (r + 1);
  return p;
}

// Scratch of one worker: two padded line buffers.
struct Lines {
  std::vector<float> p;
  std::vector<float> q;
};

// Three extended box passes over one line, edges replicated into the padding.
void blur_padded_line(float* line, std::size_t n, Lines& lines, const Params& prm) {
  if (n == 0) {
    return;
  }
  const std::size_t pad = prm.pad;
  const std::size_t m = n + 2 * pad;
  lines.p.resize(m);
  lines.q.resize(m);
  float* p = lines.p.data();
  float* q = lines.q.data();
  std::fill(p, p + pad, line[0]);
  std::copy(line, line + n, p + pad);
  std::fill(p + pad + n, p + m, line[n - 1]);
  const auto r = static_cast<std::ptrdiff_t>(prm.r);
  const auto last = static_cast<std::ptrdiff_t>(m) - 1;
  auto c = [last](std::ptrdiff_t i) { return i < 0 ? 0 : (i > last ? last : i); };
  const float alpha = prm.alpha;
  const float norm = static_cast<float>(2 * prm.r + 1) + 2.0f * alpha;
  for (int pass = 0; pass < 3; ++pass) {
    std::copy(p, p + m, q);
    float sum = 0.0f;
    for (std::ptrdiff_t t = -r; t <= r; ++t) {
      sum += q[c(t)];
    }
    for (std::ptrdiff_t i = 0; i <= last; ++i) {
      p[i] = (sum + alpha * (q[c(i - r - 1)] + q[c(i + r + 1)])) / norm;
      sum = sum + q[c(i + r + 1)] - q[c(i - r)];
    }
  }
  std::copy(p + pad, p + pad + n, line);
}

// Blurs `count` consecutive lines of `length` values in parallel, a few lines per task.
void blur_lines(float* data, std::size_t count, std::size_t length, const Params& prm) {
  const std::size_t per_task = std::max<std::size_t>(1, 16384 / std::max<std::size_t>(length, 1));
  const std::size_t tasks = (count + per_task - 1) / per_task;
  base::parallel_for(tasks, [&](std::size_t k) {
    Lines lines;
    std::size_t end = std::min(count, (k + 1) * per_task);
    for (std::size_t i = k * per_task; i < end; ++i) {
      blur_padded_line(data + i * length, length, lines, prm);
    }
  });
}

// Value (x, y) of a width x height grid goes to x * height + y, in 32 x 32 blocks.
void transpose(const float* src, float* dst, std::size_t width, std::size_t height) {
  constexpr std::size_t B = 32;
  const std::size_t row_blocks = (height + B - 1) / B;
  base::parallel_for(row_blocks, [&](std::size_t rb) {
    std::size_t y0 = rb * B;
    std::size_t y1 = std::min(height, y0 + B);
    for (std::size_t x0 = 0; x0 < width; x0 += B) {
      std::size_t x1 = std::min(width, x0 + B);
      for (std::size_t y = y0; y < y1; ++y) {
        for (std::size_t x = x0; x < x1; ++x) {
          dst[x * height + y] = src[y * width + x];
        }
      }
    }
  });
}

}  // namespace

float feather_sigma(float radius) {
  if (!std::isfinite(radius)) {
    return 0.0f;
  }
  return std::clamp(radius, 0.0f, MAX_SIGMA);
}

geom::Rect grow(const geom::Rect& rect, float sigma) {
  if (rect.is_empty()) {
    return rect;
  }
  double s = std::isfinite(sigma) ? std::clamp(sigma, 0.0f, MAX_SIGMA) : 0.0f;
  auto n = static_cast<std::int32_t>(std::ceil(3.0 * s)) + 2;
  return rect.inflate(n);
}

geom::Rect path_area(const doc::vector::Path& path, float sigma) {
  auto bounds = path.control_bounds();
  if (!bounds) {
    return {};
  }
  const auto& b = *bounds;
  geom::Rect r{saturate_i32(std::floor(b[0]) - 2.0), saturate_i32(std::floor(b[1]) - 2.0),
               saturate_i32(std::ceil(b[2]) + 2.0), saturate_i32(std::ceil(b[3]) + 2.0)};
  if (r.is_empty()) {
    return r;
  }
  return grow(r, sigma);
}

void gaussian(std::span<float> values, std::size_t width, std::size_t height, float sigma) {
  std::size_t count = 0;
  if (width == 0 || height == 0 || __builtin_mul_overflow(width, height, &count) ||
      count != values.size() || !std::isfinite(sigma) || !(sigma > 0.0f)) {
    return;
  }
  const Params prm = params_for(sigma);
  std::vector<float> transposed;
  if (raster::admit_reservation(count * sizeof(float))) {
    transposed.resize(count);
  }
  if (transposed.size() != count) {
    // Low memory: one line at a time, rows and then columns, in place.
    Lines lines;
    std::vector<float> line(std::max(width, height));
    for (std::size_t y = 0; y < height; ++y) {
      blur_padded_line(values.data() + y * width, width, lines, prm);
    }
    for (std::size_t x = 0; x < width; ++x) {
      for (std::size_t y = 0; y < height; ++y) {
        line[y] = values[y * width + x];
      }
      blur_padded_line(line.data(), height, lines, prm);
      for (std::size_t y = 0; y < height; ++y) {
        values[y * width + x] = line[y];
      }
    }
    return;
  }
  blur_lines(values.data(), height, width, prm);
  transpose(values.data(), transposed.data(), width, height);
  blur_lines(transposed.data(), width, height, prm);
  transpose(transposed.data(), values.data(), height, width);
}

}  // namespace ostrel::vector::feather
