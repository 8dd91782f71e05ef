// Control bounds and transforms of a 100,000-knot path against a min/max pass over, and a plain
// copy of, a flat array of the same 300,000 points.
#include <algorithm>
#include <limits>
#include <random>
#include <vector>

#include "common/ratio.hpp"
#include "doc/vector/path.hpp"

namespace {

using ostrel::doc::vector::Knot;
using ostrel::doc::vector::Path;
using ostrel::doc::vector::Subpath;
using ostrel::geom::Point;

constexpr int SUBPATHS = 100;
constexpr int KNOTS_EACH = 1000;

const Path& bench_path() {
  static const Path path = [] {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> coord(-5000.0, 5000.0);
    Path p;
    for (int s = 0; s < SUBPATHS; ++s) {
      Subpath sub{s % 2 == 0, {}};
      for (int k = 0; k < KNOTS_EACH; ++k) {
        sub.knots.push_back(Knot{{coord(rng), coord(rng)},
                                 {coord(rng), coord(rng)},
                                 {coord(rng), coord(rng)},
                                 k % 3 == 0});
      }
      p.subpaths.push_back(std::move(sub));
    }
    return p;
  }();
  return path;
}

const std::vector<Point>& flat_points() {
  static const std::vector<Point> points = [] {
    std::vector<Point> out;
    for (const auto& s : bench_path().subpaths) {
      for (const auto& k : s.knots) {
        out.push_back(k.anchor);
        out.push_back(k.in_ctrl);
        out.push_back(k.out_ctrl);
      }
    }
    return out;
  }();
  return points;
}

void BM_ControlBounds(benchmark::State& state) {
  const Path& p = bench_path();
  for (auto _ : state) {
    benchmark::DoNotOptimize(p.control_bounds());
  }
}

void BM_FlatMinMax(benchmark::State& state) {
  const auto& points = flat_points();
  for (auto _ : state) {
    double x0 = std::numeric_limits<double>::infinity();
    double y0 = x0;
    double x1 = -x0;
    double y1 = -x0;
    for (const Point& q : points) {
      x0 = std::min(x0, q.x);
      y0 = std::min(y0, q.y);
      x1 = std::max(x1, q.x);
      y1 = std::max(y1, q.y);
    }
    benchmark::DoNotOptimize(x0 + y0 + x1 + y1);
  }
}

void BM_Transform(benchmark::State& state) {
  const Path& p = bench_path();
  const ostrel::geom::Affine affine{{0.8, 0.3, -0.3, 0.8, 12.5, -4.0}};
  for (auto _ : state) {
    Path moved = p.transform(affine);
    benchmark::DoNotOptimize(moved.subpaths.data());
  }
}

void BM_FlatCopy(benchmark::State& state) {
  const auto& points = flat_points();
  for (auto _ : state) {
    std::vector<Point> copy = points;
    benchmark::DoNotOptimize(copy.data());
  }
}

BENCHMARK(BM_ControlBounds)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_FlatMinMax)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_Transform)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_FlatCopy)->Unit(benchmark::kMicrosecond)->Repetitions(5);

OSTREL_RATIO("Path::control_bounds, 100k knots vs min/max", "BM_ControlBounds", "BM_FlatMinMax",
             1.5);
OSTREL_RATIO("Path::transform, 100k knots vs flat copy", "BM_Transform", "BM_FlatCopy", 2.0);

}  // namespace

OSTREL_BENCH_MAIN();
