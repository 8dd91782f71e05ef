// The common loop of the effect painters: per run of a row, the paint's colours with their
// alphas, then one blend of the run; Dissolve replaces the pixels the noise lets through.
#include "compose/effects/paint.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <variant>

#include "compose/effects/luts.hpp"

namespace ostrel::compose::effects::paint {
namespace de = doc::effects;

namespace {

// Runs `source(x, y, i, out)` for every pixel of every row (writing the colour and the alpha a,
// or an alpha not above 0 for no paint), then blends the pixels, a run of up to `RUN` pixels of a
// row at a time, so that the painted colours never leave the stack.
constexpr std::size_t RUN = 256;

// Whether any of the n values is other than 0 (NaN counts), four at a time.
bool any_nonzero(const float* v, std::size_t n) {
  typedef float Quad __attribute__((vector_size(16)));
  typedef std::int32_t Lanes __attribute__((vector_size(16)));
  const Quad zero{};
  Lanes seen{};
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    Quad q;
    std::memcpy(&q, v + i, sizeof q);
    seen |= q != zero;
  }
  bool some = (seen[0] | seen[1] | seen[2] | seen[3]) != 0;
  for (; i < n; ++i) {
    some = some || v[i] != 0.0f;
  }
  return some;
}

template <class Source>
void paint_rows(PixelRegion target, std::span<const float> map, BlendMode mode,
                const PaintServices& services, Source&& source) {
  std::size_t w = target.rect.width();
  std::size_t h = target.rect.height();
  if (w == 0 || h == 0 || target.pixels.size() < w * h || map.size() < w * h) {
    return;
  }
  Rgba run[RUN];
  for (std::size_t r = 0; r < h; ++r) {
    auto y = static_cast<std::int32_t>(target.rect.y0 + static_cast<std::int64_t>(r));
    for (std::size_t c0 = 0; c0 < w; c0 += RUN) {
      std::size_t len = std::min(RUN, w - c0);
      // Every painter's alpha is the map value times other factors, 0 or NaN where the map is 0
      // and never above 0: a run whose map values are all 0 paints nothing (most runs of a map
      // that only reaches a little way from the shape's edge).
      if (!any_nonzero(map.data() + r * w + c0, len)) {
        continue;
      }
      bool any = false;
      for (std::size_t c = 0; c < len; ++c) {
        auto x = static_cast<std::int32_t>(target.rect.x0 + static_cast<std::int64_t>(c0 + c));
        source(x, y, r * w + c0 + c, run[c]);
        any = any || run[c][3] > 0.0f;
      }
      if (!any) {
        continue;
      }
      std::span<Rgba> dst = target.pixels.subspan(r * w + c0, len);
      if (mode == BlendMode::Dissolve) {
        for (std::size_t c = 0; c < len; ++c) {
          float a = run[c][3];
          auto x = static_cast<std::int32_t>(target.rect.x0 + static_cast<std::int64_t>(c0 + c));
          if (a > 0.0f && dissolves_in(services, x, y, a)) {
            // Normal over with a source alpha of 1 is the source itself.
            dst[c] = {run[c][0], run[c][1], run[c][2], 1.0f};
          }
        }
      } else if (services.over != nullptr) {
        services.over(mode, dst, std::span<const Rgba>(run, len), 1.0f, 1.0f);
      }
    }
  }
}

GradientLayout layout_of(const de::Gradient& g, const geom::Rect& frame,
                         const PaintServices& services) {
  if (services.layout != nullptr) {
    return services.layout(g, frame);
  }
  return {g.angle, g.scale, g.offset.first, g.offset.second};
}

}  // namespace

bool dissolves_in(const PaintServices& services, std::int32_t x, std::int32_t y, float t) {
  return services.noise != nullptr && services.noise(x, y) < t;
}

void paint_color(PixelRegion target, std::span<const float> map, const Rgb& colour, BlendMode mode,
                 float opacity, const PaintServices& services) {
  paint_rows(target, map, mode, services,
             [&](std::int32_t, std::int32_t, std::size_t i, Rgba& out) {
               out = {colour[0], colour[1], colour[2], opacity * map[i]};
             });
}

void paint_pattern(PixelRegion target, std::span<const float> map,
                   const pattern::PreparedPatterns& patterns, std::string_view name,
                   std::string_view id, const pattern::Placement& placement, float opacity,
                   BlendMode mode, const PaintServices& services) {
  pattern::TileRef tile = patterns.get(id, name);
  if (!tile) {
    return;
  }
  paint_rows(target, map, mode, services,
             [&](std::int32_t x, std::int32_t y, std::size_t i, Rgba& out) {
               float a = opacity * map[i];
               if (!(a > 0.0f)) {
                 out[3] = 0.0f;
                 return;
               }
               Rgba p = tile->sample_area(placement, x + 0.5, y + 0.5);
               out = {p[0], p[1], p[2], a * p[3]};
             });
}

void paint_gradient(PixelRegion target, std::span<const float> map, const de::Gradient& gradient,
                    const geom::Rect& frame, BlendMode mode, float opacity,
                    const PaintServices& services) {
  PreparedGradient g = PreparedGradient::from(gradient);
  GradientLayout l = layout_of(gradient, frame, services);
  paint_rows(
      target, map, mode, services, [&](std::int32_t x, std::int32_t y, std::size_t i, Rgba& out) {
        float a = opacity * map[i];
        if (!(a > 0.0f)) {
          out[3] = 0.0f;
          return;
        }
        float t =
            gradient_t(gradient.style, gradient.reverse, frame, l.angle, l.scale, l.offset_x,
                       l.offset_y, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
        auto [rgb, op] = g.sample(t);
        out = {rgb[0], rgb[1], rgb[2], a * op};
      });
}

void paint_fx(PixelRegion target, std::span<const float> map, const de::FxPaint& paint,
              const geom::Rect& frame, BlendMode mode, const pattern::PreparedPatterns& patterns,
              double reference_x, double reference_y, float opacity,
              const PaintServices& services) {
  if (const auto* colour = std::get_if<color::Color>(&paint)) {
    paint_color(target, map, rgb(*colour), mode, opacity, services);
  } else if (const auto* gradient = std::get_if<de::Gradient>(&paint)) {
    paint_gradient(target, map, *gradient, frame, mode, opacity, services);
  } else if (const auto* p = std::get_if<de::PatternPaint>(&paint)) {
    auto placement =
        pattern::Placement::anchored(true, reference_x, reference_y, 0.0f, 0.0f, p->scale, 0.0f);
    paint_pattern(target, map, patterns, p->name, p->id, placement, opacity, mode, services);
  }
}

void paint_glow(PixelRegion target, std::span<const float> map, const de::Glow& glow,
                const geom::Rect& frame, const pattern::PreparedPatterns& patterns,
                double reference_x, double reference_y, const PaintServices& services) {
  const auto* gradient = std::get_if<de::Gradient>(&glow.paint);
  if (gradient == nullptr) {
    paint_fx(target, map, glow.paint, frame, glow.common.blend, patterns, reference_x, reference_y,
             glow.common.opacity, services);
    return;
  }
  PreparedGradient g = PreparedGradient::from(*gradient);
  float gain = glow_gradient_gain(glow.range)[0];
  float opacity = glow.common.opacity;
  paint_rows(target, map, glow.common.blend, services,
             [&](std::int32_t, std::int32_t, std::size_t i, Rgba& out) {
               float m = map[i];
               float strength = std::min(m * gain, 1.0f);
               auto [rgb, op] = g.sample(1.0f - std::clamp(m, 0.0f, 1.0f));
               out = {rgb[0], rgb[1], rgb[2], opacity * strength * op};
             });
}

}  // namespace ostrel::compose::effects::paint
