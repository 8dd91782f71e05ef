// Feathering of masks: a feather radius as a Gaussian standard deviation, how far beyond a mask's
// geometry the blurred result reaches, and an in-place blur of a coverage buffer by three extended
// box passes per direction whose cost per value does not depend on the radius.
#pragma once

#include <cstddef>
#include <span>

#include "doc/vector/path.hpp"
#include "geom/rect.hpp"

namespace ostrel::vector::feather {

inline constexpr float MAX_SIGMA = 1000.0f;

// The radius clamped to 0..1000; NaN and the infinities give 0. Above 0 means feathered.
float feather_sigma(float radius);

// An empty rectangle unchanged; otherwise every edge moved outwards by ceil(3 sigma) + 2 pixels,
// saturating.
geom::Rect grow(const geom::Rect& rect, float sigma);

// The path's control bounds rounded outwards and grown by 2 pixels, then by `grow`; the empty
// rectangle (0, 0, 0, 0) for a path without points.
geom::Rect path_area(const doc::vector::Path& path, float sigma);

// Blurs the width x height buffer in place with a Gaussian of `sigma` (capped at 1000). Nothing
// happens for an empty grid, a length other than width x height, or a sigma that is not a positive
// finite number. Lines are blurred on the worker pool; the result does not depend on the number of
// threads. Without memory for the transposed copy the blur completes line by line.
void gaussian(std::span<float> values, std::size_t width, std::size_t height, float sigma);

}  // namespace ostrel::vector::feather
