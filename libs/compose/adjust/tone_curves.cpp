// Curve sampling: the natural cubic spline, the piecewise-linear curve map and contours with
// corner points.
#include <cmath>
#include <utility>

#include "compose/adjust/tone.hpp"

namespace ostrel::compose::adjust::tone {
namespace {

struct Pair {
  float x;
  float y;
  bool corner = false;
};

// A stable merge sort whose only test is a.x < b.x, so that pairs with equal or unordered (NaN)
// inputs keep their order; defined for any input, unlike a library sort given such a test.
void stable_sort_by_x(std::vector<Pair>& v) {
  std::vector<Pair> tmp(v.size());
  for (std::size_t width = 1; width < v.size(); width *= 2) {
    for (std::size_t lo = 0; lo < v.size(); lo += 2 * width) {
      std::size_t mid = std::min(lo + width, v.size());
      std::size_t hi = std::min(lo + 2 * width, v.size());
      std::size_t i = lo;
      std::size_t j = mid;
      std::size_t o = lo;
      while (i < mid && j < hi) {
        tmp[o++] = (v[j].x < v[i].x) ? v[j++] : v[i++];
      }
      while (i < mid) {
        tmp[o++] = v[i++];
      }
      while (j < hi) {
        tmp[o++] = v[j++];
      }
    }
    v.swap(tmp);
  }
}

// Drops every pair within 1e-6 of the input of the last pair kept before it.
void drop_near_duplicates(std::vector<Pair>& v) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (kept > 0 && std::fabs(v[i].x - v[kept - 1].x) < 1e-6f) {
      continue;
    }
    v[kept++] = v[i];
  }
  v.resize(kept);
}

std::vector<Pair> pairs_of(std::span<const CurvePoint> points) {
  std::vector<Pair> out;
  out.reserve(points.size());
  for (const auto& p : points) {
    out.push_back({p.input, p.output});
  }
  return out;
}

float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

Table spline_samples(const std::vector<Pair>& pts, std::size_t n_samples) {
  std::size_t n = pts.size();
  std::vector<double> x(n);
  std::vector<double> y(n);
  for (std::size_t i = 0; i < n; ++i) {
    x[i] = pts[i].x;
    y[i] = pts[i].y;
  }
  std::vector<double> m(n, 0.0);
  if (n >= 3) {
    std::vector<double> a(n, 0.0);
    std::vector<double> b(n, 0.0);
    for (std::size_t i = 1; i + 1 < n; ++i) {
      double h0 = x[i] - x[i - 1];
      double h1 = x[i + 1] - x[i];
      double t = (h0 + h1) / 3.0 - (h0 / 6.0) * a[i - 1];
      a[i] = (h1 / 6.0) / t;
      b[i] = ((y[i + 1] - y[i]) / h1 - (y[i] - y[i - 1]) / h0 - (h0 / 6.0) * b[i - 1]) / t;
    }
    for (std::size_t i = n - 2; i >= 1; --i) {
      m[i] = b[i] - a[i] * m[i + 1];
    }
  }
  Table out(n_samples);
  float divisor = static_cast<float>(n_samples - 1);
  std::size_t j = 1;
  for (std::size_t i = 0; i < n_samples; ++i) {
    float u = static_cast<float>(i) / divisor;
    double ud = u;
    float value = 0;
    if (ud <= x[0]) {
      value = static_cast<float>(y[0]);
    } else if (ud >= x[n - 1]) {
      value = static_cast<float>(y[n - 1]);
    } else {
      while (j < n - 1 && !(ud <= x[j])) {
        ++j;
      }
      std::size_t lo = j - 1;
      std::size_t hi = j;
      double h = x[hi] - x[lo];
      double aa = (x[hi] - ud) / h;
      double bb = (ud - x[lo]) / h;
      double v = aa * y[lo] + bb * y[hi] +
                 h * (h * ((aa * aa * aa - aa) * m[lo] + (bb * bb * bb - bb) * m[hi])) / 6.0;
      value = static_cast<float>(v);
    }
    out[i] = clamp01(value);
  }
  return out;
}

}  // namespace

Table identity_table(std::size_t n) {
  Table t(n);
  float divisor = static_cast<float>(n > 1 ? n - 1 : 1);
  for (std::size_t i = 0; i < n; ++i) {
    t[i] = static_cast<float>(i) / divisor;
  }
  return t;
}

Table curve_samples(std::span<const CurvePoint> points, std::size_t n) {
  std::vector<Pair> pts = pairs_of(points);
  stable_sort_by_x(pts);
  drop_near_duplicates(pts);
  if (pts.size() < 2 || n < 2) {
    return identity_table(n);
  }
  return spline_samples(pts, n);
}

Table curve_map_lut(std::span<const CurvePoint> points) {
  std::vector<Pair> pts;
  for (const auto& p : points) {
    if (std::isfinite(p.input) && std::isfinite(p.output)) {
      pts.push_back({p.input, p.output});
    }
  }
  stable_sort_by_x(pts);
  drop_near_duplicates(pts);
  if (pts.empty()) {
    return identity_table();
  }
  Table out(TABLE_SIZE);
  const Pair& first = pts.front();
  const Pair& last = pts.back();
  std::size_t k = 0;
  for (std::size_t i = 0; i < TABLE_SIZE; ++i) {
    float x = static_cast<float>(i) / 4095.0f;
    float value = 0;
    if (x <= first.x) {
      value = first.y;
    } else if (x >= last.x) {
      value = last.y;
    } else {
      while (k + 1 < pts.size() && pts[k + 1].x < x) {
        ++k;
      }
      if (k + 1 >= pts.size()) {
        value = last.y;
      } else {
        const Pair& a = pts[k];
        const Pair& b = pts[k + 1];
        float f = b.x > a.x ? (x - a.x) / (b.x - a.x) : 0.0f;
        value = a.y + (b.y - a.y) * f;
      }
    }
    out[i] = clamp01(value);
  }
  return out;
}

Table contour_curve_lut(std::span<const CurvePoint> points, const std::vector<bool>& corners) {
  std::vector<Pair> pts = pairs_of(points);
  bool any_corner = false;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    pts[i].corner = i < corners.size() && corners[i];
    any_corner = any_corner || pts[i].corner;
  }
  if (!any_corner) {
    return curve_samples(points, TABLE_SIZE);
  }
  stable_sort_by_x(pts);
  drop_near_duplicates(pts);
  if (pts.size() < 2) {
    return curve_samples(points, TABLE_SIZE);
  }
  Table out;
  std::size_t start = 0;
  bool first_run = true;
  while (start + 1 < pts.size()) {
    std::size_t end = start + 1;
    while (end + 1 < pts.size() && !pts[end].corner) {
      ++end;
    }
    std::vector<CurvePoint> run;
    for (std::size_t i = start; i <= end; ++i) {
      run.push_back({pts[i].x, pts[i].y});
    }
    Table samples = curve_samples(run, TABLE_SIZE);
    if (first_run) {
      out = std::move(samples);
      first_run = false;
    } else {
      float from = pts[start].x;
      for (std::size_t i = 0; i < TABLE_SIZE; ++i) {
        if (static_cast<float>(i) / 4095.0f >= from) {
          out[i] = samples[i];
        }
      }
    }
    start = end;
  }
  return out;
}

}  // namespace ostrel::compose::adjust::tone
