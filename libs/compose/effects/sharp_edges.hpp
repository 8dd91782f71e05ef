// Sharp edges of a coverage map and the bevel distance fields built from them.
//
// A bevel turns the distance to the shape's edge into a height and lights it, so any staircase in
// the field shows as ridges. Along a hard anti-aliased outline the pixel-centre distances of the
// exact transform are refined: each sharp edge pixel (partly covered, between a fully covered and
// an empty neighbour) gets a unit normal into the shape and the sub-pixel offset of the edge line
// from its centre, normals are smoothed along straight runs, and pixels near such an edge take
// the analytic distance to the local edge segment. `distance_field` computes any field by kind.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "compose/effects/distance.hpp"
#include "compose/effects/map.hpp"

namespace ostrel::compose::effects::distance {

using Normal = std::array<float, 2>;

struct EdgePixel {
  std::uint32_t pixel = 0;  // y x width + x
  float coverage = 0;       // relative coverage
  Normal normal{};          // into the shape; (0, 0) when no direction was found
  float offset = 0;         // centre to edge line along the normal, positive inside the shape
};

struct SharpEdge {
  Normal normal{};
  float offset = 0;

  // Distance from the point (dx, dy), relative to the pixel centre, to the pixel's edge segment
  // (0.75 px either side of its foot point), on the requested side; none on the other side.
  std::optional<float> distance(bool inside, float dx, float dy) const;
};

struct SharpEdges {
  PoolVec<std::uint32_t> index;  // per pixel: 0, or k + 1 for edges[k]
  std::vector<EdgePixel> edges;  // raster order
  std::size_t width = 0;
  std::size_t height = 0;

  std::optional<SharpEdge> get(std::size_t pixel) const;
  bool has(std::size_t x, std::size_t y) const;
  bool is_empty() const { return edges.empty(); }
};

raster::Result<SharpEdges> sharp_edges(const Map& map);

// Signed centre-to-edge distance of a pixel with area coverage a under a straight edge of this
// normal: 0 at coverage 0.5, positive above it.
float edge_offset(Normal normal, float a);

// The distance from pixel p to the edge of edge pixel e and of the edge pixels in a 5 x 5 window
// around p's foot point on e's line, on the requested side; none when e is no usable edge pixel.
std::optional<float> edge_distance(const SharpEdges& sharp, std::array<std::int64_t, 2> p,
                                   std::array<std::int64_t, 2> e, bool inside);

// Bevel fields: the exact inside and outside fields with pixels within size + 2 of a sharp edge
// refined. `sharp` must come from the same map.
raster::Result<Field> bevel_dist_inside(const Map& map, const SharpEdges& sharp, float size);
// The inside (or outside) bevel field row by row, for callers that turn it into something else
// without keeping it: sink(row, values of that row's pixels), called on the worker that finished
// the row, never twice for one row, and for every row before this returns.
// With a reach, a pixel whose centre lies farther than `distance` from every centre on the other
// side of the edge is reported as `far` instead of its value, and only the pixels within reach are
// worked out; the caller must turn every value such a pixel can hold into what it turns `far`
// into.
struct FieldReach {
  float distance = 0;
  float far = 0;
};
using FieldRows = std::function<void(std::size_t, std::span<const float>)>;
raster::Result<> bevel_field_rows(const Map& map, const SharpEdges& sharp, float size, bool inside,
                                  const FieldRows& sink,
                                  std::optional<FieldReach> reach = std::nullopt);
raster::Result<Field> bevel_dist_outside(const Map& map, const SharpEdges& sharp, float size);
// Both, from one detection of the sharp edges: (inside, outside).
raster::Result<std::pair<Field, Field>> bevel_dists(const Map& map, float size);
raster::Result<std::pair<Field, Field>> bevel_distance_fields(Field data, std::size_t width,
                                                              std::size_t height, float size);

// Any field of the map made of data, width and height; size matters for the bevel kinds only.
raster::Result<Field> distance_field(FieldKind kind, Field data, std::size_t width,
                                     std::size_t height, float size);

}  // namespace ostrel::compose::effects::distance
