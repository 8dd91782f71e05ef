// Stroke outlining: dashing, strips along smooth runs, joins at corners, caps at open ends.
#include "vector/stroke.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace ostrel::vector::stroke {

namespace {

constexpr double PI = std::numbers::pi;
constexpr double COS_25 = 0.9063077870366499;

struct Vec {
  double x = 0;
  double y = 0;
};

Vec sub(Point a, Point b) { return {a[0] - b[0], a[1] - b[1]}; }
Point add(Point p, Vec v) { return {p[0] + v.x, p[1] + v.y}; }
Point add(Point p, Vec v, double k) { return {p[0] + v.x * k, p[1] + v.y * k}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
double cross(Vec a, Vec b) { return a.x * b.y - a.y * b.x; }
double norm(Vec v) { return std::sqrt(v.x * v.x + v.y * v.y); }
Vec normalise(Vec v) {
  double l = norm(v);
  return l > 0.0 ? Vec{v.x / l, v.y / l} : Vec{};
}
bool finite(Point p) { return std::isfinite(p[0]) && std::isfinite(p[1]); }

// Appends a polygon with positive orientation; degenerate ones are dropped.
void emit(std::vector<Polygon>& out, Polygon polygon) {
  double a = signed_area(polygon) / 2.0;
  if (!(std::fabs(a) >= 1e-12)) {
    return;
  }
  if (a < 0.0) {
    std::reverse(polygon.begin(), polygon.end());
  }
  out.push_back(std::move(polygon));
}

// The outliner of one call: style, round-geometry parameters and the output list.
class Outliner {
 public:
  Outliner(const StrokeStyle& style, double tolerance, std::vector<Polygon>& out)
      : style_(style),
        h_(style.width / 2.0),
        miter_(std::min(style.miter_limit, 500.0)),
        out_(out) {
    if (tolerance >= h_) {
      step_ = PI / 2.0;
    } else {
      double c = std::clamp(1.0 - tolerance / h_, -1.0, 1.0);
      step_ = std::clamp(2.0 * std::acos(c), 0.01, PI / 2.0);
    }
    double n = std::ceil(2.0 * PI / step_);
    full_ = n > 1e9 ? 1000000000u : std::max<std::uint32_t>(8, static_cast<std::uint32_t>(n));
  }

  std::uint32_t full_circle() const { return full_; }
  void set_segment_cap(std::uint64_t cap) { segment_cap_ = cap; }

  void stroke(const Polyline& line);

 private:
  // The radius of a round polygon with angular step alpha that covers the true circle's area.
  double round_radius(double alpha) const {
    return alpha < 1e-9 ? h_ : h_ * std::sqrt(alpha / std::sin(alpha));
  }
  std::uint32_t circle_count() const {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(full_, segment_cap_));
  }
  Vec normal(Vec u) const { return {h_ * u.y, -h_ * u.x}; }
  void join(Point pivot, bool anchor, Vec u1, Vec u2);
  void cap_piece(Point p, Vec e);

  const StrokeStyle& style_;
  double h_;
  double miter_;
  double step_ = PI / 2.0;
  std::uint32_t full_ = 8;
  std::uint64_t segment_cap_ = std::numeric_limits<std::uint64_t>::max();
  std::vector<Polygon>& out_;
};

void Outliner::cap_piece(Point p, Vec e) {
  switch (style_.cap) {
    case Cap::Butt:
      return;
    case Cap::Round: {
      std::uint32_t count = circle_count();
      emit(out_, circle(p, round_radius(2.0 * PI / count), count));
      return;
    }
    case Cap::Square: {
      Vec side{h_ * e.y, -h_ * e.x};
      Point a = add(p, side);
      Point b = add(a, e, h_);
      Point d = add(p, side, -1.0);
      Point c = add(d, e, h_);
      emit(out_, {a, b, c, d});
      return;
    }
  }
}

void Outliner::join(Point pivot, bool anchor, Vec u1, Vec u2) {
  const double d = dot(u1, u2);
  const double x = cross(u1, u2);
  if (d > 0.0 && std::fabs(x) < 1e-12) {
    return;
  }
  const double limit = anchor ? miter_ : std::numeric_limits<double>::infinity();
  Join kind = anchor ? style_.join : Join::Miter;
  if (style_.join == Join::Round) {
    kind = Join::Round;
  }
  const double s = x > 0.0 ? h_ : -h_;
  const Vec w1{s * u1.y, -s * u1.x};
  const Vec w2{s * u2.y, -s * u2.x};
  const Point a = add(pivot, w1);
  const Point b = add(pivot, w2);
  if (kind == Join::Bevel) {
    emit(out_, {pivot, a, b});
    return;
  }
  if (kind == Join::Round) {
    const double a1 = std::atan2(w1.y, w1.x);
    const double a2 = std::atan2(w2.y, w2.x);
    double delta = a2 - a1;
    while (delta > PI) {
      delta -= 2.0 * PI;
    }
    while (delta < -PI) {
      delta += 2.0 * PI;
    }
    if (std::fabs(x) < 1e-12) {
      delta = s > 0.0 ? PI : -PI;
    }
    double c = std::ceil(std::fabs(delta) / step_);
    if (segment_cap_ != std::numeric_limits<std::uint64_t>::max()) {
      c = std::min(c, std::ceil(std::fabs(delta) * static_cast<double>(segment_cap_) / (2.0 * PI)));
    }
    const double q = std::max(c, 1.0);
    const double r = round_radius(std::fabs(delta) / q);
    Polygon fan{pivot, a};
    for (double t = 1.0; t <= c - 1.0; t += 1.0) {
      double theta = a1 + delta * t / q;
      fan.push_back({pivot[0] + r * std::cos(theta), pivot[1] + r * std::sin(theta)});
    }
    fan.push_back(b);
    emit(out_, std::move(fan));
    return;
  }
  const double c = std::sqrt(std::max((d + 1.0) / 2.0, 0.0));
  if (c < 1e-9 || 1.0 / c > limit) {
    emit(out_, {pivot, a, b});
    return;
  }
  const Vec m = normalise({w1.x + w2.x, w1.y + w2.y});
  emit(out_, {pivot, a, add(pivot, m, h_ / c), b});
}

void Outliner::stroke(const Polyline& line) {
  std::vector<Point> p;
  std::vector<bool> anchor;
  for (std::size_t i = 0; i < line.points.size(); ++i) {
    const Point& q = line.points[i];
    if (!p.empty() && norm(sub(q, p.back())) < 1e-9) {
      continue;
    }
    p.push_back(q);
    anchor.push_back(i < line.is_anchor.size() ? line.is_anchor[i] : true);
  }
  if (line.closed && p.size() >= 2 && norm(sub(p.back(), p.front())) < 1e-9) {
    p.pop_back();
    anchor.pop_back();
  }
  const std::size_t m = p.size();
  if (m == 0) {
    return;
  }
  if (m == 1) {
    const Point& c = p[0];
    if (style_.cap == Cap::Round) {
      std::uint32_t count = circle_count();
      emit(out_, circle(c, round_radius(2.0 * PI / count), count));
    } else if (style_.cap == Cap::Square) {
      emit(out_, {{c[0] - h_, c[1] - h_},
                  {c[0] + h_, c[1] - h_},
                  {c[0] + h_, c[1] + h_},
                  {c[0] - h_, c[1] + h_}});
    }
    return;
  }
  const bool closed = line.closed && m > 2;
  const std::size_t segments = closed ? m : m - 1;
  auto dir = [&](std::size_t i) { return normalise(sub(p[(i + 1) % m], p[i])); };
  auto seg_len = [&](std::size_t i) { return norm(sub(p[(i + 1) % m], p[i])); };
  std::vector<Point> pos;
  std::vector<Point> neg;
  for (std::size_t i = 0; i < segments; ++i) {
    const std::size_t j = (i + 1) % m;
    const Vec u = dir(i);
    const Vec n = normal(u);
    if (pos.empty()) {
      pos.push_back(add(p[i], n));
      neg.push_back(add(p[i], n, -1.0));
    }
    const bool open_end = !closed && j == m - 1;
    bool continues = false;
    Vec u_out{};
    double d = 0.0;
    if (!open_end && j != 0) {
      u_out = dir(j);
      d = dot(u, u_out);
      if (anchor[j]) {
        continues = d > 0.999999999999;
      } else {
        double bend = h_ * std::sqrt(std::max(0.0, (1.0 - d) / (1.0 + d)));
        continues = d >= COS_25 && bend < std::min(seg_len(i), seg_len(j)) / 2.0;
      }
    }
    if (continues) {
      const Vec n_out = normal(u_out);
      const Vec b = normalise({n.x + n_out.x, n.y + n_out.y});
      const double l = h_ / std::sqrt(std::max((1.0 + d) / 2.0, 1e-9));
      pos.push_back(add(p[j], b, l));
      neg.push_back(add(p[j], b, -l));
      continue;
    }
    pos.push_back(add(p[j], n));
    neg.push_back(add(p[j], n, -1.0));
    Polygon strip = std::move(pos);
    strip.insert(strip.end(), neg.rbegin(), neg.rend());
    emit(out_, std::move(strip));
    pos.clear();
    neg.clear();
    if (!open_end) {
      join(p[j], anchor[j], u, dir(j));
    }
  }
  if (!closed) {
    cap_piece(p[0], normalise(sub(p[0], p[1])));
    cap_piece(p[m - 1], normalise(sub(p[m - 1], p[m - 2])));
  }
}

std::uint64_t add_sat(std::uint64_t a, std::uint64_t b) {
  std::uint64_t out = 0;
  return __builtin_add_overflow(a, b, &out) ? std::numeric_limits<std::uint64_t>::max() : out;
}

std::uint64_t mul_sat(std::uint64_t a, std::uint64_t b) {
  std::uint64_t out = 0;
  return __builtin_mul_overflow(a, b, &out) ? std::numeric_limits<std::uint64_t>::max() : out;
}

}  // namespace

double signed_area(std::span<const Point> points) {
  double sum = 0.0;
  const std::size_t n = points.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Point& a = points[i];
    const Point& b = points[(i + 1) % n];
    sum += a[0] * b[1] - b[0] * a[1];
  }
  return sum;
}

Polygon circle(Point centre, double radius, std::uint32_t count) {
  Polygon out;
  out.reserve(count);
  for (std::uint32_t k = 0; k < count; ++k) {
    double t = 2.0 * PI * static_cast<double>(k) / static_cast<double>(count);
    out.push_back({centre[0] + radius * std::cos(t), centre[1] + radius * std::sin(t)});
  }
  return out;
}

std::vector<Polyline> dash_polyline_budgeted(const Polyline& line, std::span<const double> dashes,
                                             double dash_offset, std::uint64_t& budget) {
  if (dashes.empty()) {
    return {line};
  }
  if (!std::isfinite(dash_offset) || dashes.size() > 32) {
    return {};
  }
  for (double d : dashes) {
    if (!std::isfinite(d) || d < 0.0) {
      return {};
    }
  }
  for (const Point& q : line.points) {
    if (!finite(q)) {
      return {};
    }
  }
  std::vector<double> pattern(dashes.begin(), dashes.end());
  if (pattern.size() % 2 == 1) {
    pattern.insert(pattern.end(), dashes.begin(), dashes.end());
  }
  double total = 0.0;
  for (double d : pattern) {
    total += d;
  }
  if (!(total > 1e-9) || !std::isfinite(total) || line.points.size() < 2) {
    return {};
  }
  std::vector<Point> walk = line.points;
  if (line.closed) {
    walk.push_back(line.points.front());
  }
  auto flag = [&](std::size_t t) {
    return t < line.points.size() && t < line.is_anchor.size() ? bool(line.is_anchor[t]) : true;
  };
  double phase = std::fmod(dash_offset, total);
  if (phase < 0.0) {
    phase += std::fabs(total);
  }
  std::size_t index = 0;
  double rest = pattern[0];
  while (phase > 0.0) {
    if (phase < rest) {
      rest -= phase;
      break;
    }
    phase -= rest;
    index = (index + 1) % pattern.size();
    rest = pattern[index];
  }
  std::vector<Polyline> result;
  bool has_dash = index % 2 == 0;
  Polyline dash;
  if (has_dash) {
    dash.points.push_back(walk[0]);
    dash.is_anchor.push_back(true);
  }
  auto finish = [&](Polyline&& d) {
    if (d.points.size() >= 2) {
      result.push_back(std::move(d));
    }
  };
  bool solid = false;
  for (std::size_t t = 0; t + 1 < walk.size() && !solid; ++t) {
    const Point a = walk[t];
    const Point b = walk[t + 1];
    const Vec ab = sub(b, a);
    const double len = norm(ab);
    if (len <= 1e-12) {
      continue;
    }
    double at = 0.0;
    while (true) {
      bool stop = budget == 0;
      double step = 0.0;
      double end = at;
      if (!stop) {
        --budget;
        step = std::min(rest, len - at);
        end = at + step;
        stop = step > 0.0 && end == at;
      }
      if (stop) {
        // Out of budget or of floating-point progress: the rest of the polyline is drawn solid.
        if (!has_dash) {
          dash = Polyline{};
          dash.points.push_back(at > 0.0 ? add(a, ab, at / len) : a);
          dash.is_anchor.push_back(true);
          has_dash = true;
        }
        for (std::size_t k = t + 1; k < walk.size(); ++k) {
          dash.points.push_back(walk[k]);
          dash.is_anchor.push_back(flag(k));
        }
        solid = true;
        break;
      }
      const bool inside = len - end > 1e-12;
      const Point cut = inside ? add(a, ab, end / len) : b;
      if (has_dash) {
        dash.points.push_back(cut);
        dash.is_anchor.push_back(inside ? true : flag(t + 1));
      }
      rest -= step;
      if (rest <= 1e-12) {
        index = (index + 1) % pattern.size();
        rest = pattern[index];
        if (index % 2 == 0) {
          dash = Polyline{};
          dash.points.push_back(cut);
          dash.is_anchor.push_back(true);
          has_dash = true;
        } else {
          if (has_dash) {
            result.push_back(std::move(dash));
            dash = Polyline{};
          }
          has_dash = false;
        }
      }
      if (!inside) {
        break;
      }
      at = end;
    }
  }
  if (has_dash) {
    finish(std::move(dash));
  }
  if (line.closed && !result.empty()) {
    const Point& start = line.points.front();
    Polyline& first = result.front();
    Polyline& last = result.back();
    if (first.points.front() == start && last.points.back() == start) {
      if (result.size() == 1) {
        first.closed = true;
      } else {
        last.points.insert(last.points.end(), first.points.begin() + 1, first.points.end());
        last.is_anchor.insert(last.is_anchor.end(), first.is_anchor.begin() + 1,
                              first.is_anchor.end());
        result.front() = std::move(last);
        result.pop_back();
      }
    }
  }
  return result;
}

std::vector<Polygon> stroke_polygons(std::span<const Polyline> polylines, const StrokeStyle& style,
                                     double tolerance) {
  std::vector<Polygon> out;
  if (!std::isfinite(style.width) || !(style.width > 0.0) || !std::isfinite(style.miter_limit) ||
      style.miter_limit < 1.0) {
    return out;
  }
  std::uint64_t budget = DASH_STEP_BUDGET;
  std::vector<Polyline> lines;
  for (const Polyline& line : polylines) {
    if (!std::all_of(line.points.begin(), line.points.end(), finite)) {
      continue;
    }
    if (style.dashes.empty()) {
      lines.push_back(line);
    } else {
      for (Polyline& d : dash_polyline_budgeted(line, style.dashes, style.dash_offset, budget)) {
        lines.push_back(std::move(d));
      }
    }
  }
  Outliner outliner(style, tolerance, out);
  if (style.cap == Cap::Round || style.join == Join::Round) {
    const std::uint64_t n = outliner.full_circle();
    std::uint64_t base = 0;
    std::uint64_t ends = 0;
    std::uint64_t corners = 0;
    for (const Polyline& line : lines) {
      const std::uint64_t k = line.points.size();
      if (k == 0) {
        continue;
      }
      base = add_sat(base, add_sat(mul_sat(6, k), 8));
      if (style.cap == Cap::Round && (!line.closed || k < 3)) {
        ends = add_sat(ends, k == 1 ? 1 : 2);
      }
      if (style.join == Join::Round) {
        corners = add_sat(corners, k);
      }
    }
    std::uint64_t estimate = add_sat(add_sat(base, mul_sat(ends, n)), mul_sat(corners, n / 2 + 3));
    if (estimate > ROUND_POINT_BUDGET) {
      std::uint64_t avail = base < ROUND_POINT_BUDGET ? ROUND_POINT_BUDGET - base : 0;
      std::uint64_t reserve = mul_sat(3, corners);
      avail = reserve == std::numeric_limits<std::uint64_t>::max() || reserve > avail
                  ? 0
                  : avail - reserve;
      double k =
          std::floor(static_cast<double>(avail) /
                     std::max(1.0, static_cast<double>(corners) / 2.0 + static_cast<double>(ends)));
      outliner.set_segment_cap(k < 4.0 ? 4
                                       : std::min<std::uint64_t>(static_cast<std::uint64_t>(k), n));
    }
  }
  for (const Polyline& line : lines) {
    outliner.stroke(line);
  }
  return out;
}

}  // namespace ostrel::vector::stroke
