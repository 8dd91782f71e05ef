// Mask construction and reads.
#include "doc/layer_mask.hpp"

#include <array>

namespace ostrel::doc {
namespace {

const color::PixelFormat MASK_FORMAT{color::ColorMode::Grayscale, color::SampleType::U8, false};

LayerMask solid(float value) {
  const float values[] = {value};
  LayerMask mask;
  mask.surface = raster::Surface::with_default(MASK_FORMAT, values);
  return mask;
}

}  // namespace

LayerMask LayerMask::reveal_all() { return solid(1.0f); }

LayerMask LayerMask::hide_all() { return solid(0.0f); }

float LayerMask::value(std::int32_t x, std::int32_t y) const {
  if (!enabled) {
    return 1.0f;
  }
  std::array<float, 1> sample{};
  surface.read_pixel(x, y, sample);
  return 1.0f - (1.0f - sample[0]) * density;
}

void LayerMask::values_into(const geom::Rect& r, std::vector<float>& out) const {
  const std::size_t count = std::size_t{r.width()} * r.height();
  if (!enabled) {
    out.assign(count, 1.0f);
    return;
  }
  surface.read_region_into(r, out);
  const std::size_t channels = surface.channels();
  if (channels > 1) {
    for (std::size_t i = 0; i < count; ++i) {
      out[i] = out[i * channels];
    }
    out.resize(count);
  }
  if (density < 1.0f) {
    for (float& v : out) {
      v = 1.0f - (1.0f - v) * density;
    }
  }
}

}  // namespace ostrel::doc
