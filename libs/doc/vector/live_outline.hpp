// The outline a live shape stands for: the closed path the shape commands store beside the live
// parameters, so that a reader that ignores the parameters still has the shape.
//
// What the stored numbers mean is settled here. A rectangle's box is normalised; negative radii
// count as 0 and radii that overrun a side are scaled down together by the largest factor (at
// most 1) at which every side holds its two radii. An ellipse fills the normalised box. A polygon
// has its side count brought into 3..100 and, for a star ratio strictly between 0 and 1, twice as
// many corners alternating between the box's ellipse and that ellipse scaled by the ratio; corner
// i lies at the ellipse angle i x 360 / n - 90 degrees, so corner 0 is the top centre and the
// corners run clockwise on screen. A line is the four-cornered figure around its segment, half the
// weight to each side, a negative weight counting as 0.
//
// Every outline is one closed subpath that runs clockwise on screen for a box of positive size.
// Rounded corners are circular arcs, one cubic segment each; a sharp corner is a corner knot.
#pragma once

#include "doc/vector/live_shape.hpp"
#include "doc/vector/path.hpp"

namespace ostrel::doc::vector {

Path live_shape_path(const LiveShape& shape);

}  // namespace ostrel::doc::vector
