// Layer content rendering.
#include "compose/content.hpp"

#include <algorithm>
#include <cmath>

#include "compose/bounds.hpp"
#include "compose/composite.hpp"
#include "compose/extents.hpp"
#include "compose/fill_content.hpp"
#include "compose/fx_entry.hpp"
#include "compose/fx_maps.hpp"
#include "compose/layer_model.hpp"
#include "compose/shape_split.hpp"
#include "compose/spans.hpp"
#include "compose/surface_rows.hpp"

namespace ostrel::compose::content {

namespace {

thread_local Pixels SCRATCH;

void apply_mask_values(Buffer& buffer, const std::vector<float>& values) {
  const std::size_t n = std::min(buffer.pixels.size(), values.size());
  for (std::size_t i = 0; i < n; ++i) {
    buffer.pixels[i][3] *= values[i];
  }
}

}  // namespace

Buffer scratch_buffer(const Rect& rect) {
  const std::size_t n = pixel_count(rect);
  if (n > SCRATCH_LIMIT) {
    return Buffer::transparent(rect);
  }
  Buffer b;
  b.rect = rect;
  b.pixels.swap(SCRATCH);
  b.pixels.resize(n, Rgba{});
  return b;
}

void recycle_buffer(Buffer buffer) {
  if (buffer.pixels.capacity() > SCRATCH_LIMIT) {
    return;
  }
  if (buffer.pixels.capacity() > SCRATCH.capacity()) {
    SCRATCH.swap(buffer.pixels);
  }
}

std::optional<Buffer> render_content(const doc::Layer& layer, const Rect& rect, const Ctx& ctx) {
  std::optional<Buffer> out;
  switch (model::kind(layer)) {
    case doc::ContentKind::Adjustment:
      return std::nullopt;
    case doc::ContentKind::Group: {
      out = Buffer::transparent(rect);
      composite::composite_stack(*layer.children(), *out, ctx);
      break;
    }
    case doc::ContentKind::Fill:
      out = fill_layer_content(layer, std::get<doc::Fill>(layer.content.value), rect, ctx);
      break;
    default: {
      const raster::Surface* surface = layer.surface();
      if (surface) {
        out = scratch_buffer(rect);
        SurfaceRows(*surface).read_rect(rect, out->pixels);
      } else {
        out = Buffer::transparent(rect);
      }
      break;
    }
  }
  if (auto values = extents::mask_vals(layer, rect, ctx)) {
    apply_mask_values(*out, *values);
  }
  // A frame's stroke lies over its content and is not masked by it.
  if (auto stroke = shape_split::frame_stroke(layer, ctx.canvas(), ctx.depth())) {
    composite::blend_into(*out, surface_to_buffer(*stroke, rect), composite::BlendMode::Normal,
                          1.0f);
  }
  return out;
}

Rect fill_frame(const doc::Layer& layer, const Rect& bounds) {
  // A gradient not aligned with the layer spans the whole canvas, whatever the masks show.
  if (const auto* fill = std::get_if<doc::Fill>(&layer.content.value)) {
    if (const auto* g = std::get_if<doc::FillGradient>(&fill->value); g && !g->align) {
      return bounds;
    }
  }
  Rect frame = bounds;
  if (layer.mask && layer.mask->enabled) {
    std::vector<float> d = layer.mask->surface.default_pixel();
    if (!d.empty() && d[0] <= 0.0f) {
      Rect c = bounds::content_bounds(layer.mask->surface).intersect(frame);
      if (!c.is_empty()) {
        frame = c;
      }
    }
  }
  const auto* vm = model::vector_mask(layer);
  if (vm && vm->enabled && !vm->path.inverted) {
    if (auto b = vm->path.control_bounds()) {
      auto sat = [](double v) {
        if (std::isnan(v)) {
          return 0;
        }
        return static_cast<std::int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
      };
      Rect p{sat(std::floor((*b)[0])), sat(std::floor((*b)[1])), sat(std::ceil((*b)[2])),
             sat(std::ceil((*b)[3]))};
      Rect c = p.intersect(frame);
      if (!c.is_empty()) {
        frame = c;
      }
    }
  }
  return frame;
}

bool empty_in(const doc::Layer& layer, const Rect& rect) {
  if (fx::has_effects(layer)) {
    Rect b = extents::shapeless_stroke_bounds(layer).value_or(
        extents::effect_source_bounds(layer, extents::UNBOUNDED));
    if (extents::transparent_outside(layer)) {
      return b.inflate(fx::margin(layer)).intersect(rect).is_empty();
    }
    return false;
  }
  const auto k = model::kind(layer);
  if (k == doc::ContentKind::Group || k == doc::ContentKind::Adjustment ||
      k == doc::ContentKind::Fill) {
    return false;
  }
  const raster::Surface* surface = layer.surface();
  if (!surface) {
    return true;
  }
  if (surface->has_tiles_in(rect)) {
    return false;
  }
  std::vector<float> d = surface->default_pixel();
  return surface->format().alpha && !d.empty() && d.back() <= 0.0f;
}

std::optional<Weights> channel_weights(const doc::Layer& layer, color::ColorMode mode) {
  const std::uint32_t bits = layer.excluded_channels;
  if (bits == 0) {
    return std::nullopt;
  }
  auto w = [&](int bit) { return (bits >> bit) & 1u ? 0.0f : 1.0f; };
  Weights weights;
  switch (mode) {
    case color::ColorMode::Grayscale:
    case color::ColorMode::Duotone:
      weights = {w(0), w(0), w(0)};
      break;
    case color::ColorMode::Rgb:
      weights = {w(0), w(1), w(2)};
      break;
    default:
      return std::nullopt;
  }
  if (weights == Weights{1.0f, 1.0f, 1.0f}) {
    return std::nullopt;
  }
  return weights;
}

void restore_channels(Buffer& buffer, const Buffer& backdrop, const Weights& w) {
  const std::size_t n = std::min(buffer.pixels.size(), backdrop.pixels.size());
  for (std::size_t i = 0; i < n; ++i) {
    Rgba& p = buffer.pixels[i];
    const Rgba& b = backdrop.pixels[i];
    for (int c = 0; c < 3; ++c) {
      p[c] = b[c] + (p[c] - b[c]) * w[c];
    }
  }
}

std::vector<float> layer_shape(const doc::Document& document, const doc::Layer& layer,
                               const Rect& rect) {
  Ctx ctx = Ctx::for_doc(document);
  return extents::effect_shape(layer, rect, ctx);
}

std::optional<Rect> stroke_frame(const doc::Document& document, const doc::Layer& layer,
                                 const doc::effects::StrokeFx& stroke) {
  if (!std::holds_alternative<doc::effects::Gradient>(stroke.paint) || !fx::has_effects(layer)) {
    return std::nullopt;
  }
  Ctx ctx = Ctx::for_doc(document);
  auto maps = fx::effect_maps(layer, document.bounds(), ctx);
  if (!maps || !*maps) {
    return std::nullopt;
  }
  return (*maps)->stroke_frame(stroke);
}

}  // namespace ostrel::compose::content
