// The render entry points: a rectangle of a document as a Buffer, a rectangle or the whole
// document written into a surface of a chosen pixel format, one layer rendered by itself, and the
// band loop for consumers that take a composite band by band. Large regions render in bands and
// 256 x 256 tiles on the worker pool; each piece of work installs the document's CMYK space and
// the Lab and float flags itself.
//
// None of these fails: a region of more than 1,073,741,824 pixels renders as an empty buffer of
// the rectangle (0, 0, 0, 0). What a render had to leave out (effects it could not draw, masks too
// large for memory) is listed by the `_reported` forms.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "color/cmyk.hpp"
#include "color/format.hpp"
#include "compose/bands.hpp"
#include "compose/buffer.hpp"
#include "compose/ctx.hpp"
#include "doc/document.hpp"
#include "raster/surface.hpp"

namespace ostrel::compose::render {

inline constexpr std::uint64_t MAX_RENDER_PIXELS = std::uint64_t{1} << 30;
inline constexpr std::int32_t TILE = 256;

// The composite of `rect`: render_tiled(doc, rect, 256).
Buffer render(const doc::Document& doc, const Rect& rect);
// The whole canvas.
Buffer flatten(const doc::Document& doc);
// Builds one context and renders with it.
Buffer render_tiled(const doc::Document& doc, const Rect& rect, std::int32_t band_rows);
// The rendering driver, for callers that render many rectangles with one context.
Buffer render_tiled_with(const doc::Document& doc, const Rect& rect, std::int32_t band_rows,
                         const Ctx& ctx);

struct Rendered {
  Buffer buffer;
  std::vector<Dropped> dropped;
};
// `render` with the list of what it left out.
Rendered render_reported(const doc::Document& doc, const Rect& rect);

// The composite of `rect` in a new surface of `format`, flattened over the opaque `background`
// when one is given; tiles equal to the default pixel are pruned.
raster::Surface composite_to_surface(const doc::Document& doc, const Rect& rect,
                                     const color::PixelFormat& format,
                                     const std::optional<Rgb>& background);
raster::Surface flatten_to_surface(const doc::Document& doc, const color::PixelFormat& format,
                                   const std::optional<Rgb>& background);

// One layer alone, without its document, into a transparent buffer; the calling thread's CMYK
// space and flags apply.
Buffer render_layer(const doc::Layer& layer, const Rect& rect);
// One layer of `doc` alone, with the document's mode and depth.
Buffer render_layer_in(const doc::Document& doc, const doc::Layer& layer, const Rect& rect);

// The document's CMYK space: its profile's for a CMYK document with one, else none.
color::convert::CmykSpaceRef cmyk_space(const doc::Document& doc);

// Every visible layer in pre-order (a layer before its children, siblings bottom to top); a
// hidden layer is left out with its whole subtree.
std::vector<const doc::Layer*> visible_layers(std::span<const doc::Layer> layers);

// Appends one ink pixel (four inks and an alpha) in the layout of `format`: over the background
// ink when one is given, the default pixel for a transparent pixel of a format with alpha.
void push_ink_pixel(std::vector<float>& samples, const std::array<float, 5>& pixel,
                    const std::optional<std::array<float, 4>>& background_ink,
                    const color::PixelFormat& format, std::span<const float> default_pixel);

// Renders `rect` band by band, top to bottom, handing each band's buffer to `callback` on the
// calling thread; the first error it returns ends the walk and is returned.
template <class E>
std::expected<void, E> render_bands(
    const doc::Document& doc, const Rect& rect, std::int32_t band_rows,
    const std::function<std::expected<void, E>(Buffer&&)>& callback) {
  if (rect.is_empty()) {
    return {};
  }
  const Ctx ctx = Ctx::for_doc(doc);
  const std::uint32_t rows = band_rows_for(rect.width(), band_rows);
  for (std::int64_t y = rect.y0; y < rect.y1;) {
    const std::int64_t bottom = std::min<std::int64_t>(rect.y1, y + rows);
    const Rect band{rect.x0, static_cast<std::int32_t>(y), rect.x1,
                    static_cast<std::int32_t>(bottom)};
    if (auto ok = callback(render_tiled_with(doc, band, TILE, ctx)); !ok) {
      return ok;
    }
    y = bottom;
  }
  return {};
}

}  // namespace ostrel::compose::render
