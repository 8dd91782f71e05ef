// Colour-mode conversion of gradient stops.
#include "doc/effects/gradient.hpp"

namespace ostrel::doc::effects {

void stops_in_mode(color::GradientStops& stops, color::ColorMode mode) {
  for (auto& stop : stops) {
    stop.second = stop.second.in_mode(mode);
  }
}

}  // namespace ostrel::doc::effects
