// Vector masks prepared for rendering: the path flattened once into a fill rasterizer (or a
// constant where the mask is disabled or its path empty) and the density clamped, so that mask
// values (0 hides, 1 shows) can be produced for any rectangle from any thread. The feather is not
// applied here; callers blur the values with vector/feather.hpp.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "doc/vector/mask.hpp"
#include "geom/rect.hpp"
#include "vector/raster.hpp"

namespace ostrel::vector {

class CompiledVectorMask {
 public:
  explicit CompiledVectorMask(const doc::vector::VectorMask& mask);

  // The mask values over `rect`, density applied; large rectangles rasterize in parallel.
  std::vector<float> render(const geom::Rect& rect) const;
  // The same values computed on the calling thread alone, for callers already on a worker.
  std::vector<float> render_sequential(const geom::Rect& rect) const;
  // v = 1 - density x (1 - v) for every value, when the density is in use.
  void apply_density(std::span<float> values) const;

  // The value everywhere for a mask without geometry to rasterize.
  std::optional<float> constant() const {
    return rasterizer_ ? std::nullopt : std::optional<float>(constant_);
  }
  bool uses_density() const { return uses_density_; }
  float density() const { return density_; }

 private:
  template <class Renderer>
  std::vector<float> render_with(const geom::Rect& rect, Renderer&& renderer) const;

  std::optional<raster::Rasterizer> rasterizer_;
  float constant_ = 1.0f;
  bool uses_density_ = false;
  float density_ = 1.0f;
};

// Compiles the mask and renders it over `rect` without keeping the compiled form.
std::vector<float> vector_mask_values(const doc::vector::VectorMask& mask, const geom::Rect& rect);

}  // namespace ostrel::vector
