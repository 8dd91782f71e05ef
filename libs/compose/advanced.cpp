// Knockout, clipping groups and masks that hide effects.
#include "compose/advanced.hpp"

#include <algorithm>

#include "compose/composite.hpp"
#include "compose/content.hpp"
#include "compose/extents.hpp"
#include "compose/fx_entry.hpp"
#include "compose/layer_model.hpp"
#include "compose/multichannel.hpp"
#include "compose/psblend.hpp"

namespace ostrel::compose::advanced {

namespace {

using doc::advanced::Knockout;

bool any_visible(std::span<const doc::Layer> layers) {
  return std::any_of(layers.begin(), layers.end(), [](const doc::Layer& l) { return l.visible; });
}

bool hides_effects(const doc::Layer& layer) {
  return fx::has_effects(layer) &&
         ((layer.advanced.layer_mask_hides_effects && model::has_enabled_mask(layer)) ||
          (layer.advanced.vector_mask_hides_effects && model::has_enabled_vector_mask(layer)));
}

float clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// The deep target: the document's backdrop with its background layer, or transparency.
Buffer deep_target(const Rect& rect, const Ctx& ctx, bool isolated) {
  const doc::Document* doc = ctx.document();
  if (isolated || !doc) {
    return Buffer::transparent(rect);
  }
  Buffer backdrop = multichannel::backdrop(*doc, rect);
  if (!doc->layers.empty()) {
    const doc::Layer& bottom = doc->layers.front();
    if (bottom.visible && bottom.has_background_traits()) {
      composite::composite_layer(bottom, {}, backdrop, ctx, nullptr, true, false);
    }
  }
  return backdrop;
}

}  // namespace

Rgba premultiplied_mix(const Rgba& p, const Rgba& q, float k) {
  const float a = p[3] + k * (q[3] - p[3]);
  if (!(a > 0.0f)) {
    return {0.0f, 0.0f, 0.0f, 0.0f};
  }
  Rgba out;
  for (int c = 0; c < 3; ++c) {
    out[c] = clamp01((p[c] * p[3] + k * (q[c] * q[3] - p[c] * p[3])) / a);
  }
  out[3] = std::min(a, 1.0f);
  return out;
}

bool advanced_active(const doc::Layer& layer, std::span<const doc::Layer> clipped) {
  const auto& a = layer.advanced;
  if (a.is_default()) {
    return false;
  }
  if (a.knockout != Knockout::None) {
    return true;
  }
  const bool adjustment = model::kind(layer) == doc::ContentKind::Adjustment;
  if (!a.blend_clipped && !adjustment && any_visible(clipped)) {
    return true;
  }
  const bool fxs = fx::has_effects(layer);
  const bool special = psblend::fill_is_special(layer.blend) && !adjustment;
  if (!a.blend_interior) {
    if ((fxs || special) && !a.transparency_shapes) {
      return true;
    }
  } else {
    if (fxs || (special && !a.transparency_shapes)) {
      return true;
    }
  }
  if (!fxs) {
    return false;
  }
  if (a.layer_mask_hides_effects && model::has_enabled_mask(layer)) {
    return true;
  }
  return a.vector_mask_hides_effects && model::has_enabled_vector_mask(layer);
}

bool needs_floor(std::span<const doc::Layer> layers) {
  return std::any_of(layers.begin(), layers.end(), [](const doc::Layer& l) {
    return l.visible && !l.clipped && l.advanced.knockout == Knockout::Shallow;
  });
}

std::optional<Target> knockout_target(const doc::Layer& layer, const Buffer* floor,
                                      const Rect& rect, const Ctx& ctx, bool, bool isolated) {
  const Knockout k = layer.advanced.knockout;
  if (k == Knockout::None) {
    return std::nullopt;
  }
  if (k == Knockout::Shallow && floor) {
    return Target{floor, std::nullopt};
  }
  return Target{nullptr, deep_target(rect, ctx, isolated)};
}

std::vector<float> knockout_shape(const doc::Layer& layer, const Rect& rect, const Ctx& ctx) {
  if (layer.advanced.transparency_shapes) {
    if (auto g = content::render_content(layer, rect, ctx)) {
      std::vector<float> out(g->pixels.size());
      for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = g->pixels[i][3];
      }
      content::recycle_buffer(std::move(*g));
      return out;
    }
  }
  if (auto m = extents::mask_vals(layer, rect, ctx)) {
    return std::move(*m);
  }
  return std::vector<float>(pixel_count(rect), 1.0f);
}

void knockout(const doc::Layer& layer, Buffer& b, const Buffer& target, bool cap_to_group,
              const Ctx& ctx, const std::function<void(Buffer&)>& step) {
  const std::vector<float> s = knockout_shape(layer, b.rect, ctx);
  if (target.rect != b.rect || s.size() != b.pixels.size()) {
    step(b);
    return;
  }
  const Buffer orig = b;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] > 0.0f) {
      Rgba mixed = premultiplied_mix(b.pixels[i], target.pixels[i], std::min(s[i], 1.0f));
      if (cap_to_group) {
        mixed[3] = std::min(mixed[3], orig.pixels[i][3]);
      }
      b.pixels[i] = mixed;
    }
  }
  std::optional<Buffer> knocked;
  if (layer.opacity < 1.0f) {
    knocked = b;
  }
  step(b);
  if (!knocked) {
    return;
  }
  const float d = 1.0f - clamp01(layer.opacity);
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (!(s[i] > 0.0f)) {
      continue;
    }
    const Rgba& c = b.pixels[i];
    const Rgba& o = orig.pixels[i];
    const Rgba& k = knocked->pixels[i];
    const float a = clamp01(c[3] + d * (o[3] - k[3]));
    if (!(a > 0.0f)) {
      b.pixels[i] = {0.0f, 0.0f, 0.0f, 0.0f};
      continue;
    }
    Rgba out;
    for (int ch = 0; ch < 3; ++ch) {
      out[ch] = clamp01((c[ch] * c[3] + d * (o[ch] * o[3] - k[ch] * k[3])) / a);
    }
    out[3] = a;
    b.pixels[i] = out;
  }
}

bool clips_individually(const doc::Layer& base, std::span<const doc::Layer> clipped) {
  return !base.advanced.blend_clipped && model::kind(base) != doc::ContentKind::Adjustment &&
         any_visible(clipped);
}

void composite_clipped_individually(const doc::Layer& base, std::span<const doc::Layer> clipped,
                                    Buffer& b, const Ctx& ctx, const Buffer* target, bool top_level,
                                    bool isolated) {
  std::optional<Buffer> floor;
  if (std::any_of(clipped.begin(), clipped.end(), [](const doc::Layer& l) {
        return l.visible && l.advanced.knockout == Knockout::Shallow;
      })) {
    floor = b;
  }
  composite::composite_layer(base, {}, b, ctx, target, top_level, isolated);
  const float o = clamp01(base.opacity);
  std::vector<float> clip;
  if (auto g = content::render_content(base, b.rect, ctx)) {
    clip.resize(g->pixels.size());
    for (std::size_t i = 0; i < clip.size(); ++i) {
      clip[i] = g->pixels[i][3] * o;
    }
    content::recycle_buffer(std::move(*g));
  } else {
    clip =
        extents::mask_vals(base, b.rect, ctx).value_or(std::vector<float>(b.pixels.size(), 1.0f));
    for (float& v : clip) {
      v *= o;
    }
  }
  if (clip.size() != b.pixels.size()) {
    return;
  }
  for (const doc::Layer& layer : clipped) {
    if (!layer.visible) {
      continue;
    }
    const Buffer before = b;
    std::optional<Target> t;
    const Knockout k = layer.advanced.knockout;
    if (k == Knockout::Shallow && floor) {
      t = Target{&*floor, std::nullopt};
    } else if (k != Knockout::None) {
      t = Target{nullptr, deep_target(b.rect, ctx, isolated)};
    }
    composite::composite_layer(layer, {}, b, ctx, t ? t->get() : nullptr, top_level, isolated);
    for (std::size_t i = 0; i < clip.size(); ++i) {
      if (clip[i] < 1.0f) {
        b.pixels[i] = premultiplied_mix(before.pixels[i], b.pixels[i], std::max(clip[i], 0.0f));
      }
    }
  }
}

void composite_clipped(std::span<const doc::Layer> clipped, Buffer& b, const Ctx& ctx) {
  std::optional<Buffer> floor;
  if (std::any_of(clipped.begin(), clipped.end(), [](const doc::Layer& l) {
        return l.visible && l.advanced.knockout != Knockout::None;
      })) {
    floor = b;
  }
  for (const doc::Layer& layer : clipped) {
    if (!layer.visible) {
      continue;
    }
    if (floor && layer.advanced.knockout != Knockout::None) {
      knockout(layer, b, *floor, true, ctx,
               [&](Buffer& buf) { composite::composite_atop(layer, buf, ctx); });
    } else {
      composite::composite_atop(layer, b, ctx);
    }
  }
}

Source effects_source(const doc::Layer& layer) {
  if (!hides_effects(layer)) {
    return &layer;
  }
  return model::without_masks(layer, layer.advanced.layer_mask_hides_effects,
                              layer.advanced.vector_mask_hides_effects);
}

std::optional<std::vector<float>> hiding_mask(const doc::Layer& layer, const Rect& rect,
                                              const Ctx& ctx) {
  if (!hides_effects(layer)) {
    return std::nullopt;
  }
  doc::Layer placeholder = model::masks_only(layer, layer.advanced.layer_mask_hides_effects,
                                             layer.advanced.vector_mask_hides_effects);
  return extents::mask_vals(placeholder, rect, ctx);
}

void apply_hiding_mask(Buffer& b, const Buffer& before, std::span<const float> values) {
  const std::size_t n = std::min({b.pixels.size(), before.pixels.size(), values.size()});
  for (std::size_t i = 0; i < n; ++i) {
    if (values[i] < 1.0f) {
      b.pixels[i] = premultiplied_mix(before.pixels[i], b.pixels[i], std::max(values[i], 0.0f));
    }
  }
}

bool shapeless(const doc::Layer& layer) {
  if (layer.advanced.transparency_shapes) {
    return false;
  }
  return layer.advanced.knockout != Knockout::None || fx::has_effects(layer);
}

}  // namespace ostrel::compose::advanced
