// The one blur and the one dilation of effect coverage planes: soft edges of shadows, softer
// glows, satins and bevels.
//
// The blur is a separable tent made of two box passes per axis with fractional end weights,
// computed with running sums in double precision, so its cost does not depend on its size. Groups
// of neighbouring rows, then of neighbouring columns, run as parallel units (at most 16 threads),
// each group's lines filtered side by side in place, so that no transposed copy of the plane is
// made. The dilation grows coverage from the chamfer outside field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "compose/effects/map.hpp"
#include "raster/error.hpp"

namespace ostrel::compose::effects::blur {

struct TentKernel {
  std::size_t radius = 0;       // half-length; 0 when the size blurs nothing
  std::vector<double> weights;  // 2 radius + 1 taps, summing to 1
};

// Blurs the map in place with a tent of that size; nothing for a size that is not finite.
raster::Result<> blur(Map& map, float size);
// The tent blur itself: rows, transpose, rows, transpose back. Sizes up to 1 change nothing.
raster::Result<> tent(Map& map, float size);
TentKernel tent_kernel(float size);
// One row through the tent (two box passes over the row padded with zeros).
void tent_line(std::span<const float> src, std::span<float> dst, float size);
// One box pass: dst[i] is the box of `size` centred on src[start + i] (zeros outside src).
void box_line(std::span<const double> src, std::int64_t start, std::span<double> dst, float size);
// tent_line over every row of a plane of `width`-value rows, as parallel units; src and dst may
// be the same plane.
void rows_par(std::span<const float> src, std::span<float> dst, std::size_t width, float size);
raster::Result<FloatPlane> transpose_map(std::span<const float> plane, std::size_t width,
                                         std::size_t height);
// Coverage grown by `radius` pixels; a radius of 0 or less gives a copy.
raster::Result<Map> dilate(const Map& map, float radius);

// The softer outer glow's tail: its width in pixels and its amplitude.
float softer_glow_tail_width(float size);
float softer_glow_tail_amplitude(float range);

}  // namespace ostrel::compose::effects::blur
