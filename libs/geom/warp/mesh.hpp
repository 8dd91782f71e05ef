// The editable bicubic Bezier warp mesh: a grid of patches mapping the unit parameter square onto
// the plane. Presets, cylinders and free warps all become one of these for resampling and editing.
//
// Grid: nx = 3 (len(us) - 1) + 1 columns by ny = 3 (len(vs) - 1) + 1 rows (an empty knot list
// counts as one knot), row-major. Knot k sits at column (row) 3k; patch (a, b) uses rows 3b..3b+3
// and columns 3a..3a+3, sharing edges with its neighbours. Reading a mesh checks nothing: owners
// call `is_valid` before using a mesh from a file, a command or a PSD descriptor. Operations on a
// mesh whose point count does not match its knots leave it unchanged and never read outside it.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "base/json/codec.hpp"
#include "geom/point.hpp"

namespace ostrel::geom::warp {

// Cubic Bernstein weights of a local parameter.
std::array<double, 4> bernstein(double t);

// The segment of a knot list a parameter falls in and its local position there. A non-finite
// parameter counts as 0, others are clamped to [0, 1]; a parameter on an inner knot falls in the
// segment on its left at local 1. Needs at least two knots.
struct Located {
  std::size_t segment = 0;
  double local = 0;
  double clamped = 0;
};
Located locate(std::span<const double> knots, double t);

struct BezierMesh {
  std::vector<double> us;
  std::vector<double> vs;
  std::vector<Point> points;

  // A regular mesh of clamp(nu, 1, 64) x clamp(nv, 1, 64) patches over the box x0, y0, x1, y1.
  static BezierMesh identity(const std::array<double, 4>& bounds, std::size_t nu, std::size_t nv);

  // Patches that interpolate f(u, v) at 16 points each, over the given knots (at least two each).
  template <class F>
  static BezierMesh fit(F&& f, std::vector<double> us, std::vector<double> vs) {
    BezierMesh mesh{std::move(us), std::move(vs), {}};
    mesh.points.assign(mesh.nx() * mesh.ny(), Point{});
    for (std::size_t b = 0; b + 1 < mesh.vs.size(); ++b) {
      for (std::size_t a = 0; a + 1 < mesh.us.size(); ++a) {
        std::array<std::array<Point, 4>, 4> samples;
        for (int i = 0; i < 4; ++i) {
          double v = mesh.vs[b] + (mesh.vs[b + 1] - mesh.vs[b]) * i / 3;
          for (int k = 0; k < 4; ++k) {
            double u = mesh.us[a] + (mesh.us[a + 1] - mesh.us[a]) * k / 3;
            samples[i][k] = f(u, v);
          }
        }
        mesh.put_fitted_patch(a, b, samples);
      }
    }
    return mesh;
  }

  // The same knots with every control point replaced by f(point).
  template <class F>
  BezierMesh map_points(F&& f) const {
    BezierMesh mesh{us, vs, {}};
    mesh.points.reserve(points.size());
    for (const Point& p : points) {
      mesh.points.push_back(f(p));
    }
    return mesh;
  }

  std::size_t nx() const { return 3 * (us.empty() ? 0 : us.size() - 1) + 1; }
  std::size_t ny() const { return 3 * (vs.empty() ? 0 : vs.size() - 1) + 1; }
  // The control point at column i, row j, or (0, 0) past the end.
  Point point(std::size_t i, std::size_t j) const;

  // The surface point at (u, v); (0, 0) with fewer than two knots in a list or missing points.
  Point eval(double u, double v) const;
  // Parameters whose surface point is nearest to p: a 49 x 49 scan, then up to 12 Newton steps.
  std::pair<double, double> param_at(const Point& p) const;

  // Inserts a knot at u (v), leaving the surface unchanged; refuses within 1 % of a knot.
  bool split_u(double u);
  bool split_v(double v);
  // Merges the two patch columns (rows) that meet at inner knot k.
  bool remove_split_u(std::size_t k);
  bool remove_split_v(std::size_t k);
  // Swaps the u and v directions.
  void transpose();
  bool is_valid() const;

  // Interactive edits, restarting from `base` on every call (the points captured when the drag
  // started) with the whole displacement of the gesture. Both do nothing when base has another
  // length than `points` or delta is not finite.
  //
  // Moves one control point with the points that belong to it (a knot carries its handles and
  // interior neighbours; a handle mirrors its opposite across an inner knot).
  void drag_point(std::span<const Point> base, std::size_t index, Point delta);
  // Moves the surface point at (u, v) by delta, spreading the change over the control points
  // around it; the four mesh corners stay where they are.
  void pull(std::span<const Point> base, Point delta, double u, double v);

  friend bool operator==(const BezierMesh&, const BezierMesh&) = default;

 private:
  bool consistent() const { return !us.empty() && !vs.empty() && points.size() == nx() * ny(); }
  void put_fitted_patch(std::size_t a, std::size_t b,
                        const std::array<std::array<Point, 4>, 4>& samples);
  void smooth_around(std::size_t patch_u, std::size_t patch_v);
};

}  // namespace ostrel::geom::warp

// JSON: {"us": [...], "vs": [...], "points": [[x, y], ...]} in that order, or the array
// [us, vs, points]; all three keys required, other keys ignored, repeats refused.
template <>
struct ostrel::base::json::Codec<ostrel::geom::warp::BezierMesh> {
  static constexpr bool defined = true;
  using Mesh = ostrel::geom::warp::BezierMesh;

  struct Form {
    std::vector<double> us;
    std::vector<double> vs;
    std::vector<std::array<double, 2>> points;
  };
  static constexpr auto schema() {
    return record<Form>("BezierMesh", field("us", &Form::us), field("vs", &Form::vs),
                        field("points", &Form::points));
  }

  template <class S>
  static bool save(S& sink, const Mesh& mesh) {
    if (!(sink.begin_record("BezierMesh") && sink.begin_field("us") && json::save(sink, mesh.us) &&
          sink.end_field() && sink.begin_field("vs") && json::save(sink, mesh.vs) &&
          sink.end_field() && sink.begin_field("points") && sink.begin_list(mesh.points.size()))) {
      return false;
    }
    for (const auto& p : mesh.points) {
      if (!(sink.begin_element() && sink.begin_list(2) && sink.begin_element() && sink.f64(p.x) &&
            sink.end_element() && sink.begin_element() && sink.f64(p.y) && sink.end_element() &&
            sink.end_list() && sink.end_element())) {
        return false;
      }
    }
    return sink.end_list() && sink.end_field() && sink.end_record();
  }

  template <class J>
  static Status read(const J& value, Mesh& out) {
    Form form;
    static constexpr auto form_schema = schema();
    if (auto status = detail::read_record(form_schema, value, form); !status) {
      return status;
    }
    out.us = std::move(form.us);
    out.vs = std::move(form.vs);
    out.points.clear();
    out.points.reserve(form.points.size());
    for (const auto& p : form.points) {
      out.points.push_back({p[0], p[1]});
    }
    return {};
  }
};
