// Operations on vector paths: segments, components, control bounds and affine mapping.
#include "doc/vector/path.hpp"

#include <limits>

namespace ostrel::doc::vector {

Knot Knot::corner(double x, double y) {
  geom::Point p{x, y};
  return Knot{p, p, p, false};
}

Knot Knot::make_smooth(geom::Point anchor, geom::Point in_ctrl, geom::Point out_ctrl) {
  return Knot{anchor, in_ctrl, out_ctrl, true};
}

Knot Knot::transform(const geom::Affine& affine) const {
  return Knot{affine.apply(anchor), affine.apply(in_ctrl), affine.apply(out_ctrl), smooth};
}

Subpath Subpath::polygon(std::span<const std::array<double, 2>> points) {
  Subpath out{true, {}, PathOp::Combine};
  out.knots.reserve(points.size());
  for (const auto& p : points) {
    out.knots.push_back(Knot::corner(p[0], p[1]));
  }
  return out;
}

std::vector<Segment> Subpath::segments() const {
  std::size_t n = knots.size();
  if (n < 2) {
    return {};
  }
  std::size_t count = closed ? n : n - 1;
  std::vector<Segment> out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const Knot& a = knots[i];
    const Knot& b = knots[(i + 1) % n];
    out.push_back({a.anchor, a.out_ctrl, b.in_ctrl, b.anchor});
  }
  return out;
}

bool Path::is_empty() const {
  for (const auto& s : subpaths) {
    if (!s.knots.empty()) {
      return false;
    }
  }
  return true;
}

std::vector<std::pair<std::size_t, std::size_t>> Path::components() const {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  for (std::size_t i = 0; i < subpaths.size(); ++i) {
    if (!out.empty() && subpaths[i].op == PathOp::Join) {
      out.back().second = i + 1;
    } else {
      out.emplace_back(i, i + 1);
    }
  }
  return out;
}

PathOp Path::effective_op(std::size_t index) const {
  if (index == 0 || index >= subpaths.size()) {
    return PathOp::Combine;
  }
  return subpaths[index].op;
}

namespace {

// Running minimum and maximum of one axis that pass over NaN operands. Starting from the
// infinities keeps the inner loop free of a first-value branch; an axis that saw only NaN ends with
// min > max and becomes NaN afterwards.
struct Fold {
  double min_x = std::numeric_limits<double>::infinity();
  double min_y = std::numeric_limits<double>::infinity();
  double max_x = -std::numeric_limits<double>::infinity();
  double max_y = -std::numeric_limits<double>::infinity();

  void add(const geom::Point& p) {
    min_x = p.x < min_x ? p.x : min_x;
    min_y = p.y < min_y ? p.y : min_y;
    max_x = p.x > max_x ? p.x : max_x;
    max_y = p.y > max_y ? p.y : max_y;
  }
};

}  // namespace

std::optional<Bounds> Path::control_bounds() const {
  Fold fold;
  bool any = false;
  for (const auto& s : subpaths) {
    any = any || !s.knots.empty();
    for (const Knot& k : s.knots) {
      fold.add(k.anchor);
      fold.add(k.in_ctrl);
      fold.add(k.out_ctrl);
    }
  }
  if (!any) {
    return std::nullopt;
  }
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  Bounds out{fold.min_x, fold.min_y, fold.max_x, fold.max_y};
  if (fold.min_x > fold.max_x) {
    out[0] = out[2] = nan;
  }
  if (fold.min_y > fold.max_y) {
    out[1] = out[3] = nan;
  }
  return out;
}

Path Path::transform(const geom::Affine& affine) const {
  // Written once at its final size: each mapped knot goes straight into the new list.
  Path out{{}, fill_rule, inverted};
  out.subpaths.reserve(subpaths.size());
  for (const auto& s : subpaths) {
    Subpath& copy = out.subpaths.emplace_back(Subpath{s.closed, {}, s.op});
    copy.knots.reserve(s.knots.size());
    for (const Knot& k : s.knots) {
      copy.knots.push_back(Knot{affine.apply(k.anchor), affine.apply(k.in_ctrl),
                                affine.apply(k.out_ctrl), k.smooth});
    }
  }
  return out;
}

}  // namespace ostrel::doc::vector
