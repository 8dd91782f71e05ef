// The CMYK buffer compositor: acceptance, the stack walk, layer inks and ink adjustments.
#include "compose/cmyk/ink_stack.hpp"

#include <algorithm>
#include <cmath>
#include <variant>
#include <vector>

#include "compose/advanced.hpp"
#include "compose/bands.hpp"
#include "compose/cmyk/split.hpp"
#include "compose/content.hpp"
#include "compose/extents.hpp"
#include "compose/fill/gradient_fill.hpp"
#include "compose/fx_entry.hpp"
#include "compose/layer_blend.hpp"
#include "compose/layer_model.hpp"
#include "compose/render.hpp"
#include "compose/render_state.hpp"
#include "compose/spans.hpp"

namespace ostrel::compose::cmyk {

namespace {

using doc::ContentKind;

// Pass Through and the six whole-colour modes do not act on inks.
bool non_ink(BlendMode mode) { return !separable(mode); }

// Darker Color, Lighter Color, Hue, Saturation, Color, Luminosity.
bool whole_colour(BlendMode mode) { return mode != BlendMode::PassThrough && non_ink(mode); }

bool finite_opacities(const doc::Layer& l) {
  return std::isfinite(l.opacity) && std::isfinite(l.fill_opacity);
}

bool plain_options(const doc::Layer& l) {
  return finite_opacities(l) && !fx::has_effects(l) &&
         l.advanced.knockout == doc::advanced::Knockout::None && l.excluded_channels == 0 &&
         l.blend_if.is_default();
}

bool any_visible(std::span<const doc::Layer> layers) {
  return std::any_of(layers.begin(), layers.end(), [](const doc::Layer& l) { return l.visible; });
}

float weight_of(const std::optional<std::vector<float>>& m, std::size_t i) {
  if (!m || i >= m->size()) {
    return 1.0f;
  }
  const float v = (*m)[i];
  return std::isfinite(v) && v > 0.0f ? v : 0.0f;
}

// The end of the entry starting at i: the run of clipped layers above an unclipped base.
std::size_t entry_end(std::span<const doc::Layer> layers, std::size_t i) {
  std::size_t j = i + 1;
  if (!layers[i].clipped) {
    while (j < layers.size() && layers[j].clipped) {
      ++j;
    }
  }
  return j;
}

void read_inks(const raster::Surface& surface, const Rect& rect, CmykBuffer& out) {
  std::vector<float> samples;
  surface.read_region_into(rect, samples);
  const std::size_t n = std::max<std::size_t>(surface.channels(), 1);
  const bool alpha = surface.format().alpha;
  for (std::size_t i = 0; i < out.pixels.size() && (i + 1) * n <= samples.size(); ++i) {
    const float* p = samples.data() + i * n;
    Ink ink{};
    for (std::size_t k = 0; k < 4; ++k) {
      ink[k] = k < n && std::isfinite(p[k]) ? p[k] : 0.0f;
    }
    ink[4] = !alpha ? 1.0f : (n > 4 && std::isfinite(p[4]) ? p[4] : 0.0f);
    out.pixels[i] = ink;
  }
}

}  // namespace

bool separable(BlendMode mode) {
  constexpr std::uint64_t MASK = 0x3F0FFEF7E;
  const auto index = static_cast<std::uint64_t>(mode);
  return index < 64 && ((MASK >> index) & 1u) != 0;
}

bool ink_adjustment(const doc::adjust::Adjustment& adj) {
  if (const auto* levels = std::get_if<doc::adjust::Levels>(&adj.value)) {
    return levels->space == doc::adjust::ToneSpace::Cmyk;
  }
  if (const auto* curves = std::get_if<doc::adjust::Curves>(&adj.value)) {
    return curves->space == doc::adjust::ToneSpace::Cmyk;
  }
  return std::holds_alternative<doc::adjust::Invert>(adj.value) ||
         std::holds_alternative<doc::adjust::Posterize>(adj.value);
}

bool cmyk_pixels(const doc::Layer& layer) {
  switch (model::kind(layer)) {
    case ContentKind::Group:
    case ContentKind::Adjustment:
      return false;
    case ContentKind::Pixel:
      return layer.surface()->format().mode == color::ColorMode::Cmyk;
    case ContentKind::Fill: {
      const auto& fill = std::get<doc::Fill>(layer.content.value);
      if (layer.fill_cache && layer.fill_cache->fill == fill) {
        return layer.fill_cache->surface.format().mode == color::ColorMode::Cmyk;
      }
      return !std::holds_alternative<doc::FillPattern>(fill.value);
    }
    default: {
      const raster::Surface* s = layer.surface();
      return !s || s->format().mode == color::ColorMode::Cmyk;
    }
  }
}

bool stack_supported(std::span<const doc::Layer> layers, std::uint32_t depth) {
  if (depth > MAX_NESTING) {
    return false;
  }
  for (std::size_t i = 0; i < layers.size();) {
    const std::size_t j = entry_end(layers, i);
    const doc::Layer& base = layers[i];
    const auto clipped = layers.subspan(i + 1, j - i - 1);
    i = j;
    if (!base.visible) {
      continue;
    }
    if (!plain_options(base) || advanced::clips_individually(base, clipped)) {
      return false;
    }
    switch (model::kind(base)) {
      case ContentKind::Adjustment:
        if (!ink_adjustment(*model::adjustment(base)) || non_ink(base.blend)) {
          return false;
        }
        break;
      case ContentKind::Group:
        if (base.artboard() || whole_colour(base.blend)) {
          return false;
        }
        if (base.blend == BlendMode::PassThrough && base.fill_opacity >= 1.0f &&
            any_visible(clipped)) {
          return false;
        }
        if (!stack_supported(*base.children(), depth + 1)) {
          return false;
        }
        break;
      default:
        if (!cmyk_pixels(base) || non_ink(base.blend)) {
          return false;
        }
        break;
    }
    for (const doc::Layer& c : clipped) {
      if (!c.visible) {
        continue;
      }
      const auto* adj = model::adjustment(c);
      const bool inks = cmyk_pixels(c) || (adj && ink_adjustment(*adj));
      if (!plain_options(c) || !inks || non_ink(c.blend)) {
        return false;
      }
    }
  }
  return true;
}

bool supports(const doc::Document& doc) {
  return doc.mode == color::ColorMode::Cmyk && stack_supported(doc.layers, 0);
}

bool renders_inks(const doc::Document& doc) { return supports(doc) || split::supports(doc); }

void apply_mask(const doc::Layer& layer, CmykBuffer& buffer, const Ctx& ctx) {
  const auto m = extents::mask_vals(layer, buffer.rect, ctx);
  if (!m) {
    return;
  }
  for (std::size_t i = 0; i < buffer.pixels.size() && i < m->size(); ++i) {
    buffer.pixels[i][4] *= weight_of(m, i);
  }
}

// A fill in inks: the stored fill raster while it was made from this fill, else a solid colour
// made as one pixel and spread, or a gradient made over the rectangle; a pattern stays transparent.
void fill_inks(const doc::Layer& layer, const doc::Fill& fill, const Ctx& ctx, CmykBuffer& out) {
  if (layer.fill_cache && layer.fill_cache->fill == fill) {
    read_inks(layer.fill_cache->surface, out.rect, out);
    return;
  }
  const bool solid = std::holds_alternative<color::Color>(fill.value);
  const Rect target = solid ? Rect{0, 0, 1, 1} : out.rect;
  const Rect frame = content::fill_frame(layer, ctx.canvas());
  auto surface = gradient_fill::render_cmyk_fill(fill, target, frame, ctx.depth());
  if (!surface) {
    ctx.report().add(layer.id.value,
                     "The fill of this layer could not be drawn for lack of memory.");
    return;
  }
  if (!*surface) {
    return;
  }
  if (!solid) {
    read_inks(**surface, out.rect, out);
    return;
  }
  CmykBuffer one = CmykBuffer::transparent(target);
  read_inks(**surface, target, one);
  std::fill(out.pixels.begin(), out.pixels.end(), one.pixels.front());
}

CmykBuffer layer_content(const doc::Layer& layer, const Rect& rect, const Ctx& ctx) {
  CmykBuffer out = CmykBuffer::transparent(rect);
  if (const auto* fill = std::get_if<doc::Fill>(&layer.content.value)) {
    fill_inks(layer, *fill, ctx, out);
  } else if (const raster::Surface* s = layer.surface()) {
    read_inks(*s, rect, out);
  }
  apply_mask(layer, out, ctx);
  return out;
}

bool adjust_inks(const doc::adjust::Adjustment& adj, std::span<Ink> pixels,
                 color::SampleType depth) {
  std::optional<fx::ToneTables> tables;
  std::uint32_t levels = 0;
  const bool invert = std::holds_alternative<doc::adjust::Invert>(adj.value);
  if (const auto* p = std::get_if<doc::adjust::Posterize>(&adj.value)) {
    levels = doc::adjust::posterize_levels(*p);
    if (!fx::posterize(levels, 0.5f)) {
      return false;
    }
  } else if (!invert) {
    tables = fx::tone_luts_depth(adj, depth);
    if (!tables) {
      return false;
    }
  }
  auto through = [](const std::vector<float>& t, float v) {
    if (t.empty()) {
      return v;
    }
    const float n1 = static_cast<float>(t.size() - 1);
    const float c = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
    const float x = c * n1;
    const std::size_t i = std::min(static_cast<std::size_t>(std::floor(x)), t.size() - 1);
    const float f = x - static_cast<float>(i);
    return (1.0f - f) * t[i] + f * t[std::min(i + 1, t.size() - 1)];
  };
  for (Ink& p : pixels) {
    if (!(p[4] > 0.0f)) {
      continue;
    }
    for (int k = 0; k < 4; ++k) {
      const float v = 1.0f - p[k];
      float out = v;
      if (invert) {
        out = 1.0f - v;
      } else if (levels != 0) {
        out = *fx::posterize(levels, v);
      } else {
        out = through((*tables)[static_cast<std::size_t>(k)], v);
      }
      if (out != v) {
        p[k] = 1.0f - out;
      }
    }
  }
  return true;
}

void mix_adjusted(const doc::Layer& layer, CmykBuffer& buffer, std::span<const Ink> adjusted,
                  const Ctx& ctx) {
  const float k = layer.opacity * layer.fill_opacity;
  const auto m = extents::mask_vals(layer, buffer.rect, ctx);
  const std::size_t n = std::min(buffer.pixels.size(), adjusted.size());
  for (std::size_t i = 0; i < n; ++i) {
    const float w = k * weight_of(m, i);
    if (!(w > 0.0f)) {
      continue;
    }
    Ink& p = buffer.pixels[i];
    if (layer.blend == BlendMode::Dissolve) {
      if (dissolves(buffer, i, w)) {
        std::copy_n(adjusted[i].begin(), 4, p.begin());
      }
      continue;
    }
    const Inks b = blend_ink(layer.blend, p, adjusted[i]);
    for (int c = 0; c < 4; ++c) {
      p[c] = w >= 1.0f ? b[c] : p[c] + w * (b[c] - p[c]);
    }
  }
}

void composite_clipped(std::span<const doc::Layer> clipped, CmykBuffer& base, const Ctx& ctx) {
  for (const doc::Layer& layer : clipped) {
    if (!layer.visible) {
      continue;
    }
    if (const auto* adj = model::adjustment(layer)) {
      InkPixels copy = base.pixels;
      if (!adjust_inks(*adj, copy, ctx.depth())) {
        ctx.report().add(layer.id.value, "The adjustment of this layer could not be applied.");
      }
      mix_adjusted(layer, base, copy, ctx);
      continue;
    }
    const CmykBuffer c = layer_content(layer, base.rect, ctx);
    const float k = layer.opacity * layer.fill_opacity;
    const float gamma = composite::text_gamma(layer);
    for (std::size_t i = 0; i < base.pixels.size(); ++i) {
      Ink& p = base.pixels[i];
      if (!(p[4] > 0.0f)) {
        continue;
      }
      if (layer.blend == BlendMode::Dissolve) {
        if (dissolves(base, i, k * c.pixels[i][4])) {
          std::copy_n(c.pixels[i].begin(), 4, p.begin());
        }
        continue;
      }
      const Ink r =
          composite_ink(layer.blend, {p[0], p[1], p[2], p[3], 1.0f}, c.pixels[i], k, gamma);
      std::copy_n(r.begin(), 4, p.begin());
    }
  }
}

void composite_stack(std::span<const doc::Layer> layers, CmykBuffer& buffer, const Ctx& ctx) {
  for (std::size_t i = 0; i < layers.size();) {
    const std::size_t j = entry_end(layers, i);
    const doc::Layer& base = layers[i];
    const auto clipped = layers.subspan(i + 1, j - i - 1);
    i = j;
    if (!base.visible) {
      continue;
    }
    const auto* adj = model::adjustment(base);
    if (!content::empty_in(base, buffer.rect)) {
      if (adj) {
        InkPixels copy = buffer.pixels;
        if (!adjust_inks(*adj, copy, ctx.depth())) {
          ctx.report().add(base.id.value, "The adjustment of this layer could not be applied.");
        }
        CmykBuffer adjusted{std::move(copy), buffer.rect};
        composite_clipped(clipped, adjusted, ctx);
        mix_adjusted(base, buffer, adjusted.pixels, ctx);
      } else if (base.is_group() && base.blend == BlendMode::PassThrough &&
                 base.fill_opacity >= 1.0f && !fx::has_effects(base)) {
        const float o = base.opacity * base.fill_opacity;
        std::optional<InkPixels> snapshot;
        if (o < 1.0f || base.mask || base.vector_mask) {
          snapshot = buffer.pixels;
        }
        composite_stack(*base.children(), buffer, ctx);
        if (snapshot) {
          const auto m = extents::mask_vals(base, buffer.rect, ctx);
          for (std::size_t k = 0; k < buffer.pixels.size(); ++k) {
            const float w = o * weight_of(m, k);
            Ink& p = buffer.pixels[k];
            const Ink& s = (*snapshot)[k];
            const float a = w * p[4] + (1.0f - w) * s[4];
            if (!(a > 0.0f)) {
              p = Ink{};
              continue;
            }
            for (int c = 0; c < 4; ++c) {
              p[c] = (p[c] * w * p[4] + s[c] * (1.0f - w) * s[4]) / a;
            }
            p[4] = a;
          }
        }
      } else if (base.is_group()) {
        CmykBuffer inner = CmykBuffer::transparent(buffer.rect);
        composite_stack(*base.children(), inner, ctx);
        apply_mask(base, inner, ctx);
        composite_clipped(clipped, inner, ctx);
        blend_into_fill(buffer, inner.pixels, base.blend, base.opacity, base.fill_opacity, 1.0f);
      } else {
        CmykBuffer content = layer_content(base, buffer.rect, ctx);
        composite_clipped(clipped, content, ctx);
        blend_into_fill(buffer, content.pixels, base.blend, base.opacity, base.fill_opacity,
                        composite::text_gamma(base));
      }
    }
    if (adj && !buffer.pixels.empty()) {
      if (auto q = composite::adjustment_quantum(ctx.depth())) {
        quantize_inks(buffer.pixels, *q);
      }
    }
  }
}

CmykBuffer render_tile(const doc::Document& doc, const Rect& rect, const Ctx& ctx,
                       const color::convert::CmykSpaceRef& space) {
  CmykBuffer buffer = CmykBuffer::transparent(rect);
  with_state(RenderState{space, false, false}, [&] { composite_stack(doc.layers, buffer, ctx); });
  return buffer;
}

bool render_cmyk_bands_with(const doc::Document& doc, const Rect& rect, std::int32_t band_rows,
                            const std::function<bool(CmykBuffer&&)>& consume) {
  if (!supports(doc)) {
    if (split::supports(doc)) {
      split::render_bands(doc, rect, band_rows, render::TILE, consume);
      return true;
    }
    return false;
  }
  const Ctx ctx = Ctx::for_doc(doc);
  const auto space = render::cmyk_space(doc);
  const std::uint32_t rows = render::band_rows_for(rect.width(), band_rows);
  for (std::int64_t y = rect.y0; y < rect.y1;) {
    const std::int64_t bottom = std::min<std::int64_t>(rect.y1, y + rows);
    const Rect band{rect.x0, static_cast<std::int32_t>(y), rect.x1,
                    static_cast<std::int32_t>(bottom)};
    CmykBuffer buffer = render_with(
        band, render::TILE, [&](const Rect& tile) { return render_tile(doc, tile, ctx, space); });
    if (!consume(std::move(buffer))) {
      break;
    }
    y = bottom;
  }
  return true;
}

}  // namespace ostrel::compose::cmyk
