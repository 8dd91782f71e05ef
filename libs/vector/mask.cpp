// Compiled vector masks.
#include "vector/mask.hpp"

#include <algorithm>

#include "vector/coverage.hpp"

namespace ostrel::vector {

CompiledVectorMask::CompiledVectorMask(const doc::vector::VectorMask& mask) {
  if (!mask.enabled) {
    constant_ = 1.0f;
  } else if (mask.path.is_empty()) {
    constant_ = mask.path.inverted ? 0.0f : 1.0f;
  } else {
    rasterizer_ = fill_rasterizer(mask.path, FILL_TOLERANCE);
  }
  density_ = std::clamp(mask.density, 0.0f, 1.0f);
  uses_density_ = mask.enabled && density_ < 1.0f;
}

template <class Renderer>
std::vector<float> CompiledVectorMask::render_with(const geom::Rect& rect,
                                                   Renderer&& renderer) const {
  if (rect.is_empty()) {
    return {};
  }
  std::vector<float> values;
  if (rasterizer_) {
    values = renderer(*rasterizer_);
  } else {
    values.assign(static_cast<std::size_t>(rect.width()) * rect.height(), constant_);
  }
  apply_density(values);
  return values;
}

std::vector<float> CompiledVectorMask::render(const geom::Rect& rect) const {
  return render_with(rect, [&](const raster::Rasterizer& r) { return r.render(rect); });
}

std::vector<float> CompiledVectorMask::render_sequential(const geom::Rect& rect) const {
  return render_with(rect, [&](const raster::Rasterizer& r) {
    std::vector<float> out(static_cast<std::size_t>(rect.width()) * rect.height(), 0.0f);
    r.render_into(rect, out);
    return out;
  });
}

void CompiledVectorMask::apply_density(std::span<float> values) const {
  if (!uses_density_) {
    return;
  }
  for (float& v : values) {
    v = 1.0f - density_ * (1.0f - v);
  }
}

std::vector<float> vector_mask_values(const doc::vector::VectorMask& mask, const geom::Rect& rect) {
  return CompiledVectorMask(mask).render(rect);
}

}  // namespace ostrel::vector
