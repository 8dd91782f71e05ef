// Small documents made by the tests: solid pixel layers of any mode, groups and masks.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "doc/document.hpp"
#include "doc/layer.hpp"

namespace ostrel::compose::testing {

using color::ColorMode;
using color::SampleType;
using geom::Rect;

inline doc::Document document(ColorMode mode, SampleType depth, std::uint32_t w, std::uint32_t h) {
  return doc::Document("test", w, h, mode, depth);
}

// A pixel layer in the document's layer format, `samples` (the format's channels, alpha last)
// filling `area`.
inline doc::Layer solid(const doc::Document& d, const Rect& area, std::vector<float> samples) {
  doc::Layer layer = doc::Layer::raster("layer", d.pixel_format());
  (void)layer.surface_mut()->fill_rect(area, samples);
  return layer;
}

// A group of `children` with the given blend mode (pass-through by default).
inline doc::Layer group(std::vector<doc::Layer> children,
                        color::blend::BlendMode mode = color::blend::BlendMode::PassThrough) {
  doc::Layer g = doc::Layer::group("group", std::move(children));
  g.blend = mode;
  return g;
}

// A layer mask whose every pixel of `area` holds `value` (float grey), `outside` elsewhere.
inline doc::LayerMask mask(const Rect& area, float value, float outside = 0.0f) {
  doc::LayerMask m;
  const float o[] = {outside};
  m.surface = raster::Surface::with_default(
      color::PixelFormat{ColorMode::Grayscale, SampleType::F32, false}, o);
  const float v[] = {value};
  (void)m.surface.fill_rect(area, v);
  return m;
}

// A background layer: opaque, transparency and position locked.
inline doc::Layer background(const doc::Document& d, std::vector<float> samples) {
  doc::Layer layer = solid(d, d.bounds(), std::move(samples));
  layer.locks.transparency = true;
  layer.locks.position = true;
  return layer;
}

}  // namespace ostrel::compose::testing
