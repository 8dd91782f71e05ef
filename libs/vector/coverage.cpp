// Fill rasterizers of paths: one component per run of joined subpaths, in path order.
#include "vector/coverage.hpp"

#include "vector/flatten.hpp"

namespace ostrel::vector {

raster::Rasterizer fill_rasterizer(const doc::vector::Path& path, double tolerance) {
  raster::Rasterizer r(path.inverted);
  std::vector<flatten::Polyline> lines = flatten::flatten_path(path, tolerance);
  std::vector<raster::Polygon> polygons;
  for (auto [first, end] : path.components()) {
    polygons.clear();
    for (std::size_t i = first; i < end; ++i) {
      polygons.push_back(std::move(lines[i].points));
    }
    r.push_component(polygons, path.effective_op(first), path.fill_rule);
  }
  r.sort_edges();
  return r;
}

std::vector<float> path_coverage(const doc::vector::Path& path, const geom::Rect& rect) {
  return fill_rasterizer(path, FILL_TOLERANCE).render(rect);
}

}  // namespace ostrel::vector
