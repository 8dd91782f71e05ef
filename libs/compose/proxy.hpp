// Proxy documents: a document copied with every raster shrunk by a whole factor n through point
// sampling, on which previews render quickly, and whether rendering the proxy gives the same
// picture as rendering the document and shrinking the result.
#pragma once

#include <cstdint>

#include "doc/document.hpp"
#include "raster/surface.hpp"

namespace ostrel::compose::proxy {

// The most a raster is shrunk by.
inline constexpr std::uint32_t MAX_FACTOR = 1u << 20;

// A new surface of the same format and default pixel whose pixel (X, Y) is, byte for byte, the
// source pixel (X n, Y n): the top-left pixel of its n x n block. n of 0 or 1 copies the surface.
raster::Surface downsample(const raster::Surface& surface, std::uint32_t n);

// Every raster of the layer and its subtree shrunk by n: masks, pixels, cached renderings, a smart
// object's filter mask; artboards divided by n (rounded up), smart-object placement scaled by 1/n.
void shrink_layer(doc::Layer& layer, std::uint32_t n);

// A copy of the document smaller by n in each direction (rounded up), its rasters shrunk by
// `downsample`; vector geometry and effect parameters stay as they are. n of 0 or 1 copies.
doc::Document proxy_document(const doc::Document& doc, std::uint32_t n);

// Rendering a proxy gives the same picture as shrinking the full render: no visible layer has
// effects or an enabled vector mask with a path.
bool proxy_faithful(const doc::Document& doc);

}  // namespace ostrel::compose::proxy
