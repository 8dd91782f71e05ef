// Gradient layout snapping, in 64-bit geometry.
#include "compose/fill_layout.hpp"

#include <algorithm>
#include <cmath>

namespace ostrel::compose::fill_layout {

namespace {

double fit_for(double theta, double w, double h) {
  return std::max(std::min(w / std::max(std::fabs(std::cos(theta)), 1e-6),
                           h / std::max(std::fabs(std::sin(theta)), 1e-6)),
                  1.0);
}

}  // namespace

Layout gradient_layout(GradientStyle style, const geom::Rect& frame, const Layout& in) {
  if (style != GradientStyle::Linear && style != GradientStyle::Reflected) {
    return in;
  }
  if (!std::isfinite(in.angle) || !std::isfinite(in.scale) || !std::isfinite(in.offset_x) ||
      !std::isfinite(in.offset_y)) {
    return in;
  }
  const double w = std::max<double>(frame.width(), 1.0);
  const double h = std::max<double>(frame.height(), 1.0);
  const double cx = frame.x0 + w / 2.0 + double{in.offset_x} * w;
  const double cy = frame.y0 + h / 2.0 + double{in.offset_y} * h;
  const double theta = double{in.angle} * 3.141592653589793 / 180.0;
  const double half = fit_for(theta, w, h) * std::max(double{in.scale}, 0.001) / 2.0;
  const double dx = std::cos(theta) * half;
  const double dy = -std::sin(theta) * half;
  const double ex = std::floor(cx + dx + 0.0001);
  const double ey = std::floor(cy + dy + 0.0001);
  double sx = cx;
  double sy = cy;
  double mx = cx;
  double my = cy;
  const bool reflected = style == GradientStyle::Reflected;
  if (!reflected) {
    sx = std::floor(cx - dx + 0.0001);
    sy = std::floor(cy - dy + 0.0001);
    mx = (sx + ex) / 2.0;
    my = (sy + ey) / 2.0;
  }
  const double lx = ex - sx;
  const double ly = ey - sy;
  const double len = std::hypot(lx, ly);
  if (!(len >= 0.5)) {
    return in;
  }
  const double angle = std::atan2(-ly, lx) * 57.29577951308232;
  const double span = reflected ? 2.0 * len : len;
  const double fit = fit_for(angle / 57.29577951308232, w, h);
  Layout out;
  out.angle = static_cast<float>(angle);
  out.scale = static_cast<float>(span / fit);
  out.offset_x = static_cast<float>(double{in.offset_x} + (mx - cx) / w);
  out.offset_y = static_cast<float>(double{in.offset_y} + (my - cy) / h);
  return out;
}

}  // namespace ostrel::compose::fill_layout
