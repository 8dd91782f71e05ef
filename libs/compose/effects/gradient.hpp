// Gradients of layer effects: the gradient coordinate of a pixel for the five gradient styles, the
// extent units of a gradient's direction inside its box, and the prepared colour and opacity
// stops of an effect gradient with its sampler. Gradient overlays, gradient strokes and gradient
// glows read them, and so do the gradient fill renderer and the GPU compositor, which must draw
// the same colours.
#pragma once

#include <array>
#include <utility>
#include <vector>

#include "color/color.hpp"
#include "doc/effects/gradient.hpp"
#include "geom/rect.hpp"

namespace ostrel::compose::effects::paint {

using Rgb = std::array<float, 3>;

// The colour as sRGB, as effects paint it.
inline Rgb rgb(const color::Color& colour) { return colour.to_rgb(); }

struct GradientUnits {
  float span = 1;    // the length of the line through the centre at the angle inside the box
  float length = 1;  // the box's extent along the angle
};

// (max(min(w / |cos|, h / |sin|), 1), max(hypot(w cos, h sin), 1)) with |cos| and |sin| at least
// 1e-6, the angle in degrees.
GradientUnits gradient_units(float angle_degrees, float width, float height);

// The gradient position of the document point (x, y) in 0..1 (1 - t when reversed) for a style
// laid out in `frame` with the given angle (degrees), scale and centre offset (fractions of the
// frame's size).
float gradient_t(doc::effects::GradientStyle style, bool reverse, const geom::Rect& frame,
                 float angle, float scale, float offset_x, float offset_y, float x, float y);

// An effect gradient's stops in their stored order: colours as sRGB, opacities widened to three
// values so that both lists share one sampler.
struct PreparedGradient {
  std::vector<std::pair<float, Rgb>> colors;
  std::vector<std::pair<float, Rgb>> opacities;

  static PreparedGradient from(const doc::effects::Gradient& gradient);

  // The colour and the opacity at t. Without colour stops the colour is the grey (t, t, t);
  // without opacity stops the opacity is 1. Stops are searched in stored order: the first stop
  // not before t closes the segment.
  std::pair<Rgb, float> sample(float t) const;
};

std::pair<Rgb, float> sample_gradient(const doc::effects::Gradient& gradient, float t);

}  // namespace ostrel::compose::effects::paint
