// Dragging control points and pulling the surface of a warp mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geom/warp/mesh.hpp"

using ostrel::geom::Point;
using ostrel::geom::warp::BezierMesh;

namespace {

// The indices whose points differ from base, and by how much.
std::vector<std::pair<std::size_t, Point>> moved(const BezierMesh& m,
                                                 const std::vector<Point>& base) {
  std::vector<std::pair<std::size_t, Point>> out;
  for (std::size_t i = 0; i < base.size(); ++i) {
    Point d{m.points[i].x - base[i].x, m.points[i].y - base[i].y};
    if (d.x != 0 || d.y != 0) {
      out.emplace_back(i, d);
    }
  }
  return out;
}

TEST(DragPoint, KnotsCarryTheirNeighbours) {
  BezierMesh m = BezierMesh::identity({0, 0, 90, 90}, 3, 3);  // 10 x 10 grid
  const std::vector<Point> base = m.points;
  const Point delta{2, -1};
  m.drag_point(base, 3 * 10 + 3, delta);  // inner knot
  EXPECT_EQ(moved(m, base).size(), 9u);
  m.drag_point(base, 0, delta);  // each call restarts from base
  auto corner = moved(m, base);
  ASSERT_EQ(corner.size(), 4u);
  EXPECT_EQ(corner[0].first, 0u);
  EXPECT_EQ(corner[3].first, 11u);
  m.drag_point(base, 5 * 10 + 4, delta);  // interior point
  EXPECT_EQ(moved(m, base).size(), 1u);
}

TEST(DragPoint, HandlesMirrorAcrossInnerKnots) {
  BezierMesh m = BezierMesh::identity({0, 0, 90, 90}, 3, 3);
  const std::vector<Point> base = m.points;
  const Point delta{3, 4};
  // Column 1 of knot row 3 leaves knot 0 (a border knot): nothing mirrored.
  m.drag_point(base, 3 * 10 + 1, delta);
  EXPECT_EQ(moved(m, base).size(), 3u);
  // Column 4 leaves inner knot 1; evenly spaced knots mirror column 2 by exactly -delta.
  m.drag_point(base, 3 * 10 + 4, delta);
  auto u_handle = moved(m, base);
  ASSERT_EQ(u_handle.size(), 6u);
  for (const auto& [index, d] : u_handle) {
    bool mirrored = index % 10 == 2;
    EXPECT_EQ(d, (mirrored ? Point{-3, -4} : delta)) << index;
  }
  // A v handle: column 6, row 5 enters inner knot row 6; row 7 mirrors it.
  m.drag_point(base, 5 * 10 + 6, delta);
  for (const auto& [index, d] : moved(m, base)) {
    EXPECT_EQ(d, (index / 10 == 7 ? Point{-3, -4} : delta)) << index;
  }
  // Uneven knots scale the mirrored move by the ratio of the spans.
  BezierMesh uneven = BezierMesh::identity({0, 0, 100, 100}, 1, 1);
  ASSERT_TRUE(uneven.split_u(0.25));
  const std::vector<Point> ubase = uneven.points;
  uneven.drag_point(ubase, 4, {3, 0});
  EXPECT_DOUBLE_EQ(uneven.points[2].x - ubase[2].x, -1.0);
}

TEST(DragPoint, RefusesMismatchedInput) {
  BezierMesh m = BezierMesh::identity({0, 0, 10, 10}, 1, 1);
  m.points[5] = {7, 7};
  const BezierMesh before = m;
  std::vector<Point> shorter(m.points.begin(), m.points.end() - 1);
  m.drag_point(shorter, 0, {1, 1});
  EXPECT_EQ(m, before);
  m.drag_point(before.points, 16, {1, 1});
  EXPECT_EQ(m, before);
  m.drag_point(before.points, 0, {std::nan(""), 1});
  EXPECT_EQ(m, before);
  m.pull(shorter, {1, 1}, 0.5, 0.5);
  EXPECT_EQ(m, before);
}

TEST(Pull, ReachesTheTargetAndKeepsCorners) {
  struct Case {
    std::size_t nu, nv;
    double u, v;
    Point delta;
  };
  const Case cases[] = {
      {1, 1, 0.5, 0.5, {5, -3}}, {3, 3, 0.5, 0.5, {4, 6}}, {3, 2, 0.1, 0.9, {-2, 3}},
      {4, 4, 0.62, 0.3, {1, 1}}, {2, 2, 0.0, 0.4, {0, 5}}, {3, 3, 0.02, 0.5, {-3, 0}},
  };
  for (const auto& c : cases) {
    BezierMesh m = BezierMesh::identity({0, 0, 120, 90}, c.nu, c.nv);
    const std::vector<Point> base = m.points;
    Point target = m.eval(c.u, c.v);
    target.x += c.delta.x;
    target.y += c.delta.y;
    m.pull(base, c.delta, c.u, c.v);
    // The passes stop within 1e-9 of the target or after the sixtieth; where smoothing keeps
    // pulling interior points back, the last pass still lands well within a millionth.
    Point reached = m.eval(c.u, c.v);
    double tol = c.nu == 1 ? 1e-9 : 1e-6;
    EXPECT_NEAR(reached.x, target.x, tol) << c.nu << " " << c.u << " " << c.v;
    EXPECT_NEAR(reached.y, target.y, tol) << c.nu << " " << c.u << " " << c.v;
    for (std::size_t i : {std::size_t{0}, m.nx() - 1, m.nx() * (m.ny() - 1), m.points.size() - 1}) {
      EXPECT_EQ(m.points[i], base[i]);
    }
    m.pull(base, {0, 0}, c.u, c.v);
    EXPECT_EQ(m.points, base);
  }
}

}  // namespace
