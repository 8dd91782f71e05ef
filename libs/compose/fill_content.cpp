// Fill layer content.
#include "compose/fill_content.hpp"

#include <utility>
#include <variant>
#include <vector>

#include "compose/content.hpp"
#include "compose/fill/gradient_fill.hpp"
#include "compose/fill_layout.hpp"
#include "compose/spans.hpp"
#include "compose/surface_rows.hpp"

namespace ostrel::compose::content {

namespace {

// The gradient's geometry with its end points snapped to whole pixels of the frame.
gradient_fill::FillGeometry geometry(const doc::FillGradient& g, const Rect& frame) {
  const fill_layout::Layout l = fill_layout::gradient_layout(
      g.style, frame, {g.angle, g.scale, g.offset.first, g.offset.second});
  return {g.style, g.reverse, g.dither, l.angle, l.scale, l.offset_x, l.offset_y};
}

std::optional<Buffer> gradient(const doc::FillGradient& g, const Rect& rect, const Rect& frame,
                               std::optional<float> quantum) {
  std::optional<gradient_fill::Ramp<4>> ramp;
  if (!g.stops.empty()) {
    ramp = gradient_fill::rgb_ramp(g.stops, g.opacity_stops, g.midpoints);
  }
  auto px = gradient_fill::render_ramp<4>(ramp, geometry(g, frame), rect, frame, quantum);
  if (!px) {
    return std::nullopt;
  }
  Buffer b;
  b.rect = rect;
  b.pixels.assign(px->begin(), px->end());
  return b;
}

// The ink form of a solid or gradient fill seen as RGB; none for patterns and when the inks
// cannot be made.
std::optional<Buffer> through_inks(const doc::Fill& fill, const Rect& rect, const Rect& frame,
                                   color::SampleType depth) {
  if (const auto* colour = std::get_if<color::Color>(&fill.value)) {
    auto s = gradient_fill::render_cmyk_solid(*colour, Rect{0, 0, 1, 1}, depth);
    if (!s) {
      return std::nullopt;
    }
    return Buffer::filled(rect, s->rgba(0, 0));
  }
  if (const auto* g = std::get_if<doc::FillGradient>(&fill.value)) {
    if (g->stops.empty()) {
      return std::nullopt;
    }
    const gradient_fill::Ramp<5> ramp =
        gradient_fill::cmyk_ramp(g->stops, g->opacity_stops, g->midpoints);
    auto s = gradient_fill::render_cmyk_gradient(ramp, geometry(*g, frame), rect, frame, depth);
    if (!s) {
      return std::nullopt;
    }
    return surface_to_buffer(*s, rect);
  }
  return std::nullopt;
}

}  // namespace

std::optional<Buffer> render_fill(const doc::Fill& fill, const Rect& rect, const Rect& frame,
                                  const pattern::PreparedPatterns& patterns,
                                  std::optional<float> quantum) {
  if (const auto* colour = std::get_if<color::Color>(&fill.value)) {
    const auto rgb = colour->to_rgb();
    return Buffer::filled(rect, Rgba{rgb[0], rgb[1], rgb[2], colour->alpha});
  }
  if (const auto* g = std::get_if<doc::FillGradient>(&fill.value)) {
    return gradient(*g, rect, frame, quantum);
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
    return std::nullopt;
  }
  Buffer b;
  b.rect = rect;
  b.pixels.assign(px->begin(), px->end());
  return b;
}

Buffer render_fill_content(const doc::Layer& layer, const doc::Fill& fill, const Rect& rect,
                           const Ctx& ctx) {
  const bool aligned = !std::holds_alternative<doc::FillGradient>(fill.value) ||
                       std::get<doc::FillGradient>(fill.value).align;
  const Rect frame = aligned ? fill_frame(layer, ctx.canvas()) : ctx.canvas();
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
