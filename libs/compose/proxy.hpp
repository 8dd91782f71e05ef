// Proxy documents: a document copied with every raster shrunk by a whole factor n through point
// sampling, on which previews render quickly, and whether rendering the proxy gives the same
// picture as rendering the document and shrinking the result.
#pragma once

#include <cstdint>

#include "raster/surface.hpp"

namespace ostrel::compose::proxy {

// The most a raster is shrunk by.
inline constexpr std::uint32_t MAX_FACTOR = 1u << 20;

// A new surface of the same format and default pixel whose pixel (X, Y) is, byte for byte, the
// source pixel (X n, Y n): the top-left pixel of its n x n block. n of 0 or 1 copies the surface.
raster::Surface downsample(const raster::Surface& surface, std::uint32_t n);

}  // namespace ostrel::compose::proxy
