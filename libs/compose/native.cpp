// The native CMYK ink stack.
#include "compose/native.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "color/cmyk.hpp"
#include "compose/adjust/channels.hpp"
#include "compose/adjust/tone.hpp"
#include "compose/bands.hpp"
#include "compose/bounds.hpp"
#include "compose/ctx.hpp"
#include "compose/fx_entry.hpp"
#include "compose/layer_model.hpp"
#include "compose/masks.hpp"
#include "compose/render.hpp"
#include "compose/spans.hpp"

namespace ostrel::compose::native {

namespace {

float clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

bool plain_blending(const doc::Layer& l) {
  return l.blend == color::blend::BlendMode::Normal && !l.clipped && !masks::has_feather(l) &&
         !model::has_enabled_vector_mask(l) && !fx::has_effects(l) && l.excluded_channels == 0 &&
         l.blend_if.is_default() && l.advanced.is_default();
}

const doc::LayerMask* enabled_mask(const doc::Layer& l) {
  return l.mask && l.mask->enabled ? &*l.mask : nullptr;
}

// The pixel item is empty in `rect`: a transparent default and no content there.
bool skipped(const raster::Surface& s, const Rect& rect) {
  if (!s.format().alpha) {
    return false;
  }
  std::vector<float> d = s.default_pixel();
  return !d.empty() && d.back() <= 0.0f && bounds::content_bounds(s).intersect(rect).is_empty();
}

// The ink form of an accepted adjustment, or none.
std::shared_ptr<const InkOp> ink_op(const doc::adjust::Adjustment& adj, color::SampleType depth) {
  namespace ad = doc::adjust;
  auto op = std::make_shared<InkOp>();
  op->adjustment = &adj;
  if (std::holds_alternative<ad::Invert>(adj.value) ||
      std::holds_alternative<ad::Posterize>(adj.value) ||
      std::holds_alternative<ad::Threshold>(adj.value)) {
    op->kind = InkOp::Kind::StoredValues;
    return op;
  }
  if (std::holds_alternative<ad::ColorBalance>(adj.value)) {
    op->kind = InkOp::Kind::Cmy;
    return op;
  }
  if (const auto* hs = std::get_if<ad::HueSaturation>(&adj.value)) {
    if (hs->colorize) {
      return nullptr;
    }
    op->kind = InkOp::Kind::Cmy;
    return op;
  }
  const auto* levels = std::get_if<ad::Levels>(&adj.value);
  const auto* curves = std::get_if<ad::Curves>(&adj.value);
  if ((levels && levels->space == ad::ToneSpace::Cmyk) ||
      (curves && curves->space == ad::ToneSpace::Cmyk)) {
    auto tables = adjust::tone::tone_luts_depth(adj, depth);
    op->kind = InkOp::Kind::Tables;
    op->tables.assign(tables.begin(), tables.end());
    if (std::any_of(op->tables.begin(), op->tables.end(),
                    [](const std::vector<float>& t) { return t.empty(); })) {
      return nullptr;
    }
    return op;
  }
  if (const auto* bc = std::get_if<ad::BrightnessContrast>(&adj.value)) {
    op->kind = InkOp::Kind::Tables;
    op->tables.push_back(
        adjust::channels::ink_brightness_contrast_lut(bc->legacy, bc->brightness, bc->contrast));
    return op;
  }
  return nullptr;
}

}  // namespace

void InkOp::apply(std::span<std::array<float, 4>> inks, color::SampleType depth) const {
  switch (kind) {
    case Kind::StoredValues:
      for (auto& p : inks) {
        adjust::channels::stored_channels(*adjustment, color::ColorMode::Cmyk, depth, p);
      }
      return;
    case Kind::Cmy:
      adjust::channels::apply_cmy(*adjustment, inks);
      return;
    case Kind::Tables:
      for (auto& p : inks) {
        for (std::size_t k = 0; k < 4; ++k) {
          p[k] = adjust::channels::ink_through(tables[tables.size() == 1 ? 0 : k], p[k]);
        }
      }
      return;
  }
}

void mix_pixel(float* p, std::size_t channels, const float* src, std::size_t copy, float w) {
  const float alpha = p[channels];
  const float a = (1.0f - w) * alpha;
  const float b = w + a;
  for (std::size_t k = 0; k < copy; ++k) {
    p[k] = w >= 1.0f ? src[k] : (w * src[k] + a * p[k]) / b;
  }
  p[channels] = b;
}

template <std::size_t N>
void mix_item(const Item& item, const Rect& rect, std::span<std::array<float, N>> running,
              std::vector<float>& samples, std::vector<float>& mask_values) {
  constexpr std::size_t channels = N - 1;
  if (!item.surface || !(item.opacity > 0.0f) || skipped(*item.surface, rect)) {
    return;
  }
  const std::size_t g = item.surface->channels();
  const bool alpha = item.surface->format().alpha && g > channels;
  item.surface->read_region_into(rect, samples);
  if (item.mask) {
    item.mask->values_into(rect, mask_values);
  } else {
    mask_values.assign(running.size(), 1.0f);
  }
  for (std::size_t i = 0; i < running.size(); ++i) {
    const float* src = samples.data() + i * g;
    const float w = item.opacity * (alpha ? src[channels] : 1.0f) * clamp01(mask_values[i]);
    if (!(w > 0.0f)) {
      continue;
    }
    mix_pixel(running[i].data(), channels, src, std::min(g, channels), w);
  }
}

template void mix_item<4>(const Item&, const Rect&, std::span<std::array<float, 4>>,
                          std::vector<float>&, std::vector<float>&);
template void mix_item<5>(const Item&, const Rect&, std::span<std::array<float, 5>>,
                          std::vector<float>&, std::vector<float>&);

bool collect(std::span<const doc::Layer> layers, color::ColorMode pixels, color::SampleType depth,
             bool allowed, std::vector<Item>& items, std::uint32_t level) {
  if (level > MAX_NESTING) {
    return false;
  }
  for (const doc::Layer& l : layers) {
    if (!l.visible) {
      continue;
    }
    const float e = clamp01(l.opacity * l.fill_opacity);
    if (model::kind(l) == doc::ContentKind::Pixel && plain_blending(l) && !l.video &&
        l.surface()->format().mode == pixels) {
      items.push_back({l.surface(), nullptr, nullptr, {}, enabled_mask(l), e});
      continue;
    }
    if (l.is_group()) {
      if (e < 1.0f || l.artboard() || model::has_enabled_mask(l) || l.clipped ||
          model::has_enabled_vector_mask(l) || fx::has_effects(l) || l.excluded_channels != 0 ||
          !l.blend_if.is_default() || !l.advanced.is_default()) {
        return false;
      }
      if (l.blend == color::blend::BlendMode::Normal) {
        if (!collect(*l.children(), pixels, depth, false, items, level + 1)) {
          return false;
        }
      } else if (l.blend == color::blend::BlendMode::PassThrough) {
        if (!collect(*l.children(), pixels, depth, allowed, items, level + 1)) {
          return false;
        }
      } else {
        return false;
      }
      continue;
    }
    const auto* adj = model::adjustment(l);
    if (!allowed || !adj || !plain_blending(l) || l.video) {
      return false;
    }
    if (pixels == color::ColorMode::Cmyk) {
      auto op = ink_op(*adj, depth);
      if (!op) {
        return false;
      }
      items.push_back({nullptr, adj, std::move(op), {}, enabled_mask(l), e});
    } else {
      auto op = adjust::channels::lab_stored_op(*adj, depth);
      if (!op) {
        return false;
      }
      items.push_back({nullptr, adj, nullptr, std::move(*op), enabled_mask(l), e});
    }
  }
  return true;
}

void InkStack::composite(const Rect& rect, std::vector<Ink>& inks, std::vector<float>& samples,
                         std::vector<float>& mask_values) const {
  const std::size_t n = pixel_count(rect);
  inks.assign(n, Ink{});
  const auto quantum = composite::adjustment_quantum(depth);
  std::vector<std::array<float, 4>> adjusted;
  for (const Item& item : items) {
    if (item.ink_op) {
      if (item.opacity > 0.0f) {
        if (item.mask) {
          item.mask->values_into(rect, mask_values);
        } else {
          mask_values.assign(n, 1.0f);
        }
        adjusted.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
          std::copy_n(inks[i].begin(), 4, adjusted[i].begin());
        }
        item.ink_op->apply(adjusted, depth);
        for (std::size_t i = 0; i < n; ++i) {
          if (!(inks[i][4] > 0.0f)) {
            continue;
          }
          const float t = item.opacity * clamp01(mask_values[i]);
          if (t > 0.0f) {
            for (int k = 0; k < 4; ++k) {
              inks[i][k] = inks[i][k] + t * (adjusted[i][k] - inks[i][k]);
            }
          }
        }
      }
      if (quantum) {
        cmyk::quantize_inks(inks, *quantum);
      }
      continue;
    }
    mix_item(item, rect, std::span<Ink>(inks), samples, mask_values);
  }
}

std::optional<Buffer> render_cmyk(const doc::Document& doc, const Rect& rect, std::int32_t rows) {
  if (doc.mode != color::ColorMode::Cmyk) {
    return std::nullopt;
  }
  InkStack stack{{}, doc.depth};
  if (!collect(doc.layers, color::ColorMode::Cmyk, doc.depth, true, stack.items, 0) ||
      std::none_of(stack.items.begin(), stack.items.end(),
                   [](const Item& i) { return i.adjustment != nullptr; })) {
    return std::nullopt;
  }
  Buffer out = Buffer::transparent(rect);
  if (rect.is_empty()) {
    return out;
  }
  const auto space = render::cmyk_space(doc);
  const std::size_t w = rect.width();
  for_each_row_band(rect, rows, [&](const Rect& chunk) {
    std::vector<Ink> inks;
    std::vector<float> samples;
    std::vector<float> mask_values;
    stack.composite(chunk, inks, samples, mask_values);
    color::convert::with_cmyk_space(space, [&] {
      Rgba* dst = out.pixels.data() + static_cast<std::size_t>(chunk.y0 - rect.y0) * w;
      for (std::size_t i = 0; i < inks.size(); ++i) {
        const Ink& p = inks[i];
        if (p[4] > 0.0f) {
          const auto rgb = color::convert::cmyk_to_rgb({p[0], p[1], p[2], p[3]});
          dst[i] = {rgb[0], rgb[1], rgb[2], p[4]};
        }
      }
    });
  });
  return out;
}

std::optional<raster::Surface> flatten_cmyk(const doc::Document& doc, const Rect& rect,
                                            const color::PixelFormat& format, bool white) {
  if (format.mode != color::ColorMode::Cmyk || doc.mode != color::ColorMode::Cmyk) {
    return std::nullopt;
  }
  InkStack stack{{}, doc.depth};
  if (!collect(doc.layers, color::ColorMode::Cmyk, doc.depth, true, stack.items, 0)) {
    return std::nullopt;
  }
  raster::Surface surface(format);
  if (rect.is_empty()) {
    return surface;
  }
  const std::size_t ch = format.channels();
  const std::uint32_t rows = render::band_rows_for(rect.width(), 0);
  std::vector<Ink> inks;
  std::vector<float> scratch;
  std::vector<float> mask_values;
  std::vector<float> out;
  for (std::int64_t y = rect.y0; y < rect.y1;) {
    const std::int64_t bottom = std::min<std::int64_t>(rect.y1, y + rows);
    const Rect band{rect.x0, static_cast<std::int32_t>(y), rect.x1,
                    static_cast<std::int32_t>(bottom)};
    stack.composite(band, inks, scratch, mask_values);
    out.clear();
    out.reserve(inks.size() * ch);
    for (const Ink& p : inks) {
      const float a = p[4];
      for (int k = 0; k < 4; ++k) {
        out.push_back(white ? p[k] * std::min(a, 1.0f) : p[k]);
      }
      if (format.alpha) {
        out.push_back(white ? 1.0f : a);
      }
    }
    (void)surface.write_region(band, out);
    y = bottom;
  }
  surface.prune();
  return surface;
}

}  // namespace ostrel::compose::native
