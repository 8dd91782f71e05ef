// The band scanline rasterizer. Areas are computed in 64-bit floats and accumulated per column in
// 32-bit floats; a prefix sum over a row turns the boundary deposits into per-pixel coverage.
#include "vector/raster.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/parallel.hpp"

namespace ostrel::vector::raster {

namespace {

constexpr double COORD_LIMIT = 1e15;
constexpr std::size_t MAX_BREAKS = 256;
constexpr std::uint64_t WORK_BUDGET = 262144;
constexpr int MAX_DEPTH = 24;
constexpr std::int64_t CHUNK_ROWS = 32;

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

bool inside(std::int32_t winding, FillRule rule) {
  return rule == FillRule::EvenOdd ? (winding % 2) != 0 : winding != 0;
}

// Adds the area right of one boundary of the band to the columns it passes through. `lo` and
// `hi` are relative to the rectangle's left edge.
void deposit(std::vector<float>& cover, double lo, double hi, double h, double sign,
             std::int32_t width) {
  if (!std::isfinite(lo) || !std::isfinite(hi)) {
    return;
  }
  double span = hi - lo;
  if (lo < 0.0) {
    if (span <= 1e-12) {
      cover[0] += static_cast<float>(sign * h);
      return;
    }
    cover[0] += static_cast<float>(sign * (h * (std::min(hi, 0.0) - lo) / span));
    if (hi <= 0.0) {
      return;
    }
    lo = 0.0;
  }
  double w = width;
  if (lo >= w) {
    return;
  }
  if (span <= 1e-12) {
    double c = std::floor(lo);
    double f = lo - c;
    auto column = static_cast<std::size_t>(c);
    cover[column] += static_cast<float>(sign * h * (1.0 - f));
    cover[column + 1] += static_cast<float>(sign * h * f);
    return;
  }
  double end = std::min(hi, w);
  double x = lo;
  while (x < end) {
    double fx = std::floor(x);
    double next = std::min(fx + 1.0, end);
    double piece = sign * h * (next - x) / span;
    double g = (x + next) / 2.0 - fx;
    auto column = static_cast<std::size_t>(fx);
    cover[column] += static_cast<float>(piece * (1.0 - g));
    cover[column + 1] += static_cast<float>(piece * g);
    if (!(next > x)) {
      break;
    }
    x = next;
  }
}

}  // namespace

void Rasterizer::push_component(std::span<const Polygon> polygons, PathOp op, FillRule fill_rule) {
  auto index = static_cast<std::uint32_t>(components_.size());
  if (op != PathOp::Combine && !components_.empty()) {
    union_only_ = false;
  }
  components_.push_back({fill_rule, op});
  auto extend = [&](const Point& p) {
    if (!bounds_) {
      bounds_ = std::array<double, 4>{p[0], p[1], p[0], p[1]};
      return;
    }
    auto& b = *bounds_;
    b[0] = std::min(b[0], p[0]);
    b[1] = std::min(b[1], p[1]);
    b[2] = std::max(b[2], p[0]);
    b[3] = std::max(b[3], p[1]);
  };
  auto clamp = [](const Point& p) {
    return Point{std::clamp(p[0], -COORD_LIMIT, COORD_LIMIT),
                 std::clamp(p[1], -COORD_LIMIT, COORD_LIMIT)};
  };
  for (const Polygon& polygon : polygons) {
    const std::size_t n = polygon.size();
    if (n < 2) {
      continue;
    }
    for (std::size_t i = 0; i < n; ++i) {
      const Point& a_raw = polygon[i];
      const Point& b_raw = polygon[(i + 1) % n];
      if (!std::isfinite(a_raw[0]) || !std::isfinite(a_raw[1]) || !std::isfinite(b_raw[0]) ||
          !std::isfinite(b_raw[1])) {
        continue;
      }
      Point a = clamp(a_raw);
      Point b = clamp(b_raw);
      extend(a);
      extend(b);
      if (a[1] == b[1]) {
        continue;
      }
      bool down = a[1] < b[1];
      const Point& top = down ? a : b;
      const Point& bottom = down ? b : a;
      double dxdy = (bottom[0] - top[0]) / (bottom[1] - top[1]);
      if (!std::isfinite(dxdy)) {
        continue;
      }
      edges_.push_back({top[0], top[1], bottom[1], dxdy, down ? 1 : -1, index});
    }
  }
}

void Rasterizer::sort_edges() {
  std::stable_sort(edges_.begin(), edges_.end(),
                   [](const Edge& a, const Edge& b) { return a.y_top < b.y_top; });
}

void Rasterizer::add_component(std::span<const Polygon> polygons, PathOp op, FillRule fill_rule) {
  push_component(polygons, op, fill_rule);
  sort_edges();
}

std::optional<geom::Rect> Rasterizer::pixel_bounds() const {
  if (inverted_ || !bounds_) {
    return std::nullopt;
  }
  const auto& b = *bounds_;
  auto plus_one = [](std::int32_t v) {
    return v == std::numeric_limits<std::int32_t>::max() ? v : v + 1;
  };
  geom::Rect r{saturate_i32(std::floor(b[0])), saturate_i32(std::floor(b[1])),
               plus_one(saturate_i32(std::ceil(b[2]))), plus_one(saturate_i32(std::ceil(b[3])))};
  if (r.is_empty()) {
    return std::nullopt;
  }
  return r;
}

std::vector<float> Rasterizer::render(const geom::Rect& rect) const {
  if (rect.is_empty()) {
    return {};
  }
  const std::size_t width = rect.width();
  const std::size_t height = rect.height();
  std::vector<float> out(width * height, 0.0f);
  if (width * height <= 65536 || height <= static_cast<std::size_t>(CHUNK_ROWS)) {
    render_into(rect, out);
    return out;
  }
  const std::size_t chunks = (height + CHUNK_ROWS - 1) / CHUNK_ROWS;
  base::parallel_for(chunks, [&](std::size_t k) {
    std::int64_t top = std::int64_t{rect.y0} + static_cast<std::int64_t>(k) * CHUNK_ROWS;
    std::int64_t bottom = std::min<std::int64_t>(rect.y1, top + CHUNK_ROWS);
    geom::Rect part{rect.x0, static_cast<std::int32_t>(top), rect.x1,
                    static_cast<std::int32_t>(bottom)};
    std::span<float> slice(out.data() + k * CHUNK_ROWS * width, part.height() * width);
    render_into(part, slice);
  });
  return out;
}

void Rasterizer::render_into(const geom::Rect& rect, std::span<float> out) const {
  if (rect.is_empty()) {
    return;
  }
  RowState state;
  render_rows(rect, out, state);
}

void Rasterizer::render_rows(const geom::Rect& rect, std::span<float> out, RowState& st) const {
  const std::int32_t width = static_cast<std::int32_t>(rect.width());
  const auto w = static_cast<std::size_t>(width);
  st.winding.assign(std::max<std::size_t>(components_.size(), 1), 0);
  st.cover.assign(w + 1, 0.0f);
  st.active.clear();
  const double y_start = rect.y0;
  auto first = std::partition_point(edges_.begin(), edges_.end(),
                                    [&](const Edge& e) { return e.y_top < y_start; });
  auto next = static_cast<std::size_t>(first - edges_.begin());
  for (std::size_t i = 0; i < next; ++i) {
    if (edges_[i].y_bottom > y_start) {
      st.active.push_back(static_cast<std::uint32_t>(i));
    }
  }
  const double x0 = rect.x0;
  for (std::int64_t y = rect.y0; y < rect.y1; ++y) {
    const double t = static_cast<double>(y);
    const double b = t + 1.0;
    std::erase_if(st.active, [&](std::uint32_t i) { return edges_[i].y_bottom <= t; });
    while (next < edges_.size() && edges_[next].y_top < b) {
      if (edges_[next].y_bottom > t) {
        st.active.push_back(static_cast<std::uint32_t>(next));
      }
      ++next;
    }
    float* row = out.data() + static_cast<std::size_t>(y - rect.y0) * w;
    if (st.active.empty()) {
      std::fill(row, row + w, inverted_ ? 1.0f : 0.0f);
      continue;
    }
    std::fill(st.cover.begin(), st.cover.end(), 0.0f);
    st.breaks.clear();
    st.breaks.push_back(t);
    st.breaks.push_back(b);
    for (std::uint32_t i : st.active) {
      const Edge& e = edges_[i];
      if (e.y_top > t && e.y_top < b) {
        st.breaks.push_back(e.y_top);
      }
      if (e.y_bottom > t && e.y_bottom < b) {
        st.breaks.push_back(e.y_bottom);
      }
    }
    std::sort(st.breaks.begin(), st.breaks.end());
    st.breaks.erase(std::unique(st.breaks.begin(), st.breaks.end()), st.breaks.end());
    if (st.breaks.size() > MAX_BREAKS) {
      const std::size_t n = st.breaks.size();
      const std::size_t step = (n - 1 + (MAX_BREAKS - 1) - 1) / (MAX_BREAKS - 1);
      std::size_t kept = 0;
      for (std::size_t k = 0; k < n; k += step) {
        st.breaks[kept++] = st.breaks[k];
      }
      if (st.breaks[kept - 1] != b) {
        st.breaks[kept++] = b;
      }
      st.breaks.resize(kept);
    }
    std::sort(st.active.begin(), st.active.end(), [&](std::uint32_t a, std::uint32_t c) {
      return edges_[a].y_top < edges_[c].y_top || (edges_[a].y_top == edges_[c].y_top && a < c);
    });
    st.work = 0;
    st.band_active.clear();
    std::size_t k = 0;
    for (std::size_t j = 0; j + 1 < st.breaks.size(); ++j) {
      const double c0 = st.breaks[j];
      const double c1 = st.breaks[j + 1];
      while (k < st.active.size() && edges_[st.active[k]].y_top < c1) {
        if (edges_[st.active[k]].y_bottom > c0) {
          st.band_active.push_back(st.active[k]);
        }
        ++k;
      }
      std::erase_if(st.band_active, [&](std::uint32_t i) { return edges_[i].y_bottom <= c0; });
      band(x0, width, st, 0, c0, c1);
    }
    float s = 0.0f;
    for (std::size_t x = 0; x < w; ++x) {
      s += st.cover[x];
      row[x] = !(s >= 1e-6f) ? 0.0f : (s > 1.0f ? 1.0f : s);
    }
  }
}

bool Rasterizer::composite_inside(const RowState& st) const {
  bool state = inside(st.winding[0], components_[0].fill_rule);
  for (std::size_t c = 1; c < components_.size(); ++c) {
    bool in = inside(st.winding[c], components_[c].fill_rule);
    switch (components_[c].op) {
      case PathOp::Subtract:
        state = state && !in;
        break;
      case PathOp::Intersect:
        state = state && in;
        break;
      case PathOp::Exclude:
        state = state != in;
        break;
      default:
        state = state || in;
        break;
    }
  }
  return state;
}

void Rasterizer::band(double x0, std::int32_t width, RowState& st, int depth, double c0,
                      double c1) const {
  const double h = c1 - c0;
  if (h <= 1e-12) {
    return;
  }
  const double m = (c0 + c1) / 2.0;
  st.band_edges.clear();
  for (std::uint32_t i : st.band_active) {
    const Edge& e = edges_[i];
    if (e.y_top <= m && m <= e.y_bottom) {
      double xt = e.x_top + e.dxdy * (c0 - e.y_top);
      double xb = e.x_top + e.dxdy * (c1 - e.y_top);
      st.band_edges.push_back({xt, xb, (xt + xb) / 2.0, i});
    }
  }
  if (__builtin_add_overflow(st.work, st.band_edges.size(), &st.work)) {
    st.work = std::numeric_limits<std::uint64_t>::max();
  }
  if (st.band_edges.empty()) {
    if (inverted_) {
      st.cover[0] += static_cast<float>(h);
    }
    return;
  }
  std::stable_sort(st.band_edges.begin(), st.band_edges.end(),
                   [](const BandEdge& a, const BandEdge& b) { return a.x_mid < b.x_mid; });
  if (st.work < WORK_BUDGET && depth < MAX_DEPTH && st.band_edges.size() >= 2) {
    for (std::size_t i = 0; i + 1 < st.band_edges.size(); ++i) {
      const BandEdge& a = st.band_edges[i];
      const BandEdge& b = st.band_edges[i + 1];
      double da = a.x_top - b.x_top;
      double db = a.x_bottom - b.x_bottom;
      if (da > 1e-9 || db > 1e-9) {
        double t = std::fabs(da - db) > 1e-15 ? da / (da - db) : 0.5;
        t = std::clamp(t, 0.0, 1.0);
        double ys = c0 + h * t;
        if (!(ys > c0 + 1e-9 && ys < c1 - 1e-9)) {
          ys = m;
        }
        band(x0, width, st, depth + 1, c0, ys);
        band(x0, width, st, depth + 1, ys, c1);
        return;
      }
    }
  }
  std::fill(st.winding.begin(), st.winding.end(), 0);
  bool state = inverted_;
  std::int32_t count = 0;
  if (inverted_) {
    st.cover[0] += static_cast<float>(h);
  }
  for (const BandEdge& be : st.band_edges) {
    const Edge& e = edges_[be.edge];
    const Component& comp = components_[e.component];
    std::int32_t& acc = st.winding[e.component];
    bool composite = false;
    if (union_only_) {
      bool before = inside(acc, comp.fill_rule);
      acc += e.winding;
      bool after = inside(acc, comp.fill_rule);
      count += static_cast<std::int32_t>(after) - static_cast<std::int32_t>(before);
      composite = count > 0;
    } else {
      acc += e.winding;
      composite = composite_inside(st);
    }
    composite = composite != inverted_;
    if (composite == state) {
      continue;
    }
    state = composite;
    double sign = composite ? 1.0 : -1.0;
    double xt = be.x_top - x0;
    double xb = be.x_bottom - x0;
    deposit(st.cover, std::min(xt, xb), std::max(xt, xb), h, sign, width);
  }
}

}  // namespace ostrel::vector::raster
