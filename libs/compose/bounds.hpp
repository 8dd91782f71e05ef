// Content bounds of surfaces: the box of the pixels that differ from a surface's default pixel,
// with each tile's own box remembered process-wide by the tile's identity, so that only new or
// changed tiles are scanned. Tiles are copy on write, so an edited tile is a new identity; the
// memory holds a weak reference to each tile it describes, which also keeps a freed tile's address
// from being reused while its entry lives.
//
// The memory is split into shards, each behind its own mutex that is held only to look an entry
// up or store one; tiles are scanned outside any lock, many at once on the worker pool.
#pragma once

#include <cstddef>

#include "geom/rect.hpp"
#include "raster/surface.hpp"

namespace ostrel::compose::bounds {

// The union of the differing pixels' boxes in document coordinates; (0, 0, 0, 0) when none.
geom::Rect content_bounds(const raster::Surface& surface);

// Entries currently held (for tests and diagnostics).
std::size_t cached_tiles();

}  // namespace ostrel::compose::bounds
