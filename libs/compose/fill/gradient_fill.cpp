// Gradient fill ramps, rendering in parallel rows, and the gradient tool's handles.
#include "compose/fill/gradient_fill.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/parallel.hpp"
#include "compose/effects/alloc.hpp"
#include "compose/effects/gradient.hpp"
#include "compose/fill_layout.hpp"

namespace ostrel::compose::gradient_fill {
namespace {

constexpr float DEG = 0.017453292f;
constexpr float RAD = 57.29578f;

template <std::size_t N, class Convert>
Ramp<N> ramp_of(const color::GradientStops& stops, std::vector<OpacityStop> opacity_stops,
                std::vector<float> midpoints, Convert convert) {
  std::vector<std::pair<float, std::array<float, N>>> converted;
  converted.reserve(stops.size());
  for (const auto& [position, colour] : stops) {
    converted.emplace_back(position, convert(colour));
  }
  return Ramp<N>::with_stops(std::move(converted), std::move(opacity_stops), std::move(midpoints));
}

float half_length(GradientStyle style, effects::paint::GradientUnits u, float scale) {
  float k = std::max(scale, 0.001f);
  switch (style) {
    case GradientStyle::Linear:
    case GradientStyle::Reflected:
      return u.span * k / 2.0f;
    default:
      return u.length * k / 2.0f;
  }
}

}  // namespace

Ramp<4> rgb_ramp(const color::GradientStops& stops, std::vector<OpacityStop> opacity_stops,
                 std::vector<float> midpoints) {
  return ramp_of<4>(stops, std::move(opacity_stops), std::move(midpoints),
                    [](const color::Color& c) {
                      auto rgb = c.to_rgb();
                      return std::array<float, 4>{rgb[0], rgb[1], rgb[2], c.alpha};
                    });
}

Ramp<5> cmyk_ramp(const color::GradientStops& stops, std::vector<OpacityStop> opacity_stops,
                  std::vector<float> midpoints) {
  return ramp_of<5>(
      stops, std::move(opacity_stops), std::move(midpoints), [](const color::Color& c) {
        color::Color inks = c.in_mode(color::ColorMode::Cmyk);
        return std::array<float, 5>{inks.c[0], inks.c[1], inks.c[2], inks.c[3], c.alpha};
      });
}

template <std::size_t N>
raster::Result<std::vector<std::array<float, N>>> render_ramp(const std::optional<Ramp<N>>& ramp,
                                                              const FillGeometry& g,
                                                              const geom::Rect& target,
                                                              const geom::Rect& frame,
                                                              std::optional<float> levels) {
  std::size_t w = target.width();
  std::size_t h = target.height();
  std::size_t n = 0;
  if (!effects::checked_area(w, h, n)) {
    return std::unexpected(raster::Error::too_large());
  }
  auto out = effects::try_vector<std::array<float, N>>(n, std::array<float, N>{});
  if (!out || !ramp || w == 0) {
    return out;
  }
  std::array<float, N>* px = out->data();
  base::parallel_rows(0, static_cast<std::int64_t>(h), [&](std::int64_t r0, std::int64_t r1) {
    for (std::int64_t r = r0; r < r1; ++r) {
      std::int64_t y = target.y0 + r;
      for (std::size_t c = 0; c < w; ++c) {
        std::int64_t x = target.x0 + static_cast<std::int64_t>(c);
        float t = effects::paint::gradient_t(g.style, g.reverse, frame, g.angle, g.scale,
                                             g.offset_x, g.offset_y, static_cast<float>(x) + 0.5f,
                                             static_cast<float>(y) + 0.5f);
        std::array<float, N>& p = px[static_cast<std::size_t>(r) * w + c];
        p = ramp->sample(t);
        if (g.dither) {
          dither_channels_to(p, N - 1, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
                             levels);
        }
      }
    }
  });
  return out;
}

template raster::Result<std::vector<std::array<float, 4>>> render_ramp<4>(
    const std::optional<Ramp<4>>&, const FillGeometry&, const geom::Rect&, const geom::Rect&,
    std::optional<float>);
template raster::Result<std::vector<std::array<float, 5>>> render_ramp<5>(
    const std::optional<Ramp<5>>&, const FillGeometry&, const geom::Rect&, const geom::Rect&,
    std::optional<float>);

namespace {

raster::Result<raster::Surface> cmyk_surface(const geom::Rect& target, color::SampleType sample,
                                             std::span<const float> data) {
  raster::Surface out({color::ColorMode::Cmyk, sample, true});
  if (!target.is_empty()) {
    if (auto w = out.try_write_region(target, data); !w) {
      return std::unexpected(w.error());
    }
    out.prune();
  }
  return out;
}

}  // namespace

raster::Result<raster::Surface> render_cmyk_solid(const color::Color& colour,
                                                  const geom::Rect& target,
                                                  color::SampleType sample) {
  color::Color inks = colour.in_mode(color::ColorMode::Cmyk);
  std::size_t n = 0;
  if (!effects::checked_area(target.width(), target.height(), n) || n > SIZE_MAX / 5) {
    return std::unexpected(raster::Error::too_large());
  }
  auto data = effects::try_vector<float>(n * 5, 0.0f);
  if (!data) {
    return std::unexpected(data.error());
  }
  std::size_t w = target.width();
  float* out = data->data();
  base::parallel_rows(0, static_cast<std::int64_t>(target.height()),
                      [&](std::int64_t y0, std::int64_t y1) {
                        for (std::size_t i = static_cast<std::size_t>(y0) * w;
                             i < static_cast<std::size_t>(y1) * w; ++i) {
                          float* p = out + i * 5;
                          p[0] = inks.c[0];
                          p[1] = inks.c[1];
                          p[2] = inks.c[2];
                          p[3] = inks.c[3];
                          p[4] = colour.alpha;
                        }
                      });
  return cmyk_surface(target, sample, *data);
}

raster::Result<raster::Surface> render_cmyk_gradient(const Ramp<5>& ramp,
                                                     const FillGeometry& geometry,
                                                     const geom::Rect& target,
                                                     const geom::Rect& frame,
                                                     color::SampleType sample) {
  auto px = render_ramp<5>(std::optional<Ramp<5>>(ramp), geometry, target, frame, std::nullopt);
  if (!px) {
    return std::unexpected(px.error());
  }
  std::span<const float> flat(px->empty() ? nullptr : px->front().data(), px->size() * 5);
  return cmyk_surface(target, sample, flat);
}

Handles handles(GradientStyle style, const geom::Rect& frame, float angle, float scale,
                float offset_x, float offset_y) {
  float w = std::max(static_cast<float>(frame.width()), 1.0f);
  float h = std::max(static_cast<float>(frame.height()), 1.0f);
  float cx = static_cast<float>(frame.x0) + w / 2.0f + offset_x * w;
  float cy = static_cast<float>(frame.y0) + h / 2.0f + offset_y * h;
  float hl = half_length(style, effects::paint::gradient_units(angle, w, h), scale);
  float c = std::cos(angle * DEG);
  float s = std::sin(angle * DEG);
  if (style == GradientStyle::Linear) {
    return {cx - c * hl, cy + s * hl, cx + c * hl, cy - s * hl};
  }
  return {cx, cy, cx + c * hl, cy - s * hl};
}

HandleParams from_handles(GradientStyle style, const Handles& hd, const geom::Rect& frame,
                          float current_angle) {
  float w = std::max(static_cast<float>(frame.width()), 1.0f);
  float h = std::max(static_cast<float>(frame.height()), 1.0f);
  float dx = hd.end_x - hd.start_x;
  float dy = hd.end_y - hd.start_y;
  float length = std::hypot(dx, dy);
  float angle = length > 1e-4f ? std::atan2(-dy, dx) * RAD : current_angle;
  auto u = effects::paint::gradient_units(angle, w, h);
  float unit = style == GradientStyle::Linear      ? u.span
               : style == GradientStyle::Reflected ? u.span / 2.0f
                                                   : u.length / 2.0f;
  float scale = std::max(length, 0.5f) / unit;
  float cx = style == GradientStyle::Linear ? (hd.start_x + hd.end_x) / 2.0f : hd.start_x;
  float cy = style == GradientStyle::Linear ? (hd.start_y + hd.end_y) / 2.0f : hd.start_y;
  return {angle, scale, (cx - static_cast<float>(frame.x0) - w / 2.0f) / w,
          (cy - static_cast<float>(frame.y0) - h / 2.0f) / h};
}

FillGeometry fill_geometry(const doc::FillGradient& g, const geom::Rect& frame) {
  const fill_layout::Layout l = fill_layout::gradient_layout(
      g.style, frame, {g.angle, g.scale, g.offset.first, g.offset.second});
  return {g.style, g.reverse, g.dither, l.angle, l.scale, l.offset_x, l.offset_y};
}

template <std::size_t N>
raster::Result<std::vector<std::array<float, N>>> render_ramp(const doc::Fill& fill,
                                                              const geom::Rect& target,
                                                              const geom::Rect& frame,
                                                              const std::optional<Ramp<N>>& ramp,
                                                              std::optional<float> levels) {
  const auto* g = std::get_if<doc::FillGradient>(&fill.value);
  if (g == nullptr) {
    return render_ramp<N>(std::nullopt, FillGeometry{}, target, frame, levels);
  }
  return render_ramp<N>(ramp, fill_geometry(*g, frame), target, frame, levels);
}

template raster::Result<std::vector<std::array<float, 4>>> render_ramp<4>(
    const doc::Fill&, const geom::Rect&, const geom::Rect&, const std::optional<Ramp<4>>&,
    std::optional<float>);
template raster::Result<std::vector<std::array<float, 5>>> render_ramp<5>(
    const doc::Fill&, const geom::Rect&, const geom::Rect&, const std::optional<Ramp<5>>&,
    std::optional<float>);

raster::Result<std::vector<std::array<float, 4>>> render(const doc::Fill& fill,
                                                         const geom::Rect& target,
                                                         const geom::Rect& frame) {
  return render_ramp<4>(fill, target, frame, Ramp<4>::make(fill), std::nullopt);
}

raster::Result<std::vector<std::array<float, 4>>> render_quantized(const doc::Fill& fill,
                                                                   const geom::Rect& target,
                                                                   const geom::Rect& frame,
                                                                   std::optional<float> quantum) {
  return render_ramp<4>(fill, target, frame, Ramp<4>::make(fill), quantum);
}

raster::Result<std::optional<raster::Surface>> render_cmyk_fill(const doc::Fill& fill,
                                                                const geom::Rect& target,
                                                                const geom::Rect& frame,
                                                                color::SampleType sample) {
  auto wrap = [](raster::Result<raster::Surface> surface)
      -> raster::Result<std::optional<raster::Surface>> {
    if (!surface) {
      return std::unexpected(surface.error());
    }
    return std::optional<raster::Surface>(std::move(*surface));
  };
  if (const auto* colour = std::get_if<color::Color>(&fill.value)) {
    return wrap(render_cmyk_solid(*colour, target, sample));
  }
  if (const auto* g = std::get_if<doc::FillGradient>(&fill.value)) {
    const auto ramp = Ramp<5>::with_colors(fill, [](float position, const color::Color& c) {
      const color::Color inks = c.in_mode(color::ColorMode::Cmyk);
      return std::pair<float, std::array<float, 5>>{
          position, {inks.c[0], inks.c[1], inks.c[2], inks.c[3], c.alpha}};
    });
    return wrap(render_cmyk_gradient(*ramp, fill_geometry(*g, frame), target, frame, sample));
  }
  return std::optional<raster::Surface>();
}

std::optional<Handles> fill_handles(const doc::Fill& fill, const geom::Rect& frame) {
  const auto* g = std::get_if<doc::FillGradient>(&fill.value);
  if (g == nullptr) {
    return std::nullopt;
  }
  return handles(g->style, frame, g->angle, g->scale, g->offset.first, g->offset.second);
}

}  // namespace ostrel::compose::gradient_fill
