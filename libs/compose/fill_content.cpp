// Fill layer content.
#include "compose/fill_content.hpp"

#include <utility>
#include <variant>

#include "compose/content.hpp"
#include "compose/fill/gradient_fill.hpp"
#include "compose/spans.hpp"
#include "compose/surface_rows.hpp"

namespace ostrel::compose::content {

namespace {

template <std::size_t N>
Buffer to_buffer(const Rect& rect, const std::vector<std::array<float, N>>& pixels) {
  Buffer b;
  b.rect = rect;
  b.pixels.assign(pixels.begin(), pixels.end());
  return b;
}

// The ink form of a solid or gradient fill seen as RGB; none for patterns and when the inks cannot
// be made. A solid fill is made as one pixel and spread over the rectangle.
std::optional<Buffer> through_inks(const doc::Fill& fill, const Rect& rect, const Rect& frame,
                                   color::SampleType depth) {
  const bool solid = std::holds_alternative<color::Color>(fill.value);
  auto surface =
      gradient_fill::render_cmyk_fill(fill, solid ? Rect{0, 0, 1, 1} : rect, frame, depth);
  if (!surface || !*surface) {
    return std::nullopt;
  }
  if (solid) {
    return Buffer::filled(rect, (*surface)->rgba(0, 0));
  }
  return surface_to_buffer(**surface, rect);
}

}  // namespace

raster::Result<Buffer> render_fill(const doc::Fill& fill, const Rect& rect, const Rect& frame,
                                   const pattern::PreparedPatterns& patterns,
                                   std::optional<float> quantum) {
  if (const auto* colour = std::get_if<color::Color>(&fill.value)) {
    const auto rgb = colour->to_rgb();
    return Buffer::filled(rect, Rgba{rgb[0], rgb[1], rgb[2], colour->alpha});
  }
  if (std::holds_alternative<doc::FillGradient>(fill.value)) {
    auto px = gradient_fill::render_quantized(fill, rect, frame, quantum);
    if (!px) {
      return std::unexpected(px.error());
    }
    return to_buffer(rect, *px);
  }
  const auto& p = std::get<doc::FillPattern>(fill.value);
  const pattern::TileRef tile = patterns.get(p.id, p.name);
  if (!tile) {
    return Buffer::transparent(rect);
  }
  const pattern::Placement placement =
      pattern::Placement::make(frame, p.link, p.phase.first, p.phase.second, p.scale, p.angle);
  auto px = pattern::render(*tile, placement, rect);
  if (!px) {
    return std::unexpected(px.error());
  }
  return to_buffer(rect, *px);
}

raster::Result<Buffer> render_fill_content(const doc::Layer& layer, const doc::Fill& fill,
                                           const Rect& rect,
                                           std::span<const doc::pattern::Pattern> patterns) {
  const pattern::PreparedPatterns prepared(patterns, pattern::PreparedPatterns::RENDER_BUDGET);
  return render_fill(fill, rect, fill_frame(layer, rect), prepared, std::nullopt);
}

Buffer fill_layer_content(const doc::Layer& layer, const doc::Fill& fill, const Rect& rect,
                          const Ctx& ctx) {
  if (layer.fill_cache && layer.fill_cache->fill == fill) {
    Buffer b = scratch_buffer(rect);
    SurfaceRows(layer.fill_cache->surface).read_rect(rect, b.pixels);
    return b;
  }
  const Rect frame = fill_frame(layer, ctx.canvas());
  if (ctx.mode() == color::ColorMode::Cmyk) {
    if (auto b = through_inks(fill, rect, frame, ctx.depth())) {
      return std::move(*b);
    }
  }
  if (auto b = render_fill(fill, rect, frame, ctx.patterns(),
                           composite::adjustment_quantum(ctx.depth()))) {
    return std::move(*b);
  }
  ctx.report().add(layer.id.value, "The fill of this layer could not be drawn for lack of memory.");
  return Buffer::transparent(rect);
}

}  // namespace ostrel::compose::content
