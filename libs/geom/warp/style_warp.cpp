// Building the preset style patches, the arc fan and the cylinder mesh.
#include "geom/warp/style_warp.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ostrel::geom::warp {

namespace {

constexpr double PI = 3.141592653589793;

double normalise(double percent) {
  return std::isfinite(percent) ? std::clamp(percent / 100, -1.0, 1.0) : 0.0;
}

// P[r][c] = P[0][c] + (P[3][c] - P[0][c]) r/3 for the four inner points.
void inner_blend(Grid& g) {
  for (int r = 1; r <= 2; ++r) {
    for (int c = 1; c <= 2; ++c) {
      g[r][c].x = g[0][c].x + (g[3][c].x - g[0][c].x) * r / 3;
      g[r][c].y = g[0][c].y + (g[3][c].y - g[0][c].y) * r / 3;
    }
  }
}

// The handles of a single circular arc of angle |b| pi over the unit chord.
struct ArcHandles {
  double kx;
  double ky;
};
ArcHandles arc_handles(double b, double a) {
  double theta = std::abs(b) * PI;
  double t = theta / 2;
  double k = (2.0 / 3.0) * std::tan(theta / 4) / std::sin(t);
  double s = b > 0 ? 1.0 : -1.0;
  return {k * std::cos(t), s * k * std::sin(t) / a};
}

void apply_style(WarpStyle style, double b, double a, Grid& p) {
  auto single_arc = [&](bool upper, bool lower) {
    if (std::abs(b) < 1e-9) {
      return;
    }
    auto [kx, ky] = arc_handles(b, a);
    if (upper) {
      p[0][1] = {kx, -ky};
      p[0][2] = {1 - kx, -ky};
    }
    if (lower) {
      p[3][1] = {kx, 1 + ky};
      p[3][2] = {1 - kx, 1 + ky};
    }
    inner_blend(p);
  };
  switch (style) {
    case WarpStyle::Arc:
      p = arc_grid(b, a);
      break;
    case WarpStyle::ArcLower:
      single_arc(false, true);
      break;
    case WarpStyle::ArcUpper:
      single_arc(true, false);
      break;
    case WarpStyle::Bulge:
      single_arc(true, true);
      break;
    case WarpStyle::Arch:
      if (std::abs(b) >= 1e-9) {
        auto [kx, ky] = arc_handles(b, a);
        for (int r = 0; r < 4; ++r) {
          p[r][1] = {kx, r / 3.0 - ky};
          p[r][2] = {1 - kx, r / 3.0 - ky};
        }
      }
      break;
    case WarpStyle::ShellLower: {
      Grid g = arc_grid(-b, a);
      p[3] = g[3];
      p[2][0] = g[2][0];
      p[2][3] = g[2][3];
      break;
    }
    case WarpStyle::ShellUpper: {
      Grid g = arc_grid(b, a);
      p[0] = g[0];
      p[1][0] = g[1][0];
      p[1][3] = g[1][3];
      break;
    }
    case WarpStyle::Flag:
      for (int r = 0; r < 4; ++r) {
        p[r][1].y = r / 3.0 - 2 * b;
        p[r][2].y = r / 3.0 + 2 * b;
      }
      break;
    case WarpStyle::Wave:
      for (int r = 1; r <= 2; ++r) {
        p[r][1].y = r / 3.0 + 4 * b / 3;
        p[r][2].y = r / 3.0 - 4 * b / 3;
      }
      break;
    case WarpStyle::Fish: {
      constexpr double m[4] = {-2, -2.0 / 3.0, 2.0 / 3.0, 2};
      for (int r = 0; r < 4; ++r) {
        p[r][1].y = r / 3.0 + m[r] * b;
        p[r][2].y = r / 3.0 - m[r] * b;
      }
      break;
    }
    case WarpStyle::Rise:
      for (int r = 0; r < 4; ++r) {
        p[r][0].y = r / 3.0 + 2 * b;
        p[r][1].y = r / 3.0 + 2 * b;
      }
      break;
    case WarpStyle::Fisheye: {
      double d = 2 * b / 3;
      p[1][1] = {1.0 / 3.0 - d, 1.0 / 3.0 - d};
      p[1][2] = {2.0 / 3.0 + d, 1.0 / 3.0 - d};
      p[2][1] = {1.0 / 3.0 - d, 2.0 / 3.0 + d};
      p[2][2] = {2.0 / 3.0 + d, 2.0 / 3.0 + d};
      break;
    }
    case WarpStyle::Inflate:
    case WarpStyle::Squeeze: {
      double q = style == WarpStyle::Inflate ? 1.0 : -1.0;
      p[0][1].y = p[0][2].y = -b / 3;
      p[3][1].y = p[3][2].y = 1 + b / 3;
      p[1][0].x = p[2][0].x = -q * b / 3;
      p[1][3].x = p[2][3].x = 1 + q * b / 3;
      p[1][1] = {1.0 / 3.0 - q * b / 9, 1.0 / 3.0 - b / 9};
      p[1][2] = {2.0 / 3.0 + q * b / 9, 1.0 / 3.0 - b / 9};
      p[2][1] = {1.0 / 3.0 - q * b / 9, 2.0 / 3.0 + b / 9};
      p[2][2] = {2.0 / 3.0 + q * b / 9, 2.0 / 3.0 + b / 9};
      break;
    }
    case WarpStyle::Twist: {
      double t = std::abs(b);
      if (b >= 0) {
        p[1][1].x += t;
        p[1][2].y += t;
        p[2][2].x -= t;
        p[2][1].y -= t;
      } else {
        p[1][1].y += t;
        p[2][1].x += t;
        p[2][2].y -= t;
        p[1][2].x -= t;
      }
      break;
    }
    default:
      break;
  }
}

// Narrows the top row about its midpoint by 1 - d and widens the bottom row by 1 + d; the rows
// between follow the blended displacement.
void distort_rows(Grid& p, double d) {
  Point m0{(p[0][0].x + p[0][3].x) / 2, (p[0][0].y + p[0][3].y) / 2};
  Point m3{(p[3][0].x + p[3][3].x) / 2, (p[3][0].y + p[3][3].y) / 2};
  std::array<Point, 4> top;
  std::array<Point, 4> bottom;
  for (int c = 0; c < 4; ++c) {
    top[c] = {(m0.x + (p[0][c].x - m0.x) * (1 - d)) - p[0][c].x,
              (m0.y + (p[0][c].y - m0.y) * (1 - d)) - p[0][c].y};
    bottom[c] = {(m3.x + (p[3][c].x - m3.x) * (1 + d)) - p[3][c].x,
                 (m3.y + (p[3][c].y - m3.y) * (1 + d)) - p[3][c].y};
  }
  for (int r = 0; r < 4; ++r) {
    double w = r / 3.0;
    for (int c = 0; c < 4; ++c) {
      p[r][c].x += top[c].x + (bottom[c].x - top[c].x) * w;
      p[r][c].y += top[c].y + (bottom[c].y - top[c].y) * w;
    }
  }
}

// Scales each column about its midpoint by 1 + d (2c/3 - 1).
void distort_columns(Grid& p, double d) {
  for (int c = 0; c < 4; ++c) {
    Point mid{(p[0][c].x + p[3][c].x) / 2, (p[0][c].y + p[3][c].y) / 2};
    double s = 1 + d * (2.0 * c / 3.0 - 1);
    for (int r = 0; r < 4; ++r) {
      p[r][c] = {mid.x + (p[r][c].x - mid.x) * s, mid.y + (p[r][c].y - mid.y) * s};
    }
  }
}

struct WrapRow {
  double split;
  double reach;
  double silhouette_depth;
  double handle_depth;
};

// Split fraction, handle reach, silhouette depth and handle depth for wraps 0, 1/40, ..., 1.
constexpr WrapRow WRAP_TABLE[41] = {
    {0.166169, 0.655404, 0.382374, 1.003104}, {0.157304, 0.650228, 0.388326, 1.002685},
    {0.148438, 0.645374, 0.394211, 1.007918}, {0.140060, 0.639652, 0.401415, 1.006938},
    {0.131885, 0.634064, 0.408465, 1.006069}, {0.123875, 0.628845, 0.414586, 1.005743},
    {0.116162, 0.623565, 0.421033, 1.005233}, {0.108674, 0.618563, 0.426905, 1.004990},
    {0.101198, 0.614439, 0.431943, 1.010787}, {0.094322, 0.609611, 0.437749, 1.010560},
    {0.087757, 0.604929, 0.443406, 1.010361}, {0.081514, 0.600390, 0.448907, 1.010190},
    {0.075599, 0.596012, 0.454288, 1.010019}, {0.069994, 0.591836, 0.459420, 1.009888},
    {0.064709, 0.587844, 0.464361, 1.009768}, {0.059740, 0.584026, 0.469109, 1.009669},
    {0.055072, 0.580427, 0.473609, 1.009588}, {0.050712, 0.576990, 0.477904, 1.009528},
    {0.046635, 0.573760, 0.481968, 1.009477}, {0.042824, 0.570758, 0.485764, 1.009440},
    {0.039295, 0.567910, 0.489377, 1.009411}, {0.036023, 0.565229, 0.492800, 1.009382},
    {0.032681, 0.563478, 0.495519, 1.015285}, {0.029877, 0.561152, 0.498513, 1.015270},
    {0.027282, 0.559012, 0.501313, 1.015245}, {0.024894, 0.557004, 0.503913, 1.015241},
    {0.022693, 0.555163, 0.506331, 1.015225}, {0.020668, 0.553463, 0.508575, 1.015213},
    {0.018816, 0.551877, 0.510651, 1.015217}, {0.017106, 0.550434, 0.512556, 1.015214},
    {0.015542, 0.549100, 0.514319, 1.015213}, {0.014115, 0.547868, 0.515936, 1.015223},
    {0.012806, 0.546743, 0.517432, 1.015223}, {0.011600, 0.545730, 0.518775, 1.015228},
    {0.010506, 0.544788, 0.520034, 1.015230}, {0.009510, 0.543920, 0.521179, 1.015238},
    {0.008600, 0.543134, 0.522224, 1.015244}, {0.007763, 0.542420, 0.523173, 1.015251},
    {0.007006, 0.541757, 0.524065, 1.015252}, {0.006315, 0.541164, 0.524867, 1.015252},
    {0.005686, 0.540608, 0.525602, 1.015261},
};

}  // namespace

Grid identity_grid() {
  Grid g;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      g[r][c] = {c / 3.0, r / 3.0};
    }
  }
  return g;
}

Grid arc_grid(double b, double a) {
  if (std::abs(b) < 1e-9) {
    return identity_grid();
  }
  double theta = std::abs(b) * PI;
  double t = theta / 2;
  double radius = 0.5 / std::sin(t);
  double k = (4.0 / 3.0) * std::tan(theta / 4);
  double sigma = 0;
  double cy = 0;
  std::array<double, 4> rho;
  if (b > 0) {
    sigma = -1;
    cy = a + radius * std::cos(t);
    for (int r = 0; r < 4; ++r) {
      rho[r] = radius + a * (1 - r / 3.0);
    }
  } else {
    sigma = 1;
    cy = -radius * std::cos(t);
    for (int r = 0; r < 4; ++r) {
      rho[r] = radius + a * (r / 3.0);
    }
  }
  double st = std::sin(t);
  double ct = std::cos(t);
  Grid g;
  for (int r = 0; r < 4; ++r) {
    double p = rho[r];
    Point q0{0.5 - p * st, cy + sigma * p * ct};
    Point q3{0.5 + p * st, cy + sigma * p * ct};
    Point q1{q0.x + k * p * ct, q0.y + k * p * (sigma * st)};
    Point q2{q3.x + k * p * (-ct), q3.y + k * p * (sigma * st)};
    g[r] = {Point{q0.x, q0.y / a}, Point{q1.x, q1.y / a}, Point{q2.x, q2.y / a},
            Point{q3.x, q3.y / a}};
  }
  return g;
}

std::optional<StyleWarp> StyleWarp::make(WarpStyle style, bool vertical,
                                         const std::array<double, 4>& box, double bend,
                                         double h_distort, double v_distort) {
  if (!is_preset(style)) {
    return std::nullopt;
  }
  auto [x0, y0, x1, y1] = box;
  double hw = (x1 - x0) * 0.5;
  double hh = (y1 - y0) * 0.5;
  if (!(hw > 0 && hh > 0)) {
    return std::nullopt;
  }
  double b = normalise(bend);
  double h = normalise(h_distort);
  double v = normalise(v_distort);
  if (b == 0 && h == 0 && v == 0) {
    return std::nullopt;
  }
  double a = vertical ? 1 / (hh / hw) : hh / hw;
  Grid p = identity_grid();
  apply_style(style, b, a, p);
  double first = vertical ? h : v;
  double second = vertical ? v : h;
  if (first != 0) {
    distort_rows(p, first);
  }
  if (second != 0) {
    distort_columns(p, second);
  }
  if (vertical) {
    Grid mirrored;
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) {
        mirrored[r][c] = {p[c][r].y, p[c][r].x};
      }
    }
    p = mirrored;
  }
  return StyleWarp(p, {x0, y0}, {2 * hw, 2 * hh});
}

Point StyleWarp::apply(double x, double y) const {
  auto bu = bernstein((x - origin_.x) / size_.x);
  auto bv = bernstein((y - origin_.y) / size_.y);
  Point unit{};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      double w = bv[r] * bu[c];
      unit.x += w * grid_[r][c].x;
      unit.y += w * grid_[r][c].y;
    }
  }
  return {origin_.x + size_.x * unit.x, origin_.y + size_.y * unit.y};
}

BezierMesh StyleWarp::mesh() const {
  BezierMesh mesh{{0, 1}, {0, 1}, {}};
  mesh.points.reserve(16);
  for (const auto& row : grid_) {
    for (const auto& p : row) {
      mesh.points.push_back({origin_.x + size_.x * p.x, origin_.y + size_.y * p.y});
    }
  }
  return mesh;
}

double StyleWarp::max_segment() const {
  return std::max(std::min(size_.x, size_.y) * 0.03125, 0.5);
}

std::optional<BezierMesh> cylinder_mesh(std::span<const double> values) {
  if (values.size() != 7 ||
      !std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); })) {
    return std::nullopt;
  }
  double left = values[0];
  double bottom = values[1];
  double right = values[2];
  double top = values[3];
  double top_depth = values[4];
  double bottom_depth = values[5];
  if (!(right > left)) {
    return std::nullopt;
  }
  double wrap = std::clamp(values[6], 0.0, 1.0);
  double s = 40 * wrap;
  int i = std::min(static_cast<int>(std::floor(s)), 39);
  double t = s - i;
  auto blend = [&](double WrapRow::*column) {
    double lo = WRAP_TABLE[i].*column;
    double hi = WRAP_TABLE[i + 1].*column;
    return lo + t * (hi - lo);
  };
  double split = blend(&WrapRow::split);
  double reach = blend(&WrapRow::reach);
  double silhouette = blend(&WrapRow::silhouette_depth);
  double handle = blend(&WrapRow::handle_depth);

  double cx = (left + right) / 2;
  double rx = (right - left) / 2;
  struct Column {
    double x;
    double depth;
  };
  std::array<Column, 13> columns = {{
      {cx - rx, 0},
      {cx - rx, 0},
      {cx - rx, 0},
      {cx - rx, 0},
      {cx - rx, silhouette},
      {cx - rx * reach, handle},
      {cx, 1},
      {cx + rx * reach, handle},
      {cx + rx, silhouette},
      {cx + rx, 0},
      {cx + rx, 0},
      {cx + rx, 0},
      {cx + rx, 0},
  }};
  BezierMesh mesh{{0, split, 0.5, 1 - split, 1}, {0, 1}, std::vector<Point>(13 * 4)};
  for (std::size_t c = 0; c < 13; ++c) {
    Point first{columns[c].x, top + top_depth * rx * columns[c].depth};
    Point last{columns[c].x, bottom + bottom_depth * rx * columns[c].depth};
    mesh.points[c] = first;
    mesh.points[3 * 13 + c] = last;
    for (int r = 1; r <= 2; ++r) {
      mesh.points[r * 13 + c] = {first.x + (last.x - first.x) * r / 3,
                                 first.y + (last.y - first.y) * r / 3};
    }
  }
  if (!mesh.is_valid()) {
    return std::nullopt;
  }
  return mesh;
}

}  // namespace ostrel::geom::warp
