// A stroked vector shape rendered as two parts, its fill and its stroke, so that clipped layers and
// effects can treat them apart; the stroke part fitted to the shape's stored raster so that stroke
// over fill reproduces it; the stroke of a frame group (a group with a stroke of its own along its
// vector mask) rendered the same way; and the process-wide cache of these parts.
//
// The cache holds at most 32 pairs and 256 MiB of stored tiles, least recently used evicted first.
// Its key hashes everything that decides the rendering (rectangle, sample type, path, paints,
// stroke, live shape, density, feather, and the stored raster's tile identities), so nothing ever
// invalidates an entry; an entry keeps the raster's tiles alive so that their identities cannot be
// reused. The mutex is held only to look up and to store, never while rendering.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "color/format.hpp"
#include "doc/layer.hpp"
#include "doc/vector/shape_layer.hpp"
#include "geom/rect.hpp"
#include "raster/surface.hpp"

namespace ostrel::compose::shape_split {

struct Parts {
  raster::Surface fill;
  raster::Surface stroke;
};

// At most this many entries and bytes of stored tiles in the cache.
inline constexpr std::size_t CACHE_ENTRIES = 32;
inline constexpr std::uint64_t CACHE_BYTES = std::uint64_t{1} << 28;

// The fill and the stroke of the shape rendered apart over `rect` (RGB with alpha at `sample`),
// the stroke fitted to the shape's raster when it has one; none without a stroke.
std::optional<Parts> split(const doc::vector::ShapeLayer& shape, const geom::Rect& rect,
                           color::SampleType sample);

// The group as a stroked shape along its vector mask; none unless it is a frame: a group with a
// frame stroke of positive finite width and positive opacity, and an enabled vector mask with a
// non-empty path.
std::optional<doc::vector::ShapeLayer> frame_shape(const doc::Layer& layer);

// The stroke part of the layer's frame over `rect`; none when the layer is not a frame.
std::optional<raster::Surface> frame_stroke(const doc::Layer& layer, const geom::Rect& rect,
                                            color::SampleType sample);

// Rewrites the stroke part over `rect` so that, composited in Normal mode over the fill part, it
// gives the raster wherever the fill is not opaque. Colours are clamped to 0..1 unless `is_f32`.
void fit_stroke_rect(const raster::Surface& fill, raster::Surface& stroke,
                     const raster::Surface& raster, const geom::Rect& rect, bool is_f32);

// The bytes of the tiles the two parts store.
std::uint64_t entry_bytes(const raster::Surface& fill, const raster::Surface& stroke);

// Empties the cache; returns the bytes it held.
std::uint64_t purge_cache();

// Pairs rendered by `split` since the process started (cache misses); for tests and diagnostics.
std::uint64_t renders();

}  // namespace ostrel::compose::shape_split
