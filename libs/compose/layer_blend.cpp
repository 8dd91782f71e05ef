// Layer blending into the backdrop.
#include "compose/layer_blend.hpp"

#include <algorithm>
#include <vector>

#include "compose/extents.hpp"
#include "compose/fx_entry.hpp"
#include "compose/layer_model.hpp"
#include "compose/psblend.hpp"
#include "compose/spans.hpp"
#include "compose/surface_rows.hpp"

namespace ostrel::compose::composite {

namespace {

float clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

}  // namespace

float text_gamma(const doc::Layer& layer) {
  return model::kind(layer) == doc::ContentKind::Type ? psblend::text_gamma() : 1.0f;
}

void blend_layer_into(Buffer& b, const Buffer& g, const doc::Layer& layer, const Ctx& ctx,
                      float gamma) {
  const BlendMode mode = layer.blend;
  if (layer.advanced.transparency_shapes || !psblend::fill_is_special(mode)) {
    blend_into_fill(b, g, mode, layer.opacity, layer.fill_opacity, gamma);
    return;
  }
  const auto m = extents::mask_vals(layer, b.rect, ctx);
  const std::size_t n = std::min(b.pixels.size(), g.pixels.size());
  const float fill = clamp01(layer.fill_opacity);
  for (std::size_t i = 0; i < n; ++i) {
    const float mv = m && i < m->size() ? (*m)[i] : 1.0f;
    const Rgba& s = g.pixels[i];
    if (!(mv > 0.0f) || !(s[3] > 0.0f)) {
      continue;
    }
    const float f = fill * std::min(s[3] / mv, 1.0f);
    b.pixels[i] =
        psblend::composite_fill(mode, b.pixels[i], {s[0], s[1], s[2], mv}, layer.opacity, f, gamma);
  }
}

void composite_pixel_layer(const doc::Layer& layer, const raster::Surface& surface, Buffer& b,
                           const Ctx& ctx) {
  const std::size_t w = b.width();
  if (w == 0) {
    return;
  }
  const auto m = extents::mask_vals(layer, b.rect, ctx);
  const float gamma = text_gamma(layer);
  SurfaceRows rows(surface);
  thread_local Pixels row;
  row.resize(w);
  for (std::int64_t y = b.rect.y0; y < b.rect.y1; ++y) {
    const auto yi = static_cast<std::int32_t>(y);
    rows.read_row(b.rect.x0, yi, row);
    if (m) {
      const std::size_t base = static_cast<std::size_t>(y - b.rect.y0) * w;
      for (std::size_t x = 0; x < w && base + x < m->size(); ++x) {
        row[x][3] *= (*m)[base + x];
      }
    }
    blend_span_fill(b.row(yi), row, b.rect.x0, yi, layer.blend, layer.opacity, layer.fill_opacity,
                    gamma);
  }
}

bool occludes_below(const doc::Layer& layer, color::ColorMode mode) {
  // Only an opaque fill layer can hide everything below it.
  if (model::kind(layer) != doc::ContentKind::Fill) {
    return false;
  }
  if (!layer.visible || layer.clipped || layer.blend != BlendMode::Normal || layer.opacity < 1.0f ||
      layer.fill_opacity < 1.0f) {
    return false;
  }
  if (model::has_enabled_mask(layer) || model::has_enabled_vector_mask(layer)) {
    return false;
  }
  if (fx::has_effects(layer) || layer.excluded_channels != 0) {
    return false;
  }
  const bool ranged = mode == color::ColorMode::Grayscale || mode == color::ColorMode::Rgb ||
                      mode == color::ColorMode::Duotone;
  return !ranged || layer.blend_if.is_default();
}

TextureCtx texture_ctx(const doc::Layer& layer, const Rect& rect, const Ctx& ctx) {
  TextureCtx t{ctx.patterns().source(), rect, {}};
  if (layer.effects.reference) {
    t.origin = {layer.effects.reference->first, layer.effects.reference->second};
  } else {
    const Rect frame = extents::effects_frame(layer, ctx.canvas());
    t.origin = {static_cast<double>(frame.x0), static_cast<double>(frame.y0)};
  }
  return t;
}

}  // namespace ostrel::compose::composite
