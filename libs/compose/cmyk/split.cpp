// Rendering CMYK documents through RGB substitute documents.
#include "compose/cmyk/split.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "color/cmyk.hpp"
#include "compose/bands.hpp"
#include "compose/cmyk/ink_stack.hpp"
#include "compose/composite.hpp"
#include "compose/content.hpp"
#include "compose/ctx_effects.hpp"
#include "compose/fill/gradient_fill.hpp"
#include "compose/fx_entry.hpp"
#include "compose/layer_model.hpp"
#include "compose/render.hpp"
#include "compose/render_state.hpp"

namespace ostrel::compose::cmyk::split {

namespace {

using doc::ContentKind;
using doc::effects::EffectKind;

bool pattern_paint(const doc::effects::FxPaint& paint) {
  return std::holds_alternative<doc::effects::PatternPaint>(paint);
}

bool effect_ok(const doc::effects::Effect& e) {
  using doc::effects::get_if;
  if (const auto* s = get_if<EffectKind::DropShadow>(e)) {
    return separable(s->common.blend);
  }
  if (const auto* s = get_if<EffectKind::InnerShadow>(e)) {
    return separable(s->common.blend);
  }
  if (const auto* s = get_if<EffectKind::Satin>(e)) {
    return separable(s->common.blend);
  }
  if (const auto* g = get_if<EffectKind::OuterGlow>(e)) {
    return separable(g->common.blend) && !pattern_paint(g->paint);
  }
  if (const auto* g = get_if<EffectKind::InnerGlow>(e)) {
    return separable(g->common.blend) && !pattern_paint(g->paint);
  }
  if (const auto* s = get_if<EffectKind::Stroke>(e)) {
    return separable(s->common.blend) && !pattern_paint(s->paint);
  }
  if (const auto* c = get_if<EffectKind::ColorOverlay>(e)) {
    return separable(c->common.blend);
  }
  if (const auto* g = get_if<EffectKind::GradientOverlay>(e)) {
    return separable(g->common.blend);
  }
  if (get_if<EffectKind::PatternOverlay>(e)) {
    return false;
  }
  if (const auto* b = get_if<EffectKind::BevelEmboss>(e)) {
    return separable(b->highlight.blend) && separable(b->shadow.blend) && !b->texture;
  }
  return false;
}

bool layer_ok(const doc::Layer& layer, std::uint32_t depth) {
  if (!std::isfinite(layer.opacity) || !std::isfinite(layer.fill_opacity) ||
      layer.excluded_channels != 0 || !layer.blend_if.is_default()) {
    return false;
  }
  const bool fxs = fx::has_effects(layer);
  if (fxs) {
    if (model::kind(layer) == ContentKind::Adjustment) {
      return false;
    }
    for (const auto& e : layer.effects.items) {
      if (doc::effects::enabled(e) && !effect_ok(e)) {
        return false;
      }
    }
  }
  bool content = false;
  switch (model::kind(layer)) {
    case ContentKind::Group:
      content = !layer.artboard() &&
                (layer.blend == BlendMode::PassThrough || separable(layer.blend)) &&
                stack_supported(*layer.children(), depth + 1);
      break;
    case ContentKind::Adjustment:
      content = ink_adjustment(*model::adjustment(layer)) && separable(layer.blend);
      break;
    default:
      content = cmyk_pixels(layer) && separable(layer.blend);
      break;
  }
  if (!content) {
    return false;
  }
  if (fxs || layer.advanced.knockout != doc::advanced::Knockout::None) {
    return transparent_outside(layer);
  }
  return true;
}

}  // namespace

bool transparent_outside(const doc::Layer& layer) {
  if (const auto* children = layer.children()) {
    return std::all_of(children->begin(), children->end(),
                       [](const doc::Layer& c) { return transparent_outside(c); });
  }
  const raster::Surface* s = layer.surface();
  if (!s) {
    return true;
  }
  if (!s->format().alpha) {
    return false;
  }
  std::vector<float> d = s->default_pixel();
  return !d.empty() && d.back() <= 0.0f;
}

bool stack_supported(std::span<const doc::Layer> layers, std::uint32_t depth) {
  if (depth > MAX_NESTING) {
    return false;
  }
  for (const doc::Layer& layer : layers) {
    if (layer.visible && !layer_ok(layer, depth)) {
      return false;
    }
  }
  return true;
}

bool supports(const doc::Document& doc) {
  return doc.mode == color::ColorMode::Cmyk && doc.depth != color::SampleType::F32 &&
         stack_supported(doc.layers, 0);
}

color::Color substitute_color(const color::Color& colour, const ChannelMap& map) {
  const color::Color inks = colour.in_mode(color::ColorMode::Cmyk);
  auto b = [&](std::uint32_t k) {
    return k <= 3 && std::isfinite(inks.c[k]) ? 1.0f - inks.c[k] : 1.0f;
  };
  return color::Color{color::ColorMode::Rgb, {b(map[0]), b(map[1]), b(map[2]), 0.0f}, colour.alpha};
}

namespace {

void convert_gradient(doc::effects::Gradient& g, const ChannelMap& map) {
  for (auto& stop : g.stops) {
    stop.second = substitute_color(stop.second, map);
  }
}

void convert_paint(doc::effects::FxPaint& paint, const ChannelMap& map) {
  if (auto* c = std::get_if<color::Color>(&paint)) {
    *c = substitute_color(*c, map);
  } else if (auto* g = std::get_if<doc::effects::Gradient>(&paint)) {
    convert_gradient(*g, map);
  }
}

// A Levels or Curves adjustment in the CMYK tone space moved onto the mapped inks.
template <class T, class Identity>
void remap_tone(T& tone, const ChannelMap& map, Identity identity) {
  if (tone.space != doc::adjust::ToneSpace::Cmyk) {
    return;
  }
  auto old_channels = tone.per_channel;
  auto old_black = tone.black;
  for (std::size_t i = 0; i < 3; ++i) {
    const std::uint32_t k = map[i];
    tone.per_channel[i] = k < 3 ? old_channels[k] : (k == 3 ? old_black : identity);
  }
  tone.black = identity;
  tone.space = doc::adjust::ToneSpace::Rgb;
}

}  // namespace

void stand_in_effect(doc::effects::Effect& effect, const ChannelMap& map) {
  using doc::effects::get_if;
  if (auto* s = get_if<EffectKind::DropShadow>(effect)) {
    s->color = substitute_color(s->color, map);
  } else if (auto* s = get_if<EffectKind::InnerShadow>(effect)) {
    s->color = substitute_color(s->color, map);
  } else if (auto* s = get_if<EffectKind::Satin>(effect)) {
    s->color = substitute_color(s->color, map);
  } else if (auto* g = get_if<EffectKind::OuterGlow>(effect)) {
    convert_paint(g->paint, map);
  } else if (auto* g = get_if<EffectKind::InnerGlow>(effect)) {
    convert_paint(g->paint, map);
  } else if (auto* s = get_if<EffectKind::Stroke>(effect)) {
    convert_paint(s->paint, map);
  } else if (auto* c = get_if<EffectKind::ColorOverlay>(effect)) {
    c->color = substitute_color(c->color, map);
  } else if (auto* g = get_if<EffectKind::GradientOverlay>(effect)) {
    convert_gradient(g->gradient, map);
  } else if (auto* b = get_if<EffectKind::BevelEmboss>(effect)) {
    b->highlight_color = substitute_color(b->highlight_color, map);
    b->shadow_color = substitute_color(b->shadow_color, map);
  }
}

void stand_in_fill(doc::Fill& fill, const ChannelMap& map, color::SampleType depth) {
  if (auto* colour = std::get_if<color::Color>(&fill.value)) {
    // The inks the ink compositor draws for this colour: as a surface of the document's depth
    // stores them, quantised, not the exact conversion.
    color::Color inks{color::ColorMode::Cmyk, {}, colour->alpha};
    const Rect unit{0, 0, 1, 1};
    auto one = gradient_fill::render_cmyk_fill(doc::Fill{*colour}, unit, unit, depth);
    if (one && *one) {
      const std::vector<float> p = (*one)->pixel(0, 0);
      for (std::size_t i = 0; i < 4 && i < p.size(); ++i) {
        inks.c[i] = p[i];
      }
      if (p.size() >= 5) {
        inks.alpha = p[4];
      }
    } else {
      inks.c = colour->in_mode(color::ColorMode::Cmyk).c;
    }
    *colour = substitute_color(inks, map);
  } else if (auto* g = std::get_if<doc::FillGradient>(&fill.value)) {
    for (auto& stop : g->stops) {
      stop.second = substitute_color(stop.second, map);
    }
  }
}

namespace {

// A fill layer's cache in substitute values, and its fill: a current cache is converted with the
// fill, so it stays current; a gradient without one gets a cache rendered in inks, so that the
// substitute draws the gradient as the ink compositor does rather than from converted stops.
void stand_in_fill_layer(doc::Layer& layer, doc::Fill& fill, const ChannelMap& map,
                         color::SampleType depth, const Rect& canvas) {
  if (layer.fill_cache && layer.fill_cache->fill == fill) {
    layer.fill_cache->surface = stand_in_surface(layer.fill_cache->surface, map);
    stand_in_fill(layer.fill_cache->fill, map, depth);
  } else if (std::holds_alternative<doc::FillGradient>(fill.value)) {
    const Rect frame = content::fill_frame(layer, canvas);
    const std::int32_t reach = static_cast<std::int32_t>(
        std::min<std::int64_t>(std::int64_t{fx::margin(layer)} + 1, INT32_MAX));
    const Rect area = canvas.inflate(reach);
    auto rendered = gradient_fill::render_cmyk_fill(fill, area, frame, depth);
    if (rendered && *rendered) {
      doc::Fill cache_fill = fill;
      stand_in_fill(cache_fill, map, depth);
      layer.fill_cache = doc::FillCache{std::move(cache_fill), stand_in_surface(**rendered, map)};
    }
  }
  stand_in_fill(fill, map, depth);
}

}  // namespace

void stand_in_layer(doc::Layer& layer, const ChannelMap& map, color::SampleType depth,
                    const Rect& canvas) {
  if (!layer.visible) {
    return;
  }
  if (raster::Surface* s = layer.surface_mut()) {
    *s = stand_in_surface(*s, map);
  } else if (raster::Surface* cached = layer.cached_raster_mut()) {
    *cached = stand_in_surface(*cached, map);
  } else if (auto* children = layer.children_mut()) {
    for (doc::Layer& child : *children) {
      stand_in_layer(child, map, depth, canvas);
    }
  } else if (auto* adj = std::get_if<doc::adjust::Adjustment>(&layer.content.value)) {
    if (auto* levels = std::get_if<doc::adjust::Levels>(&adj->value)) {
      remap_tone(*levels, map, doc::adjust::LevelsChannel{});
    } else if (auto* curves = std::get_if<doc::adjust::Curves>(&adj->value)) {
      remap_tone(*curves, map, std::vector<doc::adjust::CurvePoint>{});
    }
  } else if (auto* fill = std::get_if<doc::Fill>(&layer.content.value)) {
    stand_in_fill_layer(layer, *fill, map, depth, canvas);
  }
  for (auto& effect : layer.effects.items) {
    stand_in_effect(effect, map);
  }
}

doc::Document stand_in(const doc::Document& doc, const ChannelMap& map) {
  doc::Document copy = doc;
  copy.mode = color::ColorMode::Rgb;
  copy.icc_profile.reset();
  color::convert::with_cmyk_space(render::cmyk_space(doc), [&] {
    for (doc::Layer& layer : copy.layers) {
      stand_in_layer(layer, map, doc.depth, doc.bounds());
    }
  });
  return copy;
}

namespace {

// The substitutes hold ink complements, not colours: nothing may convert them through a CMYK
// space, mix them in Lab or treat them as float data.
RenderState stand_in_state() { return RenderState{nullptr, false, false}; }

}  // namespace

void StandIn::prepare(const Rect& band) const {
  ctx.set_fx_clip(band);
  ctx::prepare_effects(doc->layers, band, [&](const doc::Layer& layer) {
    with_state(stand_in_state(), [&] { fx::prepare_maps(layer, band, ctx); });
  });
}

Buffer StandIn::tile(const Rect& rect) const {
  Buffer buffer = Buffer::transparent(rect);
  with_state(stand_in_state(),
             [&] { composite::composite_stack_at(doc->layers, buffer, ctx, true, false); });
  return buffer;
}

Ctx stand_in_context(const doc::Document& substitute) {
  return Ctx::for_doc(substitute, std::make_shared<pattern::PreparedPatterns>(
                                      std::span<const doc::pattern::Pattern>{},
                                      pattern::PreparedPatterns::RENDER_BUDGET));
}

void render_bands(const doc::Document& doc, const Rect& rect, std::int32_t band_rows,
                  std::int32_t tile, const std::function<bool(CmykBuffer&&)>& consume) {
  const doc::Document a_doc = stand_in(doc, COLOUR_INKS);
  const doc::Document b_doc = stand_in(doc, BLACK_INK);
  const StandIn a{stand_in_context(a_doc), &a_doc};
  const StandIn b{stand_in_context(b_doc), &b_doc};
  const std::uint32_t rows = render::band_rows_for(rect.width(), band_rows);
  for (std::int64_t y = rect.y0; y < rect.y1;) {
    const std::int64_t bottom = std::min<std::int64_t>(rect.y1, y + rows);
    const Rect band{rect.x0, static_cast<std::int32_t>(y), rect.x1,
                    static_cast<std::int32_t>(bottom)};
    a.prepare(band);
    b.prepare(band);
    CmykBuffer inks =
        render_with(band, tile, [&](const Rect& r) { return combine(a.tile(r), b.tile(r)); });
    if (!consume(std::move(inks))) {
      return;
    }
    y = bottom;
  }
}

}  // namespace ostrel::compose::cmyk::split
