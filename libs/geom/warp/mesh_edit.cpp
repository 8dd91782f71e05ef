// Dragging a control point and pulling the surface of a Bezier warp mesh, as the warp tool does on
// every pointer move.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "geom/warp/mesh.hpp"

namespace ostrel::geom::warp {

namespace {

bool finite(const Point& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Minimum / maximum where a NaN operand yields to the other.
double nan_min(double a, double b) { return std::fmin(a, b); }
double nan_max(double a, double b) { return std::fmax(a, b); }

}  // namespace

void BezierMesh::drag_point(std::span<const Point> base, std::size_t index, Point delta) {
  if (base.size() != points.size() || !finite(delta) || index >= points.size() || !consistent()) {
    return;
  }
  std::copy(base.begin(), base.end(), points.begin());
  const std::size_t columns = nx();
  const std::size_t rows = ny();
  const auto row = static_cast<std::ptrdiff_t>(index / columns);
  const auto col = static_cast<std::ptrdiff_t>(index % columns);
  auto add = [&](std::ptrdiff_t c, std::ptrdiff_t r, double fx, double fy) {
    if (c >= 0 && r >= 0 && static_cast<std::size_t>(c) < columns &&
        static_cast<std::size_t>(r) < rows) {
      Point& p = points[static_cast<std::size_t>(r) * columns + static_cast<std::size_t>(c)];
      p.x += fx;
      p.y += fy;
    }
  };
  const bool knot_col = col % 3 == 0;
  const bool knot_row = row % 3 == 0;
  if (knot_col && knot_row) {
    for (std::ptrdiff_t r = row - 1; r <= row + 1; ++r) {
      for (std::ptrdiff_t c = col - 1; c <= col + 1; ++c) {
        add(c, r, delta.x, delta.y);
      }
    }
    return;
  }
  if (!knot_col && !knot_row) {
    add(col, row, delta.x, delta.y);
    return;
  }
  // A handle: along u on a knot row, along v on a knot column. Work in (along, across) terms.
  const bool along_u = knot_row;
  const std::ptrdiff_t along = along_u ? col : row;
  const std::vector<double>& knots = along_u ? us : vs;
  auto add_across = [&](std::ptrdiff_t at, double fx, double fy) {
    for (std::ptrdiff_t k = -1; k <= 1; ++k) {
      if (along_u) {
        add(at, row + k, fx, fy);
      } else {
        add(col + k, at, fx, fy);
      }
    }
  };
  add_across(along, delta.x, delta.y);
  const bool leaves = along % 3 == 1;
  const auto k = static_cast<std::size_t>(along / 3 + (leaves ? 0 : 1));
  const std::size_t segments = knots.size() - 1;
  if (k < 1 || k + 1 > segments) {
    return;
  }
  const double left = knots[k] - knots[k - 1];
  const double right = knots[k + 1] - knots[k];
  const double ratio = leaves ? left / right : right / left;
  const std::ptrdiff_t opposite = leaves ? along - 2 : along + 2;
  add_across(opposite, -(ratio * delta.x), -(ratio * delta.y));
}

void BezierMesh::smooth_around(std::size_t patch_u, std::size_t patch_v) {
  const std::size_t columns = nx();
  const std::size_t rows = ny();
  const std::size_t nu = us.size() - 1;
  const std::size_t nv = vs.size() - 1;
  const std::size_t row_lo = 3 * patch_v >= 3 ? 3 * patch_v - 3 : 0;
  const std::size_t row_hi = std::min(rows, 3 * patch_v + 7);  // exclusive
  const std::size_t col_lo = 3 * patch_u >= 3 ? 3 * patch_u - 3 : 0;
  const std::size_t col_hi = std::min(columns, 3 * patch_u + 7);
  auto at = [&](std::size_t c, std::size_t r) -> Point& { return points[r * columns + c]; };
  auto realign = [](Point& a, const Point& m, Point& b, double ha, double hb) {
    double gx = ((m.x - a.x) / ha + (b.x - m.x) / hb) / 2;
    double gy = ((m.y - a.y) / ha + (b.y - m.y) / hb) / 2;
    a = {m.x - gx * ha, m.y - gy * ha};
    b = {m.x + gx * hb, m.y + gy * hb};
  };
  if (nu >= 2 && row_lo < row_hi) {
    for (std::size_t p = 1; p + 1 <= nu; ++p) {
      std::size_t c = 3 * p;
      if (c < col_lo || c >= col_hi) {
        continue;
      }
      double ha = us[p] - us[p - 1];
      double hb = us[p + 1] - us[p];
      for (std::size_t r = row_lo; r < row_hi; ++r) {
        realign(at(c - 1, r), at(c, r), at(c + 1, r), ha, hb);
      }
    }
  }
  if (nv >= 2 && col_lo < col_hi) {
    for (std::size_t p = 1; p + 1 <= nv; ++p) {
      std::size_t r = 3 * p;
      if (r < row_lo || r >= row_hi) {
        continue;
      }
      double ha = vs[p] - vs[p - 1];
      double hb = vs[p + 1] - vs[p];
      for (std::size_t c = col_lo; c < col_hi; ++c) {
        realign(at(c, r - 1), at(c, r), at(c, r + 1), ha, hb);
      }
    }
  }
}

void BezierMesh::pull(std::span<const Point> base, Point delta, double u, double v) {
  if (base.size() != points.size() || !finite(delta) || !consistent()) {
    return;
  }
  std::copy(base.begin(), base.end(), points.begin());
  if (us.size() < 2 || vs.size() < 2) {
    return;  // nothing evaluates, so nothing can be pulled
  }
  const std::size_t columns = nx();
  const std::size_t rows = ny();
  const Located lu = locate(us, u);
  const Located lv = locate(vs, v);
  const std::size_t S = lu.segment;
  const std::size_t Q = lv.segment;
  const std::size_t nu = us.size() - 1;
  const std::size_t nv = vs.size() - 1;
  const auto bu = bernstein(lu.local);
  const auto bv = bernstein(lv.local);

  const Point p0 = eval(u, v);
  const Point target{p0.x + delta.x, p0.y + delta.y};

  // Falloff radius from the extent of the patch's corner knots.
  double min_x = NAN, max_x = NAN, min_y = NAN, max_y = NAN;
  for (std::size_t r : {3 * Q, 3 * Q + 3}) {
    for (std::size_t c : {3 * S, 3 * S + 3}) {
      Point q = point(c, r);
      min_x = nan_min(min_x, q.x);
      max_x = nan_max(max_x, q.x);
      min_y = nan_min(min_y, q.y);
      max_y = nan_max(max_y, q.y);
    }
  }
  const double radius = 1.8 * nan_max(nan_max(max_x - min_x, 1.0), max_y - min_y);

  const double m = (bu[1] + bu[2]) * (bv[1] + bv[2]);
  const double beta = std::clamp(m / (9.0 / 16.0), 0.0, 1.0);
  double edge_distance = nan_min(nan_min(u, 1 - u), nan_min(v, 1 - v));
  double z = std::isnan(edge_distance) ? 1.0 : std::clamp(1 - edge_distance / 0.12, 0.0, 1.0);

  auto knot_class = [&](std::size_t p, std::size_t q) {
    bool border_u = p == 0 || p == nu;
    bool border_v = q == 0 || q == nv;
    if (border_u && border_v) {
      return 0.0;
    }
    return border_u || border_v ? z : 1.0;
  };

  struct Corner {
    std::size_t p;
    std::size_t q;
    double coefficient;
  };
  std::array<Corner, 4> corners = {{
      {S, Q, (bu[0] + bu[1]) * (bv[0] + bv[1])},
      {S + 1, Q, (bu[2] + bu[3]) * (bv[0] + bv[1])},
      {S, Q + 1, (bu[0] + bu[1]) * (bv[2] + bv[3])},
      {S + 1, Q + 1, (bu[2] + bu[3]) * (bv[2] + bv[3])},
  }};
  for (auto& corner : corners) {
    corner.coefficient *= knot_class(corner.p, corner.q);
  }

  // First move: every knot carries its block by delta times a smooth falloff weight.
  const std::size_t knots_u = nu + 1;
  std::vector<double> weights(knots_u * (nv + 1));
  for (std::size_t q = 0; q <= nv; ++q) {
    for (std::size_t p = 0; p <= nu; ++p) {
      const Point& k = base[(3 * q) * columns + 3 * p];
      double d = std::hypot(k.x - p0.x, k.y - p0.y);
      double falloff = 0.5 * (1 + std::cos(std::numbers::pi * std::clamp(d / radius, 0.0, 1.0)));
      weights[q * knots_u + p] = falloff * knot_class(p, q);
    }
  }
  for (const auto& corner : corners) {
    double& w = weights[corner.q * knots_u + corner.p];
    w = nan_max(w, (1 - beta) * corner.coefficient);
  }
  for (std::size_t j = 0; j < rows; ++j) {
    std::size_t q = std::min(nv, (j + 1) / 3);
    for (std::size_t i = 0; i < columns; ++i) {
      std::size_t p = std::min(nu, (i + 1) / 3);
      double w = weights[q * knots_u + p];
      Point& pt = points[j * columns + i];
      pt.x += delta.x * w;
      pt.y += delta.y * w;
    }
  }

  double interior_sum = 0;
  for (std::size_t i = 1; i <= 2; ++i) {
    for (std::size_t k = 1; k <= 2; ++k) {
      double b = bu[k] * bv[i];
      interior_sum += b * b;
    }
  }
  double knot_sum = 0;
  for (const auto& corner : corners) {
    knot_sum += corner.coefficient * corner.coefficient;
  }
  const double sigma = knot_sum <= 1e-12 ? 1.0 : std::min(m / 0.15, 1.0);

  struct Handle {
    std::size_t col;
    std::size_t row;
    double coefficient;
  };
  std::vector<Handle> handles;
  const bool left = S == 0;
  const bool right = S + 1 == nu;
  const bool top = Q == 0;
  const bool bottom = Q + 1 == nv;
  for (std::size_t l = 1; l <= 2; ++l) {
    if (left) {
      handles.push_back({0, 3 * Q + l, bu[0] * bv[l]});
    }
    if (right) {
      handles.push_back({3 * S + 3, 3 * Q + l, bu[3] * bv[l]});
    }
    if (top) {
      handles.push_back({3 * S + l, 0, bv[0] * bu[l]});
    }
    if (bottom) {
      handles.push_back({3 * S + l, 3 * Q + 3, bv[3] * bu[l]});
    }
  }
  double edge_sum = 0;
  for (const auto& h : handles) {
    edge_sum += h.coefficient * h.coefficient;
  }
  if (edge_sum <= 1e-12) {
    z = 0;
  }

  const double tau = sigma * (1 - z);
  const double kappa = (1 - sigma) * (1 - z);
  const bool interior_moves = interior_sum > 0 && tau > 0;
  const bool knot_moves = knot_sum > 0 && kappa > 0;

  auto add = [&](std::size_t c, std::size_t r, double fx, double fy) {
    if (c < columns && r < rows) {
      Point& pt = points[r * columns + c];
      pt.x += fx;
      pt.y += fy;
    }
  };

  for (int pass = 0; pass < 60; ++pass) {
    Point now = eval(u, v);
    double rx = target.x - now.x;
    double ry = target.y - now.y;
    if (std::hypot(rx, ry) < 1e-9) {
      break;
    }
    if (interior_moves) {
      for (std::size_t i = 1; i <= 2; ++i) {
        for (std::size_t k = 1; k <= 2; ++k) {
          add(3 * S + k, 3 * Q + i, rx * tau * bv[i] * bu[k] / interior_sum,
              ry * tau * bv[i] * bu[k] / interior_sum);
        }
      }
    }
    if (z > 0) {
      for (const auto& h : handles) {
        double f = z * h.coefficient / edge_sum;
        add(h.col, h.row, rx * f, ry * f);
      }
    }
    if (knot_moves) {
      for (const auto& corner : corners) {
        double f = kappa * corner.coefficient / knot_sum;
        // Rows 3q - 1 .. 3q + 1 and columns 3p - 1 .. 3p + 1 inside the grid; at q = 0 or p = 0
        // the first index wraps past the end and `add` skips it.
        for (std::size_t r = 3 * corner.q - 1; r != 3 * corner.q + 2; ++r) {
          for (std::size_t c = 3 * corner.p - 1; c != 3 * corner.p + 2; ++c) {
            add(c, r, rx * f, ry * f);
          }
        }
      }
    }
    for (int smooth = 0; smooth < 3; ++smooth) {
      smooth_around(S, Q);
    }
  }
}

}  // namespace ostrel::geom::warp
