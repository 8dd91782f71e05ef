// Building gradient fills and bringing a fill's colours into a document's colour mode.
#include "doc/fill.hpp"

namespace ostrel::doc {

Fill Fill::gradient(color::GradientStops stops, effects::GradientStyle style, bool reverse,
                    float angle, float scale) {
  Gradient g;
  g.stops = std::move(stops);
  g.style = style;
  g.reverse = reverse;
  g.angle = angle;
  g.scale = scale;
  return Fill{std::move(g)};
}

Fill Fill::in_mode(color::ColorMode mode) const {
  Fill out = *this;
  if (auto* solid = std::get_if<color::Color>(&out.value)) {
    *solid = solid->in_mode(mode);
  } else if (auto* g = std::get_if<Gradient>(&out.value)) {
    for (auto& stop : g->stops) {
      stop.second = stop.second.in_mode(mode);
    }
  }
  return out;
}

}  // namespace ostrel::doc
