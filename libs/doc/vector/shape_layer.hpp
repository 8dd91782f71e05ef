// The content of a shape layer: an outline, possibly generated from a live shape, painted inside
// by an optional fill and along the outline by an optional stroke, masking the layer with a density
// and feather of its own; plus the rendered copy and, for shapes read from PSD, the raw vector
// bytes. A default-constructed value is the empty content every new shape layer starts from.
//
// The manifest saves this content field by field (with references for the surface and the raw
// bytes); it has no saved form of its own.
#pragma once

#include <optional>

#include "doc/fill.hpp"
#include "doc/shared_bytes.hpp"
#include "doc/vector/live_shape.hpp"
#include "doc/vector/path.hpp"
#include "doc/vector/stroke.hpp"
#include "raster/surface.hpp"

namespace ostrel::doc::vector {

struct ShapeLayer {
  Path path;
  std::optional<Fill> fill;
  std::optional<ShapeStroke> stroke;
  std::optional<LiveShape> live;
  std::optional<raster::Surface> cache;  // tiles shared with copies until written
  std::optional<SharedBytes> psd_raw;    // shared by copies
  // Outline coverage c masks the layer as 1 - (1 - c) x density (clamped to 0..1 when drawn).
  float density = 1.0f;
  // Gaussian softening of the mask edge, in document pixels.
  float feather = 0.0f;

  // Density finite and below 1, or feather finite and above 0.
  bool has_soft_mask() const;

  friend bool operator==(const ShapeLayer&, const ShapeLayer&) = default;
};

}  // namespace ostrel::doc::vector
