// Stroke widths on each side of the edge.
#include "doc/effects/glow_stroke.hpp"

namespace ostrel::doc::effects {

StrokeWidths stroke_widths(StrokePosition position, float size) {
  switch (position) {
    case StrokePosition::Inside:
      return {size, 0.0f};
    case StrokePosition::Center:
      return {size * 0.5f, size * 0.5f};
    case StrokePosition::Outside:
      break;
  }
  return {0.0f, size};
}

}  // namespace ostrel::doc::effects
