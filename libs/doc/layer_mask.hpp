// A layer's pixel mask (also the mask of a smart object's filters): a grey surface where 1 reveals
// and 0 hides, with its switch, link, density and feather, and the reads every renderer uses.
#pragma once

#include <cstdint>
#include <vector>

#include "geom/rect.hpp"
#include "raster/surface.hpp"

namespace ostrel::doc {

struct LayerMask {
  raster::Surface surface{
      color::PixelFormat{color::ColorMode::Grayscale, color::SampleType::U8, false}};
  bool enabled = true;  // a disabled mask reveals everything
  bool linked = true;   // a linked mask moves with its layer
  float density = 1.0f;
  float feather = 0.0f;  // pixels; applied by the renderers, not here

  // 8-bit grey masks with no tiles whose every pixel reads 1 (white) or 0 (black).
  static LayerMask reveal_all();
  static LayerMask hide_all();

  // The mask at a pixel: 1 when disabled, else 1 - (1 - sample) x density.
  float value(std::int32_t x, std::int32_t y) const;
  // The values of a rectangle, one per pixel, row by row; `out` is replaced.
  void values_into(const geom::Rect& r, std::vector<float>& out) const;

  friend bool operator==(const LayerMask&, const LayerMask&) = default;
};

}  // namespace ostrel::doc
