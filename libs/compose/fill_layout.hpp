// Gradient layout on whole pixels: a linear or reflected gradient's end points are snapped to
// whole pixels and the snapped line re-expressed as an angle, scale and offset, so that every
// renderer of gradients lays them out alike. Other styles pass through unchanged.
#pragma once

#include <cstdint>

#include "doc/effects/gradient.hpp"
#include "geom/rect.hpp"

namespace ostrel::compose::fill_layout {

using doc::effects::GradientStyle;

struct Layout {
  float angle = 0.0f;     // degrees
  float scale = 1.0f;     // 1: the line spans the frame
  float offset_x = 0.0f;  // fractions of the frame's width and height, from its centre
  float offset_y = 0.0f;

  friend bool operator==(const Layout&, const Layout&) = default;
};

Layout gradient_layout(GradientStyle style, const geom::Rect& frame, const Layout& in);

}  // namespace ostrel::compose::fill_layout
