// Mapping, identity test and mesh conversion of warps.
#include "geom/warp/warp.hpp"

#include <algorithm>
#include <cmath>

#include "geom/warp/style_warp.hpp"

namespace ostrel::geom::warp {

namespace {

bool mesh_kind(WarpStyle style) {
  return style == WarpStyle::Custom || style == WarpStyle::Cylinder;
}

std::optional<StyleWarp> style_warp(const Warp& w) {
  return StyleWarp::make(w.style, w.vertical, w.bounds, w.bend, w.h_distort, w.v_distort);
}

// Whether `actual` lies strictly within the tolerance of `expected`.
bool near(double actual, double expected) {
  double tolerance = std::min(std::max(std::abs(expected), 1.0) * 1e-9, 1e-6);
  return !(std::abs(actual - expected) >= tolerance);
}

}  // namespace

Warp Warp::none(const std::array<double, 4>& bounds) {
  Warp w;
  w.bounds = bounds;
  return w;
}

Warp Warp::custom(BezierMesh mesh, const std::array<double, 4>& bounds) {
  Warp w;
  w.style = WarpStyle::Custom;
  w.bounds = bounds;
  w.mesh = std::move(mesh);
  return w;
}

Warp Warp::preset(WarpStyle style, double bend, const std::array<double, 4>& bounds) {
  Warp w;
  w.style = style;
  w.bend = bend;
  w.bounds = bounds;
  return w;
}

std::optional<Warp> Warp::cylinder(std::span<const double> values,
                                   const std::array<double, 4>& bounds) {
  auto mesh = cylinder_mesh(values);
  if (!mesh) {
    return std::nullopt;
  }
  Warp w;
  w.style = WarpStyle::Cylinder;
  w.bounds = bounds;
  w.mesh = std::move(mesh);
  w.values.assign(values.begin(), values.end());
  return w;
}

Point Warp::map(double x, double y) const {
  if (style == WarpStyle::None) {
    return {x, y};
  }
  auto [x0, y0, x1, y1] = bounds;
  if (mesh_kind(style)) {
    double w = x1 - x0;
    double h = y1 - y0;
    if (!mesh || w <= 0 || h <= 0) {
      return {x, y};
    }
    return mesh->eval((x - x0) / w, (y - y0) / h);
  }
  if (auto sw = style_warp(*this)) {
    return sw->apply(x, y);
  }
  return {x, y};
}

bool Warp::is_identity() const {
  if (style == WarpStyle::None) {
    return true;
  }
  if (!mesh_kind(style)) {
    return !style_warp(*this).has_value();
  }
  if (!mesh) {
    return true;
  }
  if (!mesh->is_valid()) {
    return false;
  }
  auto [x0, y0, x1, y1] = bounds;
  double w = x1 - x0;
  double h = y1 - y0;
  const auto& us = mesh->us;
  const auto& vs = mesh->vs;
  for (std::size_t i = 0; i + 1 < vs.size(); ++i) {
    for (std::size_t k = 0; k + 1 < us.size(); ++k) {
      for (int l = 0; l < 4; ++l) {
        double ey = y0 + h * (vs[i] + (vs[i + 1] - vs[i]) * l / 3);
        for (int j = 0; j < 4; ++j) {
          double ex = x0 + w * (us[k] + (us[k + 1] - us[k]) * j / 3);
          Point p = mesh->point(3 * k + j, 3 * i + l);
          if (!near(p.x, ex) || !near(p.y, ey)) {
            return false;
          }
        }
      }
    }
  }
  return true;
}

BezierMesh Warp::to_mesh(std::size_t cols, std::size_t rows) const {
  if (mesh_kind(style) && mesh) {
    return *mesh;
  }
  std::size_t n = std::clamp<std::size_t>(cols, 1, 64);
  std::size_t m = std::clamp<std::size_t>(rows, 1, 64);
  if (auto sw = style_warp(*this)) {
    BezierMesh out = sw->mesh();
    for (std::size_t k = 1; k < n; ++k) {
      out.split_u(static_cast<double>(k) / static_cast<double>(n));
    }
    for (std::size_t k = 1; k < m; ++k) {
      out.transpose();
      out.split_u(static_cast<double>(k) / static_cast<double>(m));
      out.transpose();
    }
    return out;
  }
  std::vector<double> us(n + 1);
  std::vector<double> vs(m + 1);
  for (std::size_t k = 0; k <= n; ++k) {
    us[k] = static_cast<double>(k) / static_cast<double>(n);
  }
  for (std::size_t k = 0; k <= m; ++k) {
    vs[k] = static_cast<double>(k) / static_cast<double>(m);
  }
  auto [x0, y0, x1, y1] = bounds;
  return BezierMesh::fit(
      [&](double u, double v) { return map(x0 + u * (x1 - x0), y0 + v * (y1 - y0)); },
      std::move(us), std::move(vs));
}

}  // namespace ostrel::geom::warp
