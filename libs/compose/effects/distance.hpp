// Distance fields of a coverage map: how far each pixel lies from the edge of a layer's shape,
// for strokes, glows, the spread of shadows and bevels.
//
// Two families: the exact fields (a separable squared Euclidean transform over lower envelopes of
// parabolas that also reports each pixel's nearest seed; the outside field places the edge inside
// that seed by its coverage) and the chamfer fields (a two-pass 5 x 5 chamfer propagation seeded
// with sub-pixel start values from the coverage; cheaper, used where an effect reaches little).
//
// Every field is signed in pixels: seeds (pixels on the far side of the edge) hold -0.5, the first
// pixels on the near side about 0.5, and values grow by 1 per pixel away from the edge. Large
// lists are allocated fallibly; an allocation failure is an error value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "compose/effects/map.hpp"
#include "compose/effects/units.hpp"
#include "raster/error.hpp"

namespace ostrel::compose::effects::distance {

// A value at or below this is no coverage (the f32 nearest 0.5 / 255).
inline constexpr float EMPTY_COVERAGE = 0.0019607844f;
// A relative coverage at or above this is full coverage (the f32 nearest 1 - 0.5 / 255).
inline constexpr float FULL_COVERAGE = 0.9980392f;
// The start value of a pixel that no seed has reached yet.
inline constexpr float FAR_DISTANCE = 1e20f;

using Field = FloatPlane;
// One flag per pixel (0 or 1).
using Seeds = PoolVec<std::uint8_t>;

// Which distance field of a layer is meant; the order is fixed.
enum class FieldKind : std::uint8_t {
  OutsideExact,
  InsideExact,
  BevelOutside,
  BevelInside,
  OutsideChamfer,
  InvertedOutsideChamfer,
  InsideChamfer,
  StrokeOutsideExact,
  RelativeOutsideExact,
  RelativeOutsideChamfer,
};

// The scratch of one worker for the one-dimensional transform, sized for lines of n values.
struct Dt1Scratch {
  std::vector<float> f;
  std::vector<float> d;
  std::vector<std::size_t> v;
  std::vector<float> z;  // n + 1
  std::vector<std::uint32_t> arg;

  explicit Dt1Scratch(std::size_t n) : f(n), d(n), v(n), z(n + 1), arg(n) {}
};

// The squared distance transform of one line: d[x] = min over q of (x - q)^2 + f[q], and arg[x]
// the q that gives it (the smaller index at an exact tie). v and z are scratch of f's length
// (z one longer).
void dt1(std::span<const float> f, std::span<float> d, std::span<std::size_t> v, std::span<float> z,
         std::span<std::uint32_t> arg);

struct Nearest {
  Field distances;                     // Euclidean distance to the nearest seed's centre
  std::vector<std::uint32_t> nearest;  // that seed's pixel index
};

// The exact transform. Seeds that do not match width x height, or 2^32 pixels or more, give
// FAR_DISTANCE everywhere and nearest 0.
raster::Result<Nearest> edt_nearest(std::span<const std::uint8_t> seeds, std::size_t width,
                                    std::size_t height);

// A seed mask: the predicate of every value, filled row by row as parallel units.
template <class Pred>
raster::Result<Seeds> covered(const Map& map, Pred pred) {
  const float* v = map.values.data();
  return par_fill<std::uint8_t>(map.width, map.height,
                                [&](std::size_t i) -> std::uint8_t { return pred(v[i]) ? 1 : 0; });
}
// The two used: value <= EMPTY_COVERAGE (empty) and value > EMPTY_COVERAGE (covered).
raster::Result<Seeds> covered_empty(const Map& map);
raster::Result<Seeds> covered_full(const Map& map);

// Relative coverage: each covered value divided by the largest of itself and its eight
// neighbours (at most 1); uncovered values kept.
raster::Result<Map> local_coverage(const Map& map);

struct Chamfer {
  Field values;
  std::vector<std::size_t> nearest;
};

// The 5 x 5 chamfer propagation of the start values (forward, then backward raster pass).
raster::Result<Chamfer> chamfer_from(Field start, std::size_t width, std::size_t height);

raster::Result<Field> dist_inside_by(const Map& map, bool chamfer);
raster::Result<Field> dist_outside_by(const Map& map, bool chamfer);
inline raster::Result<Field> dist_inside(const Map& map) { return dist_inside_by(map, false); }
inline raster::Result<Field> dist_outside(const Map& map) { return dist_outside_by(map, false); }

// Outer stroke widths of 20 px and more use the exact outside field.
inline bool stroke_outside_exact(float size) { return size >= 20.0f; }

}  // namespace ostrel::compose::effects::distance
