// Coverage of bare paths: the fill rasterizer of a path (its subpaths grouped into components with
// their combine operations, its fill rule and inversion) and the one-call exact coverage of a path
// over a rectangle.
#pragma once

#include <vector>

#include "doc/vector/path.hpp"
#include "geom/rect.hpp"
#include "vector/raster.hpp"

namespace ostrel::vector {

// The flattening tolerance of fills, masks and shape rendering, in pixels.
inline constexpr double FILL_TOLERANCE = 0.01;

// A rasterizer of the path's area; every polyline is filled as a closed polygon.
raster::Rasterizer fill_rasterizer(const doc::vector::Path& path, double tolerance);

// The path's exact fill coverage over the rectangle, width x height values row-major.
std::vector<float> path_coverage(const doc::vector::Path& path, const geom::Rect& rect);

}  // namespace ostrel::vector
