// Colour-mode conversion of effect paints.
#include "doc/effects/paint.hpp"

namespace ostrel::doc::effects {

void paint_in_mode(FxPaint& paint, color::ColorMode mode) {
  if (auto* colour = std::get_if<color::Color>(&paint)) {
    *colour = colour->in_mode(mode);
  } else if (auto* gradient = std::get_if<Gradient>(&paint)) {
    stops_in_mode(gradient->stops, mode);
  }
}

}  // namespace ostrel::doc::effects
