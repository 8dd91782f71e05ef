// The per-layer compositing order.
#include "compose/composite.hpp"

#include <algorithm>

#include "compose/advanced.hpp"
#include "compose/blend_if.hpp"
#include "compose/content.hpp"
#include "compose/extents.hpp"
#include "compose/layer_blend.hpp"
#include "compose/layer_model.hpp"
#include "compose/psblend.hpp"
#include "compose/shape_split.hpp"
#include "compose/spans.hpp"
#include "compose/surface_rows.hpp"

namespace ostrel::compose::composite {

namespace {

using doc::ContentKind;

bool any_visible(Layers layers) {
  return std::any_of(layers.begin(), layers.end(), [](const doc::Layer& l) { return l.visible; });
}

float clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

std::int32_t x_at(const Buffer& b, std::size_t i) {
  return static_cast<std::int32_t>(
      b.rect.x0 + static_cast<std::int64_t>(i % std::max<std::size_t>(b.width(), 1)));
}
std::int32_t y_at(const Buffer& b, std::size_t i) {
  return static_cast<std::int32_t>(
      b.rect.y0 + static_cast<std::int64_t>(i / std::max<std::size_t>(b.width(), 1)));
}

void report_effects(const doc::Layer& layer, const Ctx& ctx) {
  ctx.report().add(
      layer.id.value,
      "The effects of this layer could not be drawn; the layer is shown without them.");
}

// Step A: an adjustment layer.
void adjustment_layer(const doc::Layer& l, const doc::adjust::Adjustment& adj, Layers clipped,
                      Buffer& buffer, const Ctx& ctx) {
  const Rect r = buffer.rect;
  const float alpha = l.opacity * l.fill_opacity;
  const auto mask = extents::mask_vals(l, r, ctx);
  if (mask) {
    bool any = false;
    for (float m : *mask) {
      any = any || alpha * m > 0.0f;
    }
    if (!any) {
      return;
    }
  }
  Buffer scratch = content::scratch_buffer(r);
  std::copy(buffer.pixels.begin(), buffer.pixels.end(), scratch.pixels.begin());
  ctx.apply_adjustment(l, adj, scratch);
  advanced::composite_clipped(clipped, scratch, ctx);
  if (l.blend == BlendMode::Dissolve) {
    for (std::size_t i = 0; i < buffer.pixels.size(); ++i) {
      const float w = alpha * (mask && i < mask->size() ? (*mask)[i] : 1.0f);
      if (w > 0.0f && dissolve_noise(x_at(buffer, i), y_at(buffer, i)) < w) {
        std::copy_n(scratch.pixels[i].begin(), 3, buffer.pixels[i].begin());
      }
    }
  } else {
    const bool special = l.fill_opacity < 1.0f && psblend::fill_is_special(l.blend);
    const float weight = special ? l.opacity : alpha;
    const float fill = special ? l.fill_opacity : 1.0f;
    std::optional<std::span<const float>> m;
    if (mask) {
      m = std::span<const float>(*mask);
    }
    blend_back(buffer, scratch, l.blend, weight, m, fill);
  }
  content::recycle_buffer(std::move(scratch));
}

// Step B: a group that stays pass-through.
void pass_through(const doc::Layer& l, Layers clipped, Buffer& buffer, const Ctx& ctx,
                  bool isolated) {
  const Rect r = buffer.rect;
  const float alpha = l.opacity * l.fill_opacity;
  const bool visible_clipped = any_visible(clipped);
  const bool mix = alpha < 1.0f || l.mask.has_value() || model::vector_mask(l) != nullptr;
  std::optional<Buffer> kept;
  if (visible_clipped || mix) {
    kept = buffer;
  }
  composite_stack_at(*l.children(), buffer, ctx, false, isolated);
  if (kept && mix) {
    const auto mask = extents::mask_vals(l, r, ctx);
    for (std::size_t i = 0; i < buffer.pixels.size(); ++i) {
      const float m = alpha * (mask && i < mask->size() ? (*mask)[i] : 1.0f);
      Rgba& g = buffer.pixels[i];
      const Rgba& k = kept->pixels[i];
      const float wa = m * g[3];
      const float wb = (1.0f - m) * k[3];
      const float a = wa + wb;
      if (a > 0.0f) {
        g = {(g[0] * wa + k[0] * wb) / a, (g[1] * wa + k[1] * wb) / a, (g[2] * wa + k[2] * wb) / a,
             a};
      } else {
        g = {0.0f, 0.0f, 0.0f, 0.0f};
      }
    }
  }
  if (auto stroke = shape_split::frame_stroke(l, ctx.canvas(), ctx.depth())) {
    blend_into_g(buffer, surface_to_buffer(*stroke, r), BlendMode::Normal, alpha, 1.0f);
  }
  if (!visible_clipped) {
    return;
  }
  std::optional<Buffer> own = content::render_content(l, r, ctx);
  if (!kept || !own) {
    return;
  }
  Buffer clipped_content = *own;
  advanced::composite_clipped(clipped, clipped_content, ctx);
  Buffer a = *kept;
  blend_into(a, *own, BlendMode::Normal, alpha);
  Buffer b = *kept;
  blend_into(b, clipped_content, BlendMode::Normal, alpha);
  for (std::size_t i = 0; i < buffer.pixels.size(); ++i) {
    Rgba& p = buffer.pixels[i];
    const Rgba& pa = a.pixels[i];
    const Rgba& pb = b.pixels[i];
    const float out_a = clamp01(p[3] + pb[3] - pa[3]);
    if (!(out_a > 0.0f)) {
      p = {0.0f, 0.0f, 0.0f, 0.0f};
      continue;
    }
    Rgba q;
    for (int c = 0; c < 3; ++c) {
      q[c] = clamp01((p[c] * p[3] + pb[c] * pb[3] - pa[c] * pa[3]) / out_a);
    }
    q[3] = out_a;
    p = q;
  }
}

// Step E: a layer with effects.
void with_effects(const doc::Layer& l, Layers clipped, Buffer& buffer, const Ctx& ctx) {
  const Rect r = buffer.rect;
  const advanced::Source source = advanced::effects_source(l);
  const doc::Layer& s = advanced::source_layer(source);
  const auto hiding = advanced::hiding_mask(l, r, ctx);
  std::optional<Buffer> before;
  if (hiding) {
    before = buffer;
  }
  std::optional<fx::SplitParts> parts = split_parts(s, r, ctx);
  std::optional<Buffer> g;
  if (parts) {
    g = parts->fill;
  } else {
    g = content::render_content(s, r, ctx);
  }
  if (g) {
    advanced::composite_clipped(clipped, *g, ctx);
    if (!fx::draw_with_effects(s, *g, buffer, ctx, parts ? &*parts : nullptr)) {
      report_effects(l, ctx);
      blend_layer_into(buffer, *g, l, ctx, text_gamma(l));
    }
  }
  if (hiding && before) {
    advanced::apply_hiding_mask(buffer, *before, *hiding);
  }
}

bool all_transparent(const Buffer& b) {
  return std::all_of(b.pixels.begin(), b.pixels.end(),
                     [](const Rgba& p) { return !(p[3] > 0.0f); });
}

// Step C: every other layer.
void other_layer(const doc::Layer& l, Layers clipped, Buffer& buffer, const Ctx& ctx) {
  if (fx::has_effects(l)) {
    with_effects(l, clipped, buffer, ctx);
    return;
  }
  const Rect r = buffer.rect;
  const ContentKind k = model::kind(l);
  const float alpha = l.opacity * l.fill_opacity;
  const bool visible_clipped = any_visible(clipped);
  if (visible_clipped) {
    if (auto parts = split_parts(l, r, ctx)) {
      advanced::composite_clipped(clipped, parts->fill, ctx);
      for (std::size_t i = 0; i < parts->fill.pixels.size(); ++i) {
        Rgba& f = parts->fill.pixels[i];
        f = psblend::composite(BlendMode::Normal, f, parts->stroke.pixels[i], 1.0f);
        if (parts->mask && i < parts->mask->size()) {
          f[3] *= (*parts->mask)[i];
        }
      }
      blend_layer_into(buffer, parts->fill, l, ctx, 1.0f);
      return;
    }
  }
  const bool own_pixels =
      k != ContentKind::Group && k != ContentKind::Adjustment && k != ContentKind::Fill;
  const raster::Surface* surface = l.surface();
  if (own_pixels && surface && alpha >= 1.0f && l.blend == BlendMode::Normal && !visible_clipped &&
      !l.mask && !model::vector_mask(l) &&
      (k != ContentKind::Type || psblend::text_gamma() == 1.0f) && !psblend::lab_mix() &&
      all_transparent(buffer)) {
    SurfaceRows(*surface).read_rect(r, buffer.pixels);
    for (Rgba& p : buffer.pixels) {
      if (!(p[3] > 0.0f)) {
        p = {0.0f, 0.0f, 0.0f, 0.0f};
      } else if (p[3] < 1.0f) {
        p = psblend::composite_normal_rgb({0.0f, 0.0f, 0.0f, 0.0f}, p);
      }
    }
    return;
  }
  if (clipped.empty() && own_pixels &&
      !(!l.advanced.transparency_shapes && psblend::fill_is_special(l.blend))) {
    if (surface) {
      composite_pixel_layer(l, *surface, buffer, ctx);
    }
    return;
  }
  std::optional<Buffer> g = content::render_content(l, r, ctx);
  if (!g) {
    return;
  }
  advanced::composite_clipped(clipped, *g, ctx);
  blend_layer_into(buffer, *g, l, ctx, text_gamma(l));
  content::recycle_buffer(std::move(*g));
}

}  // namespace

void composite_stack_at(Layers layers, Buffer& buffer, const Ctx& ctx, bool top_level,
                        bool isolated) {
  std::optional<Buffer> floor;
  if (!top_level && advanced::needs_floor(layers)) {
    floor = buffer;
  }
  const std::size_t n = layers.size();
  std::size_t i = 0;
  while (i < n) {
    std::size_t j = i + 1;
    if (!layers[i].clipped) {
      while (j < n && layers[j].clipped) {
        ++j;
      }
    }
    const doc::Layer& base = layers[i];
    if (base.visible) {
      auto target = advanced::knockout_target(base, floor ? &*floor : nullptr, buffer.rect, ctx,
                                              top_level, isolated);
      composite_layer(base, layers.subspan(i + 1, j - i - 1), buffer, ctx,
                      target ? target->get() : nullptr, top_level, isolated);
      if (model::kind(base) == ContentKind::Adjustment) {
        if (auto q = adjustment_quantum(ctx.depth())) {
          quantize(buffer, *q);
        }
      }
    }
    i = j;
  }
}

void composite_stack(Layers layers, Buffer& buffer, const Ctx& ctx) {
  composite_stack_at(layers, buffer, ctx, false, true);
}

void composite_layer(const doc::Layer& base, Layers clipped, Buffer& buffer, const Ctx& ctx,
                     const Buffer* target, bool top_level, bool isolated) {
  if (advanced::clips_individually(base, clipped)) {
    advanced::composite_clipped_individually(base, clipped, buffer, ctx, target, top_level,
                                             isolated);
    return;
  }
  const auto weights = content::channel_weights(base, ctx.mode());
  const bool ranged = blend_if::blend_if_active(base, ctx.mode());
  std::optional<Buffer> backdrop;
  if (weights || ranged) {
    backdrop = buffer;
  }
  if (target) {
    advanced::knockout(base, buffer, *target, false, ctx, [&](Buffer& b) {
      composite_layer_any(base, clipped, b, ctx, top_level, isolated);
    });
  } else {
    composite_layer_any(base, clipped, buffer, ctx, top_level, isolated);
  }
  if (backdrop) {
    if (weights) {
      content::restore_channels(buffer, *backdrop, *weights);
    }
    if (ranged) {
      blend_if::apply_blend_if(base, *backdrop, buffer, ctx);
    }
  }
}

void composite_layer_any(const doc::Layer& base, Layers clipped, Buffer& buffer, const Ctx& ctx,
                         bool top_level, bool isolated) {
  if (const auto* board = base.artboard()) {
    composite_artboard(base, *board, clipped, buffer, ctx, top_level, isolated);
  } else {
    composite_layer_plain(base, clipped, buffer, ctx, top_level, isolated);
  }
}

void composite_layer_plain(const doc::Layer& l, Layers clipped, Buffer& buffer, const Ctx& ctx,
                           bool, bool isolated) {
  const Rect r = buffer.rect;
  if (!(!clipped.empty() && extents::shapeless_stroke_bounds(l)) && content::empty_in(l, r)) {
    return;
  }
  if (const auto* adj = model::adjustment(l)) {
    adjustment_layer(l, *adj, clipped, buffer, ctx);
    return;
  }
  if (l.is_group() && l.blend == BlendMode::PassThrough && l.fill_opacity >= 1.0f) {
    bool stays = !fx::has_effects(l) && !blend_if::blend_if_active(l, ctx.mode());
    if (stays && any_visible(clipped)) {
      for (const doc::Layer& child : *l.children()) {
        if (child.visible && model::kind(child) == ContentKind::Adjustment) {
          stays = false;
        }
      }
    }
    if (stays) {
      pass_through(l, clipped, buffer, ctx, isolated);
      return;
    }
  }
  other_layer(l, clipped, buffer, ctx);
}

void composite_artboard(const doc::Layer& l, const doc::comps::Artboard& board, Layers clipped,
                        Buffer& buffer, const Ctx& ctx, bool top_level, bool isolated) {
  const Rect a = board.rect.intersect(buffer.rect);
  if (a.is_empty()) {
    return;
  }
  Buffer sub = Buffer::uninitialised(a);
  for (std::int64_t y = a.y0; y < a.y1; ++y) {
    auto src = buffer.row(static_cast<std::int32_t>(y))
                   .subspan(static_cast<std::size_t>(a.x0 - buffer.rect.x0), a.width());
    std::copy(src.begin(), src.end(), sub.row(static_cast<std::int32_t>(y)).begin());
  }
  if (auto colour = doc::comps::rgba(board.background)) {
    blend_into_g(sub, Buffer::filled(a, *colour), BlendMode::Normal, 1.0f, 1.0f);
  }
  composite_layer_plain(l, clipped, sub, ctx, top_level, isolated);
  for (std::int64_t y = a.y0; y < a.y1; ++y) {
    auto src = sub.row(static_cast<std::int32_t>(y));
    std::copy(src.begin(), src.end(),
              buffer.row(static_cast<std::int32_t>(y)).begin() + (a.x0 - buffer.rect.x0));
  }
}

void composite_atop(const doc::Layer& l, Buffer& buffer, const Ctx& ctx) {
  const auto weights = content::channel_weights(l, ctx.mode());
  const bool ranged = blend_if::blend_if_active(l, ctx.mode());
  std::optional<Buffer> copy;
  if (weights || ranged) {
    copy = buffer;
  }
  const float alpha = l.opacity * l.fill_opacity;
  if (const auto* adj = model::adjustment(l)) {
    Buffer adjusted = buffer;
    ctx.apply_adjustment(l, *adj, adjusted);
    const auto mask = extents::mask_vals(l, buffer.rect, ctx);
    for (std::size_t i = 0; i < buffer.pixels.size(); ++i) {
      const float w = alpha * (mask && i < mask->size() ? (*mask)[i] : 1.0f);
      Rgba& p = buffer.pixels[i];
      const Rgba& q = adjusted.pixels[i];
      if (l.blend == BlendMode::Dissolve) {
        if (dissolve_noise(x_at(buffer, i), y_at(buffer, i)) < w) {
          std::copy_n(q.begin(), 3, p.begin());
        }
        continue;
      }
      const psblend::Rgb b = psblend::blend_rgb(l.blend, {p[0], p[1], p[2]}, {q[0], q[1], q[2]});
      for (int c = 0; c < 3; ++c) {
        p[c] = p[c] + (b[c] - p[c]) * w;
      }
    }
  } else if (!fx::has_effects(l)) {
    std::optional<Buffer> g = content::render_content(l, buffer.rect, ctx);
    if (g) {
      const float gamma = text_gamma(l);
      for (std::size_t i = 0; i < buffer.pixels.size(); ++i) {
        Rgba& p = buffer.pixels[i];
        if (!(p[3] > 0.0f)) {
          continue;
        }
        const Rgba& s = g->pixels[i];
        if (l.blend == BlendMode::Dissolve) {
          if (dissolve_noise(x_at(buffer, i), y_at(buffer, i)) < alpha * s[3]) {
            std::copy_n(s.begin(), 3, p.begin());
          }
          continue;
        }
        Rgba out = psblend::composite_gamma(l.blend, {p[0], p[1], p[2], 1.0f}, s, alpha, gamma);
        std::copy_n(out.begin(), 3, p.begin());
      }
      content::recycle_buffer(std::move(*g));
    }
  } else {
    const advanced::Source source = advanced::effects_source(l);
    const doc::Layer& s = advanced::source_layer(source);
    const auto hiding = advanced::hiding_mask(l, buffer.rect, ctx);
    std::optional<fx::SplitParts> parts = split_parts(s, buffer.rect, ctx);
    std::optional<Buffer> g =
        parts ? std::optional<Buffer>(parts->fill) : content::render_content(s, buffer.rect, ctx);
    if (g) {
      Buffer opaque = buffer;
      for (Rgba& p : opaque.pixels) {
        p[3] = 1.0f;
      }
      const Buffer before = opaque;
      if (!fx::draw_with_effects(s, *g, opaque, ctx, parts ? &*parts : nullptr)) {
        report_effects(l, ctx);
        blend_layer_into(opaque, *g, l, ctx, text_gamma(l));
      }
      if (hiding) {
        advanced::apply_hiding_mask(opaque, before, *hiding);
      }
      for (std::size_t i = 0; i < buffer.pixels.size(); ++i) {
        if (buffer.pixels[i][3] > 0.0f) {
          std::copy_n(opaque.pixels[i].begin(), 3, buffer.pixels[i].begin());
        }
      }
    }
  }
  if (copy) {
    if (weights) {
      content::restore_channels(buffer, *copy, *weights);
    }
    if (ranged) {
      blend_if::apply_blend_if(l, *copy, buffer, ctx);
    }
  }
}

std::optional<fx::SplitParts> split_parts(const doc::Layer& layer, const Rect& rect,
                                          const Ctx& ctx) {
  const auto* shape = std::get_if<doc::vector::ShapeLayer>(&layer.content.value);
  if (!shape || !shape->stroke) {
    return std::nullopt;
  }
  std::optional<shape_split::Parts> parts = shape_split::split(*shape, ctx.canvas(), ctx.depth());
  if (!parts) {
    return std::nullopt;
  }
  return fx::SplitParts{surface_to_buffer(parts->fill, rect),
                        surface_to_buffer(parts->stroke, rect),
                        extents::mask_vals(layer, rect, ctx)};
}

}  // namespace ostrel::compose::composite
