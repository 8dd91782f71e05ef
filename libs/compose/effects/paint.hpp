// The effect painters: a colour, a gradient or a pattern put through a coverage map onto RGBA
// pixels with an effect's blend mode and opacity. Every effect pass ends in one of them.
//
// The blend arithmetic itself is the compositor's: the painters reach it, and the renderer's
// position noise and gradient layout, through `PaintServices`, which the compositor fills once.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "color/blend_mode.hpp"
#include "compose/adjust/region.hpp"
#include "compose/effects/gradient.hpp"
#include "compose/effects/maps.hpp"
#include "compose/fill/pattern.hpp"
#include "doc/effects/glow_stroke.hpp"
#include "doc/effects/paint.hpp"
#include "geom/rect.hpp"

namespace ostrel::compose::effects::paint {

using adjust::PixelRegion;
using adjust::Rgba;
using color::blend::BlendMode;

// Every destination pixel whose source alpha (times `opacity`) is above 0 becomes the source
// composited over it in `mode`, mixed with `gamma` (1 for plain mixing); others stay untouched.
using OverSpan = void (*)(BlendMode mode, std::span<Rgba> dst, std::span<const Rgba> src,
                          float opacity, float gamma);

// A gradient's angle, scale and centre offset as laid out in a frame (alignment, whole pixels).
struct GradientLayout {
  float angle = 0;
  float scale = 1;
  float offset_x = 0;
  float offset_y = 0;
};
using LayoutGradient = GradientLayout (*)(const doc::effects::Gradient& gradient,
                                          const geom::Rect& frame);

struct PaintServices {
  OverSpan over = nullptr;
  PositionNoise noise = nullptr;
  // Without it a gradient is laid out with its own angle, scale and offset.
  LayoutGradient layout = nullptr;
};

// Whether the position noise at (x, y) is below t: the pixel shows in Dissolve mode.
bool dissolves_in(const PaintServices& services, std::int32_t x, std::int32_t y, float t);

// `map` covers the region's rectangle, one value per pixel.
void paint_color(PixelRegion target, std::span<const float> map, const Rgb& colour, BlendMode mode,
                 float opacity, const PaintServices& services);
void paint_pattern(PixelRegion target, std::span<const float> map,
                   const pattern::PreparedPatterns& patterns, std::string_view name,
                   std::string_view id, const pattern::Placement& placement, float opacity,
                   BlendMode mode, const PaintServices& services);
// A gradient laid out in `frame`.
void paint_gradient(PixelRegion target, std::span<const float> map,
                    const doc::effects::Gradient& gradient, const geom::Rect& frame, BlendMode mode,
                    float opacity, const PaintServices& services);
// A colour, gradient or pattern paint; patterns are anchored at the reference point.
void paint_fx(PixelRegion target, std::span<const float> map, const doc::effects::FxPaint& paint,
              const geom::Rect& frame, BlendMode mode, const pattern::PreparedPatterns& patterns,
              double reference_x, double reference_y, float opacity, const PaintServices& services);
// A glow: colour and pattern glows as `paint_fx`; a gradient glow runs from position 0 at full
// coverage to 1 where it fades out, its strength the coverage times the range's gain.
void paint_glow(PixelRegion target, std::span<const float> map, const doc::effects::Glow& glow,
                const geom::Rect& frame, const pattern::PreparedPatterns& patterns,
                double reference_x, double reference_y, const PaintServices& services);

}  // namespace ostrel::compose::effects::paint
