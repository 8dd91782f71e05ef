// Evaluating, fitting, inverting, splitting, merging and transposing Bezier warp meshes.
#include "geom/warp/mesh.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ostrel::geom::warp {

namespace {

Point lerp(const Point& a, const Point& b, double t) {
  return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
}

// The inverse of the cubic Bernstein matrix sampled at 0, 1/3, 2/3 and 1.
constexpr double FIT[4][4] = {
    {1, 0, 0, 0},
    {-5.0 / 6.0, 3, -1.5, 1.0 / 3.0},
    {1.0 / 3.0, -1.5, 3, -5.0 / 6.0},
    {0, 0, 0, 1},
};

// Index of (col, row) in a grid of `columns` columns, or SIZE_MAX when it cannot be formed.
std::size_t grid_index(std::size_t col, std::size_t row, std::size_t columns) {
  std::size_t scaled = 0;
  if (__builtin_mul_overflow(row, columns, &scaled) ||
      __builtin_add_overflow(scaled, col, &scaled)) {
    return std::numeric_limits<std::size_t>::max();
  }
  return scaled;
}

}  // namespace

std::array<double, 4> bernstein(double t) {
  double a = 1 - t;
  return {a * a * a, 3 * t * a * a, 3 * t * t * a, t * t * t};
}

Located locate(std::span<const double> knots, double t) {
  double clamped = std::isfinite(t) ? std::clamp(t, 0.0, 1.0) : 0.0;
  std::size_t n = knots.size() - 1;
  // Inner knots strictly below the parameter, by bisection over knots[1..n-1].
  std::size_t lo = 1;
  std::size_t hi = n;
  while (lo < hi) {
    std::size_t mid = lo + (hi - lo) / 2;
    if (knots[mid] < clamped) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  std::size_t s = lo - 1;
  double span = knots[s + 1] - knots[s];
  double local = span > 0 ? (clamped - knots[s]) / span : 0.0;
  return {s, local, clamped};
}

BezierMesh BezierMesh::identity(const std::array<double, 4>& bounds, std::size_t nu,
                                std::size_t nv) {
  std::size_t cu = std::clamp<std::size_t>(nu, 1, 64);
  std::size_t cv = std::clamp<std::size_t>(nv, 1, 64);
  std::vector<double> us(cu + 1);
  std::vector<double> vs(cv + 1);
  for (std::size_t i = 0; i <= cu; ++i) {
    us[i] = static_cast<double>(i) / static_cast<double>(cu);
  }
  for (std::size_t i = 0; i <= cv; ++i) {
    vs[i] = static_cast<double>(i) / static_cast<double>(cv);
  }
  auto [x0, y0, x1, y1] = bounds;
  return fit(
      [&](double u, double v) {
        return Point{x0 + u * (x1 - x0), y0 + v * (y1 - y0)};
      },
      std::move(us), std::move(vs));
}

void BezierMesh::put_fitted_patch(std::size_t a, std::size_t b,
                                  const std::array<std::array<Point, 4>, 4>& samples) {
  std::size_t columns = nx();
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      Point sum{};
      for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < 4; ++k) {
          double w = FIT[r][i] * FIT[c][k];
          sum.x += w * samples[i][k].x;
          sum.y += w * samples[i][k].y;
        }
      }
      std::size_t index = grid_index(3 * a + c, 3 * b + r, columns);
      if (index < points.size()) {
        points[index] = sum;
      }
    }
  }
}

Point BezierMesh::point(std::size_t i, std::size_t j) const {
  std::size_t index = grid_index(i, j, nx());
  return index < points.size() ? points[index] : Point{};
}

Point BezierMesh::eval(double u, double v) const {
  if (us.size() < 2 || vs.size() < 2) {
    return {};
  }
  Located lu = locate(us, u);
  Located lv = locate(vs, v);
  auto bu = bernstein(lu.local);
  auto bv = bernstein(lv.local);
  std::size_t columns = nx();
  Point sum{};
  for (std::size_t i = 0; i < 4; ++i) {
    for (std::size_t k = 0; k < 4; ++k) {
      std::size_t index = grid_index(3 * lu.segment + k, 3 * lv.segment + i, columns);
      if (index >= points.size()) {
        return {};
      }
      double w = bv[i] * bu[k];
      sum.x += w * points[index].x;
      sum.y += w * points[index].y;
    }
  }
  return sum;
}

std::pair<double, double> BezierMesh::param_at(const Point& p) const {
  double best = std::numeric_limits<double>::max();
  double u = 0.5;
  double v = 0.5;
  for (int j = 0; j <= 48; ++j) {
    for (int i = 0; i <= 48; ++i) {
      double cu = i / 48.0;
      double cv = j / 48.0;
      Point q = eval(cu, cv);
      double dx = q.x - p.x;
      double dy = q.y - p.y;
      double d = dx * dx + dy * dy;
      if (d < best) {
        best = d;
        u = cu;
        v = cv;
      }
    }
  }
  constexpr double H = 1e-5;
  for (int step = 0; step < 12; ++step) {
    Point at = eval(u, v);
    Point pu = eval(u + H, v);
    Point pv = eval(u, v + H);
    double xu = (pu.x - at.x) / H;
    double yu = (pu.y - at.y) / H;
    double xv = (pv.x - at.x) / H;
    double yv = (pv.y - at.y) / H;
    double det = xu * yv - xv * yu;
    if (std::abs(det) < 1e-12) {
      return {u, v};
    }
    double ex = p.x - at.x;
    double ey = p.y - at.y;
    u = std::clamp(u + (yv * ex - xv * ey) / det, 0.0, 1.0);
    v = std::clamp(v + (xu * ey - yu * ex) / det, 0.0, 1.0);
  }
  return {u, v};
}

bool BezierMesh::split_u(double u) {
  if (us.size() < 2 || !consistent()) {
    return false;
  }
  Located at = locate(us, u);
  std::size_t s = at.segment;
  double t = at.local;
  if (!(us[s + 1] - us[s] > 0) || t < 0.01 || t > 0.99) {
    return false;
  }
  std::size_t columns = nx();
  std::size_t rows = ny();
  std::vector<Point> next;
  next.reserve((columns + 3) * rows);
  for (std::size_t j = 0; j < rows; ++j) {
    const Point* row = points.data() + j * columns;
    next.insert(next.end(), row, row + 3 * s);
    const Point& p0 = row[3 * s];
    const Point& p1 = row[3 * s + 1];
    const Point& p2 = row[3 * s + 2];
    const Point& p3 = row[3 * s + 3];
    Point p01 = lerp(p0, p1, t);
    Point p12 = lerp(p1, p2, t);
    Point p23 = lerp(p2, p3, t);
    Point p012 = lerp(p01, p12, t);
    Point p123 = lerp(p12, p23, t);
    Point p0123 = lerp(p012, p123, t);
    next.insert(next.end(), {p0, p01, p012, p0123, p123, p23, p3});
    next.insert(next.end(), row + 3 * s + 4, row + columns);
  }
  points = std::move(next);
  us.insert(us.begin() + static_cast<std::ptrdiff_t>(s + 1), at.clamped);
  return true;
}

bool BezierMesh::remove_split_u(std::size_t k) {
  if (k == 0 || us.size() < 2 || k >= us.size() - 1 || !consistent()) {
    return false;
  }
  double t = (us[k] - us[k - 1]) / (us[k + 1] - us[k - 1]);
  std::size_t columns = nx();
  std::size_t rows = ny();
  std::vector<Point> next;
  next.reserve((columns - 3) * rows);
  for (std::size_t j = 0; j < rows; ++j) {
    const Point* row = points.data() + j * columns;
    next.insert(next.end(), row, row + 3 * k - 3);
    const Point& p0 = row[3 * k - 3];
    const Point& p3 = row[3 * k + 3];
    const Point& a = row[3 * k - 2];
    const Point& b = row[3 * k + 2];
    Point q1{(a.x - (1 - t) * p0.x) / t, (a.y - (1 - t) * p0.y) / t};
    Point q2{(b.x - t * p3.x) / (1 - t), (b.y - t * p3.y) / (1 - t)};
    next.insert(next.end(), {p0, q1, q2, p3});
    next.insert(next.end(), row + 3 * k + 4, row + columns);
  }
  points = std::move(next);
  us.erase(us.begin() + static_cast<std::ptrdiff_t>(k));
  return true;
}

void BezierMesh::transpose() {
  if (!consistent()) {
    return;
  }
  std::size_t columns = nx();
  std::size_t rows = ny();
  std::vector<Point> next(points.size());
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t q = 0; q < columns; ++q) {
      next[q * rows + r] = points[r * columns + q];
    }
  }
  points = std::move(next);
  std::swap(us, vs);
}

bool BezierMesh::split_v(double v) {
  if (!consistent()) {
    return false;
  }
  transpose();
  bool split = split_u(v);
  transpose();
  return split;
}

bool BezierMesh::remove_split_v(std::size_t k) {
  if (!consistent()) {
    return false;
  }
  transpose();
  bool removed = remove_split_u(k);
  transpose();
  return removed;
}

bool BezierMesh::is_valid() const {
  auto knots_ok = [](const std::vector<double>& knots) {
    if (knots.size() < 2 || knots.size() > 65) {
      return false;
    }
    if (knots.front() != 0.0 || knots.back() != 1.0) {
      return false;
    }
    for (std::size_t i = 1; i < knots.size(); ++i) {
      if (!(knots[i - 1] < knots[i])) {
        return false;
      }
    }
    return true;
  };
  if (!knots_ok(us) || !knots_ok(vs) || points.size() != nx() * ny()) {
    return false;
  }
  return std::all_of(points.begin(), points.end(),
                     [](const Point& p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

}  // namespace ostrel::geom::warp
