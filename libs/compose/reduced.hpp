// Reduced-size rendering: a rectangle of a document composited into a smaller Buffer whose every
// pixel is the exact area average of the source pixels it covers (alpha-weighted mean colour,
// mean alpha). Only what the output needs is composited, tiles of one uniform colour are added
// without compositing, a damaged area re-renders only the output pixels it touches, and
// thumbnails of large documents render from a point-sampled proxy when that gives the same
// picture.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "compose/buffer.hpp"
#include "doc/document.hpp"
#include "raster/rgba.hpp"

namespace ostrel::compose::reduced {

// The whole document reduced to w x h (0 counts as 1; never larger than the document).
Buffer render_reduced(const doc::Document& doc, std::uint32_t w, std::uint32_t h);
// `rect` (document coordinates) reduced to w x h.
Buffer render_reduced_rect(const doc::Document& doc, const Rect& rect, std::uint32_t w,
                           std::uint32_t h);
// Of the whole-document reduction, only the output pixels whose boxes meet `damage`; the buffer's
// rectangle says which.
Buffer render_reduced_damage(const doc::Document& doc, std::uint32_t w, std::uint32_t h,
                             const Rect& damage);
// The operation behind the three above; the result's rectangle is in output coordinates.
Buffer render_reduced_in_bands(const doc::Document& doc, const Rect& source, std::uint32_t w,
                               std::uint32_t h, const std::optional<Rect>& damage);

// The document's size scaled to fit `max_side`, never enlarged, each side at least 1.
std::pair<std::uint32_t, std::uint32_t> thumbnail_size(const doc::Document& doc,
                                                       std::uint32_t max_side);
Buffer thumbnail_buffer(const doc::Document& doc, std::uint32_t max_side);
raster::Rgba8Image thumbnail(const doc::Document& doc, std::uint32_t max_side);

}  // namespace ostrel::compose::reduced
