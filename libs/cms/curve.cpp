// Tone-curve evaluation and inversion.
#include "cms/curve.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace ostrel::cms::curve {
namespace {

double pw(double u, double g) { return u > 0.0 ? std::pow(u, g) : 0.0; }

double signed_pow(double x, double g) { return x < 0.0 ? -std::pow(-x, g) : std::pow(x, g); }

bool flat_equal(float a, float b) { return std::fabs(a - b) <= 1e-7f; }

}  // namespace

std::size_t Curve::param_count(std::uint16_t kind) {
  switch (kind) {
    case 0:
      return 1;
    case 1:
      return 3;
    case 2:
      return 4;
    case 3:
      return 5;
    default:
      return 7;
  }
}

double para(std::uint16_t kind, const std::array<double, 7>& p, double x) {
  double g = p[0];
  double a = p[1];
  double b = p[2];
  double c = p[3];
  double d = p[4];
  double e = p[5];
  double f = p[6];
  switch (kind) {
    case 0:
      return signed_pow(x, g);
    case 1:
      if (a == 0.0) {
        return 0.0;
      }
      return x >= -b / a ? pw(a * x + b, g) : 0.0;
    case 2:
      if (a == 0.0) {
        return c;
      }
      if (!(x >= -b / a)) {
        return c;
      }
      return c + pw(a * x + b, g);
    case 3:
      if (x < 0.0 && b == 0.0 && d == 0.0) {
        return -para(3, p, -x);
      }
      return x >= d ? pw(a * x + b, g) : c * x;
    default:
      return x >= d ? pw(a * x + b, g) + e : c * x + f;
  }
}

std::optional<double> para_inverse(std::uint16_t kind, const std::array<double, 7>& p, double y) {
  double g = p[0];
  double a = p[1];
  double b = p[2];
  double c = p[3];
  double d = p[4];
  double e = p[5];
  double f = p[6];
  if (std::fabs(g) < 1e-12) {
    return std::nullopt;
  }
  if (kind == 0) {
    return signed_pow(y, 1.0 / g);
  }
  if (a == 0.0) {
    return std::nullopt;
  }
  auto r = [&](double u) { return u > 0.0 ? (std::pow(u, 1.0 / g) - b) / a : -b / a; };
  switch (kind) {
    case 1:
      return r(y);
    case 2:
      return y <= c ? -b / a : r(y - c);
    case 3: {
      if (y < 0.0 && b == 0.0 && d == 0.0) {
        auto inv = para_inverse(3, p, -y);
        return inv ? std::optional<double>(-*inv) : std::nullopt;
      }
      double brk = pw(a * d + b, g);
      if (y >= brk) {
        return r(y);
      }
      return c == 0.0 ? 0.0 : y / c;
    }
    default: {
      double brk = e + pw(a * d + b, g);
      if (y >= brk) {
        return r(y - e);
      }
      return c == 0.0 ? 0.0 : (y - f) / c;
    }
  }
}

double numeric_inverse(std::uint16_t kind, const std::array<double, 7>& p, double y) {
  double first = para(kind, p, 0.0);
  double last = para(kind, p, 1.0);
  bool descending = last < first;
  double lo = 0.0;
  double hi = 1.0;
  for (int step = 0; step < 60; ++step) {
    double mid = (lo + hi) / 2.0;
    bool below = para(kind, p, mid) < y;
    if (descending != below) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return (lo + hi) / 2.0;
}

float table_eval(std::span<const float> t, float s) {
  std::size_t n = t.size();
  if (s < 0.0f) {
    s = 0.0f;
  }
  if (s > 1.0f) {
    s = 1.0f;
  }
  float p = s * static_cast<float>(n - 1);
  std::size_t i = p > 0.0f ? static_cast<std::size_t>(p) : 0;
  i = std::min(i, n - 2);
  return t[i] + (p - static_cast<float>(i)) * (t[i + 1] - t[i]);
}

float edge_index(std::span<const float> t, bool from_start) {
  std::size_t n = t.size();
  float denom = static_cast<float>(n - 1);
  if (from_start) {
    float first = t[0];
    auto it =
        std::partition_point(t.begin(), t.end(), [&](float v) { return flat_equal(v, first); });
    std::size_t k = static_cast<std::size_t>(it - t.begin());
    std::size_t last = k == 0 ? 0 : k - 1;
    return static_cast<float>(last) / denom;
  }
  float end = t[n - 1];
  auto it = std::partition_point(t.begin(), t.end(), [&](float v) { return !flat_equal(v, end); });
  return static_cast<float>(it - t.begin()) / denom;
}

float table_inverse_with(std::span<const float> t, bool ascending, float y, float low_edge,
                         float high_edge) {
  std::size_t n = t.size();
  if (ascending) {
    if (y <= t[0]) {
      return low_edge;
    }
    if (y >= t[n - 1]) {
      return high_edge;
    }
  } else {
    if (y <= t[n - 1]) {
      return high_edge;
    }
    if (y >= t[0]) {
      return low_edge;
    }
  }
  std::size_t lo = 0;
  std::size_t hi = n - 1;
  while (hi - lo > 1) {
    std::size_t mid = (lo + hi) / 2;
    if (ascending) {
      if (t[mid] < y) {
        lo = mid;
      } else {
        hi = mid;
      }
    } else {
      if (!(t[mid] < y)) {
        lo = mid;
      } else {
        hi = mid;
      }
    }
  }
  float d = t[hi] - t[lo];
  float f = std::fabs(d) > 1e-12f ? (y - t[lo]) / d : 0.5f;
  return (static_cast<float>(lo) + f) / static_cast<float>(n - 1);
}

float table_inverse(std::span<const float> t, float y) {
  if (t.size() < 2) {
    return y;
  }
  bool ascending = t[t.size() - 1] >= t[0];
  return table_inverse_with(t, ascending, y, edge_index(t, true), edge_index(t, false));
}

double Curve::eval64(double x) const {
  switch (v.index()) {
    case 0:
      return x;
    case 1:
      return signed_pow(x, std::get<Gamma>(v).g);
    case 2: {
      const auto& p = std::get<Parametric>(v);
      return para(p.kind, p.params, x);
    }
    default: {
      const auto& t = std::get<Table>(v).samples;
      if (t.empty()) {
        return static_cast<float>(x);
      }
      if (t.size() == 1) {
        return t[0];
      }
      return table_eval(t, static_cast<float>(x));
    }
  }
}

double Curve::eval_inverse64(double y) const {
  switch (v.index()) {
    case 0:
      return y;
    case 1: {
      double g = std::get<Gamma>(v).g;
      if (std::fabs(g) < 1e-12) {
        return y;
      }
      return signed_pow(y, 1.0 / g);
    }
    case 2: {
      const auto& p = std::get<Parametric>(v);
      auto closed = para_inverse(p.kind, p.params, y);
      return closed ? *closed : numeric_inverse(p.kind, p.params, y);
    }
    default: {
      const auto& t = std::get<Table>(v).samples;
      if (t.size() < 2) {
        return static_cast<float>(y);
      }
      return table_inverse(t, static_cast<float>(y));
    }
  }
}

std::vector<float> Curve::sample(std::size_t n) const {
  std::vector<float> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    out[i] = static_cast<float>(eval64(static_cast<double>(i) / static_cast<double>(n - 1)));
  }
  return out;
}

bool Curve::is_identity() const {
  switch (v.index()) {
    case 0:
      return true;
    case 1:
      return std::fabs(std::get<Gamma>(v).g - 1.0) < 1e-9;
    case 2: {
      const auto& p = std::get<Parametric>(v);
      return p.kind == 0 && std::fabs(p.params[0] - 1.0) < 1e-9;
    }
    default: {
      const auto& t = std::get<Table>(v).samples;
      std::size_t n = t.size();
      if (n < 2) {
        return true;
      }
      for (std::size_t i = 0; i < n; ++i) {
        double ideal = static_cast<double>(i) / static_cast<double>(n - 1);
        if (!(std::fabs(static_cast<double>(t[i]) - ideal) < 1.0 / 65535.0)) {
          return false;
        }
      }
      return true;
    }
  }
}

float Curve::inverse_at(double point) const {
  if (const auto* t = std::get_if<Table>(&v); t && t->samples.size() >= 2) {
    return table_inverse(t->samples, static_cast<float>(point));
  }
  return static_cast<float>(eval_inverse64(point));
}

std::vector<float> Curve::inverse_table(std::span<const double> points) const {
  std::vector<float> out(points.size());
  if (const auto* t = std::get_if<Table>(&v); t && t->samples.size() >= 2) {
    // Direction and flat ends are properties of the table: find them once.
    const auto& s = t->samples;
    bool ascending = s[s.size() - 1] >= s[0];
    float low = edge_index(s, true);
    float high = edge_index(s, false);
    for (std::size_t i = 0; i < points.size(); ++i) {
      out[i] = table_inverse_with(s, ascending, static_cast<float>(points[i]), low, high);
    }
    return out;
  }
  for (std::size_t i = 0; i < points.size(); ++i) {
    out[i] = static_cast<float>(eval_inverse64(points[i]));
  }
  return out;
}

Curve srgb_trc() {
  return parametric(
      3, {2.4, 0.9478672985781991, 0.05213270142180095, 0.07739938080495357, 0.04045, 0.0, 0.0});
}

}  // namespace ostrel::cms::curve
