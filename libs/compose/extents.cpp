// Extents of layers and stacks.
#include "compose/extents.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/parallel.hpp"
#include "compose/advanced.hpp"
#include "compose/bounds.hpp"
#include "compose/content.hpp"
#include "compose/extents/effect_source.hpp"
#include "compose/fx_entry.hpp"
#include "compose/layer_model.hpp"
#include "compose/masks.hpp"
#include "compose/shape_split.hpp"
#include "compose/surface_rows.hpp"
#include "vector/coverage.hpp"
#include "vector/feather.hpp"
#include "vector/shape.hpp"

namespace ostrel::compose::extents {

namespace {

using doc::ContentKind;

bool is_pass_through_group(const doc::Layer& layer) {
  return layer.is_group() && layer.blend == color::blend::BlendMode::PassThrough;
}

bool reaches_below(std::span<const doc::Layer> list, std::size_t i);

bool group_reaches_below(const doc::Layer& layer) {
  const auto* children = layer.children();
  if (!children) {
    return false;
  }
  for (std::size_t k = 0; k < children->size(); ++k) {
    if (reaches_below(*children, k)) {
      return true;
    }
  }
  return false;
}

bool reaches_below(std::span<const doc::Layer> list, std::size_t i) {
  if (i >= list.size()) {
    return false;
  }
  const doc::Layer& layer = list[i];
  if (model::kind(layer) == ContentKind::Adjustment) {
    if (!layer.clipped) {
      return true;
    }
    bool has_base = false;
    for (std::size_t k = 0; k < i; ++k) {
      has_base = has_base || !list[k].clipped;
    }
    return !has_base;
  }
  if (is_pass_through_group(layer)) {
    return group_reaches_below(layer);
  }
  return false;
}

// The change region of a layer inside a document.
Rect change_region(const doc::Layer& layer, const Rect& bounds) {
  if (model::kind(layer) == ContentKind::Adjustment ||
      (is_pass_through_group(layer) && group_reaches_below(layer))) {
    return bounds;
  }
  return composite_bounds(layer, bounds).value_or(bounds);
}

Rect frame_of(const doc::Layer& layer, const Rect& canvas) {
  if (auto p = paint_bounds(layer)) {
    return *p;
  }
  return layer_bounds(layer, canvas);
}

}  // namespace

Rect layer_bounds(const doc::Layer& layer, const Rect& canvas) {
  if (advanced::shapeless(layer)) {
    return canvas;
  }
  switch (model::kind(layer)) {
    case ContentKind::Group: {
      if (const auto* board = layer.artboard()) {
        return board->rect;
      }
      Rect r = frame_stroke_bounds(layer, canvas);
      for (const doc::Layer& child : *layer.children()) {
        if (child.visible) {
          r = r.union_with(layer_bounds(child, canvas));
        }
      }
      return r;
    }
    case ContentKind::Fill:
      return canvas;
    default: {
      const raster::Surface* s = layer.surface();
      Rect r = s ? bounds::content_bounds(*s) : Rect{};
      const auto* shape = std::get_if<doc::vector::ShapeLayer>(&layer.content.value);
      if (!shape) {
        return r;
      }
      if (auto b = shape_bounds(*shape)) {
        r = r.union_with(b->intersect(canvas));
      }
      if (effect_outline(layer) && fx::has_effects(layer)) {
        if (auto p = paint_bounds(layer)) {
          r = r.union_with(*p);
        }
      }
      return r;
    }
  }
}

std::optional<Rect> composite_bounds(const doc::Layer& layer, const Rect& canvas) {
  if (!transparent_outside(layer)) {
    return std::nullopt;
  }
  Rect r;
  const auto k = model::kind(layer);
  if (k == ContentKind::Group && !layer.artboard()) {
    r = frame_stroke_bounds(layer, canvas);
    for (const doc::Layer& child : *layer.children()) {
      if (!child.visible) {
        continue;
      }
      auto c = composite_bounds(child, canvas);
      if (!c) {
        return std::nullopt;
      }
      r = r.union_with(*c);
    }
  } else if (k == ContentKind::Adjustment) {
    return Rect{};
  } else {
    r = layer_bounds(layer, canvas);
  }
  if (r.is_empty()) {
    return Rect{};
  }
  std::int32_t m = fx::has_effects(layer) ? fx::margin(layer) : 0;
  return r.inflate(m).intersect(canvas);
}

std::optional<Rect> change_bounds(const doc::Layer& layer, const Rect& canvas) {
  if (model::kind(layer) == ContentKind::Adjustment ||
      (is_pass_through_group(layer) && group_reaches_below(layer))) {
    return std::nullopt;
  }
  return composite_bounds(layer, canvas);
}

std::optional<Rect> change_bounds_in(std::span<const doc::Layer> siblings, std::size_t index,
                                     std::optional<Parent> parent, const Rect& canvas) {
  if (index >= siblings.size()) {
    return std::nullopt;
  }
  const doc::Layer& layer = siblings[index];
  if (!(model::kind(layer) == ContentKind::Adjustment && layer.clipped)) {
    return change_bounds(layer, canvas);
  }
  const doc::Layer* base = nullptr;
  for (std::size_t k = index; k-- > 0;) {
    if (!siblings[k].clipped) {
      base = &siblings[k];
      break;
    }
  }
  if (!base || model::kind(*base) == ContentKind::Adjustment) {
    return std::nullopt;
  }
  if (parent && parent->index < parent->siblings.size()) {
    const doc::Layer& p = parent->siblings[parent->index];
    const bool followed_by_clipped =
        parent->index + 1 < parent->siblings.size() && parent->siblings[parent->index + 1].clipped;
    if (is_pass_through_group(p) && !p.clipped && followed_by_clipped) {
      return change_bounds(p, canvas);
    }
  }
  return change_bounds(*base, canvas);
}

Rect relayout_damage(const doc::Document& before, const doc::Document& after) {
  Rect damage;
  const Rect old_bounds = before.bounds();
  const Rect new_bounds = after.bounds();
  for (const doc::WalkEntry& entry : after.walk()) {
    const doc::Layer& layer = *entry.layer;
    if (!layer.visible || !fx::spans_frame(layer)) {
      continue;
    }
    const doc::Layer* old = before.layer(layer.id);
    if (!old) {
      continue;
    }
    if (frame_of(*old, old_bounds) != frame_of(layer, new_bounds)) {
      damage = damage.union_with(change_region(*old, old_bounds));
      damage = damage.union_with(change_region(layer, new_bounds));
    }
  }
  return damage;
}

bool transparent_outside(const doc::Layer& layer) {
  switch (model::kind(layer)) {
    case ContentKind::Adjustment:
    case ContentKind::Fill:
      return true;
    case ContentKind::Group:
      for (const doc::Layer& child : *layer.children()) {
        if (child.visible && !transparent_outside(child)) {
          return false;
        }
      }
      return true;
    default: {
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
  }
}

namespace {

// The compositor's answers to the effect-source combination.
class SourceQueries final : public EffectSourceQueries {
 public:
  Rect layer_bounds(const doc::Layer& layer, const Rect& region) const override {
    return extents::layer_bounds(layer, region);
  }
  Rect frame_stroke_bounds(const doc::Layer& layer, const Rect& region) const override {
    return extents::frame_stroke_bounds(layer, region);
  }
  bool shapeless(const doc::Layer& layer) const override { return advanced::shapeless(layer); }
  bool has_effects(const doc::Layer& layer) const override { return fx::has_effects(layer); }
  std::int32_t margin(const doc::Layer& layer) const override { return fx::margin(layer); }
};

}  // namespace

Rect effect_source_bounds(const doc::Layer& layer, const Rect& canvas) {
  if (!layer.is_group() || layer.artboard() || advanced::shapeless(layer)) {
    return layer_bounds(layer, canvas);
  }
  return children_effect_source_bounds(*layer.children(), frame_stroke_bounds(layer, canvas),
                                       canvas, SourceQueries{});
}

Rect effects_frame(const doc::Layer& layer, const Rect& canvas) { return frame_of(layer, canvas); }

std::optional<Rect> paint_bounds(const doc::Layer& layer) {
  const auto* shape = std::get_if<doc::vector::ShapeLayer>(&layer.content.value);
  if (!shape) {
    return std::nullopt;
  }
  const std::optional<doc::vector::Bounds> b = shape->path.control_bounds();
  if (!b) {
    return std::nullopt;
  }
  // Every edge rounded down, the right and bottom ones too.
  auto down = [](double v) {
    return std::isnan(v)
               ? 0
               : static_cast<std::int32_t>(std::clamp(std::floor(v), -2147483648.0, 2147483647.0));
  };
  const Rect r{down((*b)[0]), down((*b)[1]), down((*b)[2]), down((*b)[3])};
  if (r.is_empty()) {
    return std::nullopt;
  }
  return r;
}

const doc::vector::ShapeLayer* effect_outline(const doc::Layer& layer) {
  const auto* shape = std::get_if<doc::vector::ShapeLayer>(&layer.content.value);
  if (!shape || !shape->fill) {
    return nullptr;
  }
  const auto& stroke = shape->stroke;
  if (stroke && !(stroke->width <= 0.0f) && stroke->align != doc::vector::StrokeAlign::Inside) {
    return nullptr;
  }
  if (shape->path.is_empty() || shape->path.inverted || shape->has_soft_mask()) {
    return nullptr;
  }
  return shape;
}

std::optional<Rect> hard_shape_bounds(const doc::vector::ShapeLayer& shape) {
  const auto& stroke = shape.stroke;
  const bool stroked = stroke && !(stroke->opacity <= 0.0f);
  if (!shape.fill && !(stroked && !(stroke->width <= 0.0f))) {
    return std::nullopt;
  }
  const std::optional<doc::vector::Bounds> b = shape.path.control_bounds();
  if (!b) {
    return std::nullopt;
  }
  auto to_int = [](double v) {
    return std::isnan(v) ? 0
                         : static_cast<std::int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
  };
  Rect r{to_int(std::floor((*b)[0])), to_int(std::floor((*b)[1])), to_int(std::ceil((*b)[2])),
         to_int(std::ceil((*b)[3]))};
  // The alignment does not change the growth. A stroke of no width paints nothing and never
  // shrinks the box of the fill.
  if (stroked && stroke->width > 0.0f) {
    r = r.inflate(to_int(std::ceil(static_cast<double>(stroke->width))));
  }
  if (r.is_empty()) {
    return std::nullopt;
  }
  return r;
}

std::optional<Rect> shape_bounds(const doc::vector::ShapeLayer& shape) {
  std::optional<Rect> hard = hard_shape_bounds(shape);
  if (!hard || !shape.fill || !shape.has_soft_mask()) {
    return hard;
  }
  // Below full density the fill shows everywhere at 1 - density.
  if (std::isfinite(shape.density) && shape.density < 1.0f) {
    return UNBOUNDED;
  }
  return hard->union_with(
      vector::feather::path_area(shape.path, vector::feather::feather_sigma(shape.feather)));
}

std::optional<Rect> soft_shape_frame(const doc::vector::ShapeLayer& shape,
                                     const color::PixelFormat& format, const Rect& canvas) {
  doc::vector::ShapeLayer hard;
  hard.path = shape.path;
  hard.path.inverted = false;
  hard.fill = shape.fill;
  hard.stroke = shape.stroke;
  const vector::CompiledShape compiled(hard, canvas, vector::FILL_TOLERANCE);
  const std::optional<Rect> b = compiled.bounds();
  if (!b) {
    return std::nullopt;
  }
  return trim_to_painted(b->intersect(canvas),
                         [&](const Rect& strip) { return compiled.render(format, strip); });
}

std::optional<Rect> trim_to_painted(Rect r,
                                    const std::function<raster::Surface(const Rect&)>& render) {
  // One side: strips of doubling depth until one holds a painted pixel; `cut` gives the strip of
  // a depth, `keep` moves the side to the painted pixels found, `skip` past the empty strip.
  auto side = [&](auto cut, auto keep, auto skip) {
    std::int64_t step = 1;
    while (!r.is_empty()) {
      const Rect strip = cut(static_cast<std::int32_t>(step));
      const Rect c = render(strip).content_bounds().intersect(strip);
      if (!c.is_empty()) {
        keep(c);
        return;
      }
      skip(strip);
      step = std::min<std::int64_t>(step * 2, std::numeric_limits<std::int32_t>::max());
    }
  };
  auto near = [](std::int32_t from, std::int32_t step, std::int32_t limit) {
    return static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{from} + step, limit));
  };
  auto far = [](std::int32_t from, std::int32_t step, std::int32_t limit) {
    return static_cast<std::int32_t>(std::max<std::int64_t>(std::int64_t{from} - step, limit));
  };
  side(
      [&](std::int32_t k) {
        return Rect{r.x0, r.y0, r.x1, near(r.y0, k, r.y1)};
      },
      [&](const Rect& c) { r.y0 = c.y0; }, [&](const Rect& s) { r.y0 = s.y1; });
  side(
      [&](std::int32_t k) {
        return Rect{r.x0, far(r.y1, k, r.y0), r.x1, r.y1};
      },
      [&](const Rect& c) { r.y1 = c.y1; }, [&](const Rect& s) { r.y1 = s.y0; });
  side(
      [&](std::int32_t k) {
        return Rect{r.x0, r.y0, near(r.x0, k, r.x1), r.y1};
      },
      [&](const Rect& c) { r.x0 = c.x0; }, [&](const Rect& s) { r.x0 = s.x1; });
  side(
      [&](std::int32_t k) {
        return Rect{far(r.x1, k, r.x0), r.y0, r.x1, r.y1};
      },
      [&](const Rect& c) { r.x1 = c.x1; }, [&](const Rect& s) { r.x1 = s.x0; });
  if (r.is_empty()) {
    return std::nullopt;
  }
  return r;
}

Rect frame_stroke_bounds(const doc::Layer& layer, const Rect& canvas) {
  const std::optional<doc::vector::ShapeLayer> shape = shape_split::frame_shape(layer);
  if (!shape) {
    return {};
  }
  const std::optional<Rect> b =
      vector::CompiledShape(*shape, canvas, vector::FILL_TOLERANCE).bounds();
  return b ? b->intersect(canvas) : Rect{};
}

std::optional<Rect> shapeless_stroke_bounds(const doc::Layer& layer) {
  const auto& a = layer.advanced;
  if (a.transparency_shapes || a.knockout != doc::advanced::Knockout::None || a.blend_interior ||
      layer.clipped || !layer.blend_if.is_default() || model::has_enabled_mask(layer) ||
      model::has_enabled_vector_mask(layer) || !transparent_outside(layer) ||
      !fx::maps_are_local(layer)) {
    return std::nullopt;
  }
  const doc::Effects* effects = model::effects(layer);
  if (!effects || !effects->enabled) {
    return std::nullopt;
  }
  bool any = false;
  for (const auto& e : effects->items) {
    if (!doc::effects::enabled(e)) {
      continue;
    }
    if (doc::effects::kind(e) != doc::effects::EffectKind::Stroke) {
      return std::nullopt;
    }
    any = true;
  }
  if (!any) {
    return std::nullopt;
  }
  switch (model::kind(layer)) {
    case ContentKind::Pixel:
    case ContentKind::Type:
    case ContentKind::Shape:
    case ContentKind::SmartObject: {
      const raster::Surface* s = layer.surface();
      Rect r = s ? bounds::content_bounds(*s) : Rect{};
      if (auto p = paint_bounds(layer); p && effect_outline(layer)) {
        r = r.union_with(*p);
      }
      return r;
    }
    default:
      return std::nullopt;
  }
}

std::optional<std::vector<float>> mask_vals(const doc::Layer& layer, const Rect& rect,
                                            const Ctx& ctx) {
  if (masks::has_feather(layer)) {
    if (auto combined = masks::combined_mask(layer, ctx.canvas())) {
      if (combined->dropped) {
        ctx.report().add(layer.id.value,
                         "The feathered mask of this layer was too large to render in memory "
                         "and shows only its value away from the mask.");
      }
      return combined->surface.read_region(rect);
    }
  }
  std::optional<std::vector<float>> values;
  if (const auto* vm = model::vector_mask(layer)) {
    values = ctx.vector_masks().values(*vm, rect);
  }
  if (layer.mask) {
    std::vector<float> m;
    layer.mask->values_into(rect, m);
    if (values) {
      const std::size_t n = std::min(values->size(), m.size());
      for (std::size_t i = 0; i < n; ++i) {
        (*values)[i] *= m[i];
      }
    } else {
      values = std::move(m);
    }
  }
  return values;
}

namespace {

// The exact vector coverage of a shape merged with its rasterised pixels: inside the fully covered
// path 1; elsewhere the coverage where the raster leaves room for it (the raster's largest alpha
// among the 3 x 3 neighbours), plus the raster; times the layer's masks.
std::vector<float> outline_shape(const doc::Layer& layer, const doc::vector::ShapeLayer& shape,
                                 const Rect& rect, const Ctx& ctx) {
  const std::size_t w = rect.width();
  const std::size_t h = rect.height();
  std::vector<float> raster(w * h, 0.0f);
  if (const raster::Surface* s = layer.surface()) {
    const Buffer b = surface_to_buffer(*s, rect);
    base::parallel_rows(0, static_cast<std::int64_t>(h), [&](std::int64_t y0, std::int64_t y1) {
      for (auto i = static_cast<std::size_t>(y0) * w; i < static_cast<std::size_t>(y1) * w; ++i) {
        raster[i] = b.pixels[i][3];
      }
    });
  }
  std::vector<float> out = vector::path_coverage(shape.path, rect);
  const std::optional<std::vector<float>> mask = mask_vals(layer, rect, ctx);
  base::parallel_rows(0, static_cast<std::int64_t>(h), [&](std::int64_t y0, std::int64_t y1) {
    for (auto y = static_cast<std::size_t>(y0); y < static_cast<std::size_t>(y1); ++y) {
      const std::size_t ya = y > 0 ? y - 1 : y;
      const std::size_t yb = std::min(y + 1, h - 1);
      for (std::size_t x = 0; x < w; ++x) {
        const std::size_t i = y * w + x;
        float v = 1.0f;
        if (!(out[i] >= 0.999f)) {
          const std::size_t xa = x > 0 ? x - 1 : x;
          const std::size_t xb = std::min(x + 1, w - 1);
          float nmax = 0.0f;
          for (std::size_t yy = ya; yy <= yb; ++yy) {
            for (std::size_t xx = xa; xx <= xb; ++xx) {
              nmax = std::max(nmax, raster[yy * w + xx]);
            }
          }
          nmax = std::min(nmax, 1.0f);
          v = std::clamp(out[i] * (1.0f - nmax) + raster[i], 0.0f, 1.0f);
        }
        if (mask && i < mask->size()) {
          v *= (*mask)[i];
        }
        out[i] = v;
      }
    }
  });
  return out;
}

}  // namespace

bool effect_shape_from_outline(const doc::Layer& layer) {
  return layer.advanced.transparency_shapes && effect_outline(layer) != nullptr;
}

std::vector<float> effect_shape(const doc::Layer& layer, const Rect& rect, const Ctx& ctx) {
  const std::size_t n = pixel_count(rect);
  if (!layer.advanced.transparency_shapes) {
    return mask_vals(layer, rect, ctx).value_or(std::vector<float>(n, 1.0f));
  }
  if (const doc::vector::ShapeLayer* shape = effect_outline(layer); shape && n > 0) {
    return outline_shape(layer, *shape, rect, ctx);
  }
  std::vector<float> out(n, 0.0f);
  if (auto g = content::render_content(layer, rect, ctx)) {
    const std::size_t m = std::min(n, g->pixels.size());
    constexpr std::size_t CHUNK = 65536;
    base::parallel_for((m + CHUNK - 1) / CHUNK, [&](std::size_t c) {
      for (std::size_t i = c * CHUNK; i < std::min(m, (c + 1) * CHUNK); ++i) {
        out[i] = g->pixels[i][3];
      }
    });
    content::recycle_buffer(std::move(*g));
  }
  return out;
}

}  // namespace ostrel::compose::extents
