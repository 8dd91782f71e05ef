// Shadow and glow maps, and the map set of a layer's enabled effects.
#include "compose/effects/maps.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <variant>

#include "base/parallel.hpp"
#include "compose/effects/alloc.hpp"
#include "compose/effects/blur.hpp"
#include "compose/effects/distance.hpp"
#include "compose/effects/luts.hpp"

namespace ostrel::compose::effects {
namespace de = doc::effects;

namespace {

// f(row pointer, row index) over every row of the map, in row bands on the worker pool.
template <class F>
void each_row(Map& map, F&& f) {
  float* v = map.values.data();
  std::size_t w = map.width;
  base::parallel_rows(0, static_cast<std::int64_t>(map.height),
                      [&](std::int64_t r0, std::int64_t r1) {
                        for (std::int64_t r = r0; r < r1; ++r) {
                          f(v + static_cast<std::size_t>(r) * w, r);
                        }
                      });
}

// Every positive value scaled by 1 + n (2r - 1), r the position noise, clamped to 0..1.
void roughen(Map& map, float n, std::int32_t x0, std::int32_t y0, PositionNoise noise) {
  if (!(n > 0.0f) || !std::isfinite(n) || noise == nullptr) {
    return;
  }
  std::size_t w = map.width;
  each_row(map, [&](float* row, std::int64_t r) {
    auto y = static_cast<std::int32_t>(y0 + r);
    for (std::size_t c = 0; c < w; ++c) {
      float v = row[c];
      if (v > 0.0f) {
        float k = noise(static_cast<std::int32_t>(x0 + static_cast<std::int64_t>(c)), y);
        row[c] = std::clamp(v * (1.0f + n * (2.0f * k - 1.0f)), 0.0f, 1.0f);
      }
    }
  });
}

void times_shape(Map& map, const Map& shape) {
  std::size_t w = map.width;
  const float* s = shape.values.data();
  each_row(map, [&](float* row, std::int64_t r) {
    const float* sr = s + static_cast<std::size_t>(r) * w;
    for (std::size_t c = 0; c < w; ++c) {
      row[c] *= sr[c];
    }
  });
}

// Dilation by the spread's solid part, then the blur of the rest; the source is used up.
raster::Result<Map> spread_and_blur(Map source, float size, float spread) {
  auto [radius, blur_size] = paint::spread_split(size, spread);
  if (radius > 0.0f) {
    auto grown = blur::dilate(source, radius);
    if (!grown) {
      return grown;
    }
    source = std::move(*grown);
  }
  if (auto b = blur::blur(source, blur_size); !b) {
    return std::unexpected(b.error());
  }
  return source;
}

// f(value) of every value of the map, in place, in row bands on the worker pool.
template <class F>
void map_values(Map& map, F f) {
  std::size_t w = map.width;
  each_row(map, [&](float* row, std::int64_t) {
    for (std::size_t c = 0; c < w; ++c) {
      row[c] = f(row[c]);
    }
  });
}

raster::Result<Map> copy_of(const Map& map) {
  auto values = try_plane_copy(map.values.data(), map.values.size());
  if (!values) {
    return std::unexpected(values.error());
  }
  return Map{std::move(*values), map.width, map.height, {}};
}

// The softer outer glow's faint tail beyond its size: a smooth rise over the last `tw` pixels
// inside the size and a fall over the `tw` pixels beyond it.
raster::Result<> softer_tail(Map& glow, const Map& shape, const de::Glow& g) {
  float tw = blur::softer_glow_tail_width(g.size);
  if (tw == 0.0f) {
    return {};
  }
  float a = blur::softer_glow_tail_amplitude(g.range);
  auto d = distance::dist_outside(shape);
  if (!d) {
    return std::unexpected(d.error());
  }
  std::size_t w = glow.width;
  const float* dist = d->data();
  each_row(glow, [&](float* row, std::int64_t r) {
    const float* dr = dist + static_cast<std::size_t>(r) * w;
    for (std::size_t c = 0; c < w; ++c) {
      float u = (tw - g.size + dr[c] + 0.5f) / tw;
      float t = 0.0f;
      if (u >= 0.0f && u <= 1.0f) {
        t = a * u * u * (3.0f - 2.0f * u);
      } else if (u >= 1.0f && u <= 2.0f) {
        float v = u - 1.0f;
        t = a * (2.0f * v + 1.0f) * (1.0f - v) * (1.0f - v);
      }
      row[c] = std::max(row[c], t);
    }
  });
  return {};
}

raster::Result<Map> precise_glow(const Map& shape, const de::Glow& g, bool inner) {
  auto d = inner ? distance::dist_inside(shape) : distance::dist_outside(shape);
  if (!d) {
    return std::unexpected(d.error());
  }
  float s = g.size * g.spread;
  float w = std::max(g.size + 1.0f - s, 0.001f);
  Map out = Map::from_values(std::move(*d), shape.width, shape.height);
  map_values(out, [s, w](float dist) {
    float e = dist + 0.5f;
    return e <= s ? 1.0f : 0.5f * std::clamp(1.0f - (e - s) / w, 0.0f, 1.0f);
  });
  return out;
}

}  // namespace

namespace paint {

raster::Result<Map> shadow_map(const Map& shape, const de::Shadow& shadow, float global_angle,
                               bool inner, std::int32_t x0, std::int32_t y0, PositionNoise noise) {
  float angle = shadow.use_global_light ? global_angle : shadow.angle;
  auto [dx, dy] = offset(angle, shadow.distance);
  // The inner shadow moves the inverted shape, with everything outside the map counting as
  // outside the layer.
  auto moved = inner ? shape.shifted(dx, dy, 1.0f, true) : shape.shifted(dx, dy, 0.0f);
  if (!moved) {
    return moved;
  }
  auto out = spread_and_blur(std::move(*moved), shadow.size, shadow.spread);
  if (!out) {
    return out;
  }
  apply_lut(*out, contour_lut(shadow.contour));
  roughen(*out, shadow.noise, x0, y0, noise);
  if (inner) {
    times_shape(*out, shape);
  }
  return out;
}

raster::Result<Map> glow_map(const Map& shape, const de::Glow& glow, bool inner, std::int32_t x0,
                             std::int32_t y0, PositionNoise noise) {
  raster::Result<Map> out;
  if (glow.technique == de::GlowTechnique::Precise) {
    out = precise_glow(shape, glow, inner);
  } else {
    auto source = copy_of(shape);
    if (!source) {
      return source;
    }
    if (inner) {
      map_values(*source, [](float v) { return 1.0f - v; });
    }
    out = spread_and_blur(std::move(*source), glow.size, glow.spread);
    if (out && !inner) {
      if (auto tail = softer_tail(*out, shape, glow); !tail) {
        return std::unexpected(tail.error());
      }
    }
  }
  if (!out) {
    return out;
  }
  apply_lut(*out, ranged_lut(glow.contour, glow.range));
  if (inner && glow.source == de::GlowSource::Center) {
    map_values(*out, [](float v) { return 1.0f - v; });
  }
  roughen(*out, glow.noise, x0, y0, noise);
  if (inner) {
    times_shape(*out, shape);
  }
  return out;
}

}  // namespace paint

namespace composite {
namespace {

// The box of the shape's inside values in document coordinates, inflated for a stroke of outer
// width w; the region itself when nothing is inside.
geom::Rect stroke_frame_for(const Map& shape, const geom::Rect& rect, float w) {
  // Per row band the columns and rows holding inside values, combined under a lock.
  std::size_t c0 = shape.width;
  std::size_t c1 = 0;
  std::size_t r0 = shape.height;
  std::size_t r1 = 0;
  std::mutex lock;
  base::parallel_rows(
      0, static_cast<std::int64_t>(shape.height), [&](std::int64_t y0, std::int64_t y1) {
        std::size_t bc0 = shape.width;
        std::size_t bc1 = 0;
        std::size_t br0 = shape.height;
        std::size_t br1 = 0;
        for (auto r = static_cast<std::size_t>(y0); r < static_cast<std::size_t>(y1); ++r) {
          const float* row = shape.values.data() + r * shape.width;
          for (std::size_t c = 0; c < shape.width; ++c) {
            if (inside(row[c])) {
              bc0 = std::min(bc0, c);
              bc1 = std::max(bc1, c + 1);
              br0 = std::min(br0, r);
              br1 = r + 1;
            }
          }
        }
        if (bc0 < bc1) {
          std::lock_guard hold(lock);
          c0 = std::min(c0, bc0);
          c1 = std::max(c1, bc1);
          r0 = std::min(r0, br0);
          r1 = std::max(r1, br1);
        }
      });
  if (c0 >= c1 || r0 >= r1) {
    return rect;
  }
  std::int64_t grow = 0;
  if (std::isfinite(w)) {
    grow =
        std::max<std::int64_t>(static_cast<std::int64_t>(std::trunc(std::min(w, 512.0f))) - 1, 0);
  }
  auto clamp32 = [](std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
  };
  return {clamp32(rect.x0 + static_cast<std::int64_t>(c0) - grow),
          clamp32(rect.y0 + static_cast<std::int64_t>(r0) - grow),
          clamp32(rect.x0 + static_cast<std::int64_t>(c1) + grow),
          clamp32(rect.y0 + static_cast<std::int64_t>(r1) + grow)};
}

raster::Result<std::vector<Map>> maps_of(const de::Effect& effect, const Map& shape,
                                         const geom::Rect& rect, const MapSources& sources,
                                         bevel::BevelPaint& stage) {
  using K = de::EffectKind;
  auto one = [](raster::Result<Map> m) -> raster::Result<std::vector<Map>> {
    if (!m) {
      return std::unexpected(m.error());
    }
    std::vector<Map> list;
    list.push_back(std::move(*m));
    return list;
  };
  float angle = sources.light.angle;
  switch (de::kind(effect)) {
    case K::DropShadow:
      return one(paint::shadow_map(shape, *de::get_if<K::DropShadow>(effect), angle, false, rect.x0,
                                   rect.y0, sources.noise));
    case K::InnerShadow:
      return one(paint::shadow_map(shape, *de::get_if<K::InnerShadow>(effect), angle, true, rect.x0,
                                   rect.y0, sources.noise));
    case K::OuterGlow:
      return one(paint::glow_map(shape, *de::get_if<K::OuterGlow>(effect), false, rect.x0, rect.y0,
                                 sources.noise));
    case K::InnerGlow:
      return one(paint::glow_map(shape, *de::get_if<K::InnerGlow>(effect), true, rect.x0, rect.y0,
                                 sources.noise));
    case K::Satin:
      return one(bevel::satin_map(shape, *de::get_if<K::Satin>(effect)));
    case K::BevelEmboss: {
      static const pattern::PreparedPatterns NO_PATTERNS({}, 0);
      const pattern::PreparedPatterns& patterns =
          sources.patterns != nullptr ? *sources.patterns : NO_PATTERNS;
      auto maps = bevel::bevel_maps(shape, *de::get_if<K::BevelEmboss>(effect), sources.light,
                                    sources.texture, patterns);
      if (!maps) {
        return std::unexpected(maps.error());
      }
      stage = maps->paint;
      std::vector<Map> list;
      list.push_back(std::move(maps->maps[0]));
      list.push_back(std::move(maps->maps[1]));
      return list;
    }
    default:
      return std::vector<Map>{};
  }
}

// The map set; the shape is copied into it, or with `take` (the very same map) moved in once
// every map has been built from it.
raster::Result<FxMaps> build_from(const doc::Effects& effects, const Map& shape,
                                  const geom::Rect& rect, const MapSources& sources, Map* take) {
  FxMaps out;
  out.frame = rect;
  out.width = shape.width;
  out.height = shape.height;
  out.from_outline = sources.from_outline;
  if (take == nullptr) {
    auto kept = copy_of(shape);
    if (!kept) {
      return std::unexpected(kept.error());
    }
    out.shape = std::move(kept->values);
  }
  auto done = [&]() -> raster::Result<FxMaps> {
    // The maps are drawn again on every render that reuses the set: each records once where it
    // is 0, so that those renders need not read it there.
    for (auto& list : out.maps) {
      for (Map& m : list) {
        m.summarize();
      }
    }
    out.summarize_distances();
    if (take != nullptr) {
      out.shape = std::move(take->values);
      take->width = 0;
      take->height = 0;
    }
    return std::move(out);
  };

  std::vector<const de::Effect*> enabled;
  for (const de::Effect& e : effects.items) {
    if (de::enabled(e)) {
      enabled.push_back(&e);
    }
  }
  out.maps.resize(enabled.size());
  out.bevel_paint.assign(enabled.size(), bevel::BevelPaint::Inside);

  std::vector<float> widths;
  bool any_stroke = false;
  for (std::size_t i = 0; i < enabled.size(); ++i) {
    auto maps = maps_of(*enabled[i], shape, rect, sources, out.bevel_paint[i]);
    if (maps) {
      out.maps[i] = std::move(*maps);
    } else {
      out.skipped.push_back(i);
    }
    if (const auto* stroke = de::get_if<de::EffectKind::Stroke>(*enabled[i])) {
      any_stroke = true;
      float w = de::stroke_widths(stroke->position, stroke->size).outside;
      if (w > 0.0f) {
        widths.push_back(w);
      }
      if (std::holds_alternative<de::Gradient>(stroke->paint) && !out.stroke_frame(w)) {
        out.stroke_frames.push_back({w, stroke_frame_for(shape, rect, w)});
      }
    }
  }
  if (!any_stroke) {
    return done();
  }

  bool all_exact = std::all_of(widths.begin(), widths.end(), distance::stroke_outside_exact);
  bool any_exact = std::any_of(widths.begin(), widths.end(), distance::stroke_outside_exact);
  auto inside_plane = distance::dist_inside_by(shape, true);
  if (!inside_plane) {
    return std::unexpected(inside_plane.error());
  }
  out.inside = std::move(*inside_plane);
  auto outside_pair = [&](const Map& from, std::optional<FloatPlane>& fast,
                          std::optional<FloatPlane>& exact) -> raster::Result<> {
    if (!all_exact) {
      auto f = distance::dist_outside_by(from, true);
      if (!f) {
        return std::unexpected(f.error());
      }
      fast = std::move(*f);
    }
    if (any_exact) {
      auto e = distance::dist_outside_by(from, false);
      if (!e) {
        return std::unexpected(e.error());
      }
      exact = std::move(*e);
    }
    return {};
  };
  if (auto r = outside_pair(shape, out.outside, out.outside_exact); !r) {
    return std::unexpected(r.error());
  }
  if (sources.shape_layer && !sources.from_outline) {
    auto local = distance::local_coverage(shape);
    if (!local) {
      return std::unexpected(local.error());
    }
    if (auto r = outside_pair(*local, out.outline_outside, out.outline_outside_exact); !r) {
      return std::unexpected(r.error());
    }
  }
  return done();
}

}  // namespace

raster::Result<FxMaps> build_maps_prepared(const doc::Effects& effects, const Map& shape,
                                           const geom::Rect& rect, const MapSources& sources) {
  return build_from(effects, shape, rect, sources, nullptr);
}

raster::Result<FxMaps> build_maps_prepared(const doc::Effects& effects, Map&& shape,
                                           const geom::Rect& rect, const MapSources& sources) {
  return build_from(effects, shape, rect, sources, &shape);
}

raster::Result<FxMaps> build_maps(const doc::Layer& layer, const Map& shape, const geom::Rect& rect,
                                  MapSources sources, std::span<const pattern::Pattern> patterns) {
  pattern::PreparedPatterns prepared(patterns, pattern::PreparedPatterns::RENDER_BUDGET);
  sources.patterns = &prepared;
  return build_maps_prepared(layer, shape, rect, sources);
}

}  // namespace composite

}  // namespace ostrel::compose::effects
