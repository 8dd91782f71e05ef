// Shape layers rendered: compile once, then paint tiles on the worker pool.
#include "vector/shape.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/parallel.hpp"
#include "color/sample.hpp"
#include "vector/coverage.hpp"
#include "vector/flatten.hpp"
#include "vector/stroke.hpp"

namespace ostrel::vector {

namespace {

using doc::vector::StrokeAlign;
using ::ostrel::raster::Surface;
using ::ostrel::raster::TileEntry;
using ::ostrel::raster::TileRef;

std::int32_t saturate(double v) {
  if (std::isnan(v)) {
    return 0;
  }
  return static_cast<std::int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

stroke::Cap cap_of(doc::vector::LineCap cap) {
  switch (cap) {
    case doc::vector::LineCap::Round:
      return stroke::Cap::Round;
    case doc::vector::LineCap::Square:
      return stroke::Cap::Square;
    default:
      return stroke::Cap::Butt;
  }
}

stroke::Join join_of(doc::vector::LineJoin join) {
  switch (join) {
    case doc::vector::LineJoin::Round:
      return stroke::Join::Round;
    case doc::vector::LineJoin::Bevel:
      return stroke::Join::Bevel;
    default:
      return stroke::Join::Miter;
  }
}

// The stroke is drawn only with a positive finite width and a positive opacity.
bool draws(const doc::vector::ShapeStroke& s) {
  return std::isfinite(s.width) && s.width > 0.0f && std::isfinite(s.opacity) && s.opacity > 0.0f;
}

// The outline polygons of the stroke, at twice the width when aligned to one side of the path;
// dash lengths and offset stay multiples of the stroke's own width.
std::vector<raster::Polygon> stroke_outline(std::span<const flatten::Polyline> lines,
                                            const doc::vector::ShapeStroke& s, double tolerance) {
  const double width = s.width;
  stroke::StrokeStyle style;
  style.width = s.align == StrokeAlign::Center ? width : 2.0 * width;
  style.miter_limit = s.miter_limit;
  style.dash_offset = static_cast<double>(s.dash_offset) * width;
  style.cap = cap_of(s.cap);
  style.join = join_of(s.join);
  style.dashes.reserve(s.dashes.size());
  for (float d : s.dashes) {
    style.dashes.push_back(static_cast<double>(d) * width);
  }
  return stroke::stroke_polygons(lines, style, tolerance);
}

template <color::SampleType S>
void encode_tile(std::span<std::uint8_t> bytes, const geom::Rect& tile, const geom::Rect& part,
                 std::span<const Rgba> pixels) {
  using Codec = color::SampleCodec<S>;
  constexpr std::size_t PIXEL = 4 * Codec::BYTES;
  const std::size_t w = part.width();
  for (std::int32_t y = part.y0; y < part.y1; ++y) {
    const std::size_t row = static_cast<std::size_t>(y - part.y0) * w;
    std::uint8_t* p = bytes.data() + (static_cast<std::size_t>(y - tile.y0) * geom::TILE_SIZE +
                                      static_cast<std::size_t>(part.x0 - tile.x0)) *
                                         PIXEL;
    for (std::size_t x = 0; x < w; ++x, p += PIXEL) {
      const Rgba& v = pixels[row + x];
      for (std::size_t c = 0; c < 4; ++c) {
        Codec::encode(p + c * Codec::BYTES, v[c]);
      }
    }
  }
}

// The paint's colours over `rect` into `out`; false when nothing can paint it.
bool paint_pixels(const std::optional<Rgba>& solid, const std::optional<doc::Fill>& fill,
                  const PaintSource& paints, const geom::Rect& frame, const geom::Rect& rect,
                  std::vector<Rgba>& out) {
  const std::size_t n = static_cast<std::size_t>(rect.width()) * rect.height();
  if (solid) {
    out.assign(n, *solid);
    return true;
  }
  if (!fill || !paints) {
    return false;
  }
  out.assign(n, Rgba{});
  return paints(*fill, frame, rect, out);
}

}  // namespace

CompiledShape::CompiledShape(const doc::vector::ShapeLayer& shape, const geom::Rect& rect,
                             double tolerance)
    : rect_(rect) {
  const doc::vector::ShapeStroke* s =
      shape.stroke && draws(*shape.stroke) ? &*shape.stroke : nullptr;
  if (!shape.fill && !s) {
    return;
  }
  if (auto b = shape.path.control_bounds()) {
    frame_ = {saturate(std::floor((*b)[0])), saturate(std::floor((*b)[1])),
              saturate(std::ceil((*b)[2])), saturate(std::ceil((*b)[3]))};
  }
  std::vector<flatten::Polyline> lines = flatten::flatten_path(shape.path, tolerance);
  const bool aligned = s && s->align != StrokeAlign::Center;
  if (shape.fill || aligned) {
    path_.emplace(shape.path.inverted);
    std::vector<raster::Polygon> polygons;
    for (auto [first, end] : shape.path.components()) {
      polygons.clear();
      for (std::size_t i = first; i < end; ++i) {
        polygons.push_back(lines[i].points);
      }
      path_->push_component(polygons, shape.path.effective_op(first), shape.path.fill_rule);
    }
    path_->sort_edges();
  }
  auto paint_of = [](const doc::Fill& f) {
    Paint p;
    if (const auto* c = std::get_if<color::Color>(&f.value)) {
      const auto rgb = c->to_rgb();
      p.solid = Rgba{rgb[0], rgb[1], rgb[2], c->alpha};
    } else {
      p.fill = f;
    }
    return p;
  };
  if (shape.fill) {
    fill_paint_ = paint_of(*shape.fill);
  }
  if (s) {
    std::vector<raster::Polygon> outline = stroke_outline(lines, *s, tolerance);
    if (!outline.empty()) {
      stroke_.emplace();
      stroke_->add_component(outline, doc::vector::PathOp::Combine, doc::vector::FillRule::NonZero);
      stroke_paint_ = paint_of(s->paint);
      stroke_opacity_ = std::min(s->opacity, 1.0f);
      align_ = s->align;
    }
  }

  std::optional<geom::Rect> area;
  auto unite = [&](std::optional<geom::Rect> r) {
    if (r && !r->is_empty()) {
      area = area ? area->union_with(*r) : *r;
    }
  };
  const std::optional<geom::Rect> path_bounds =
      path_ ? (path_->inverted() ? std::optional<geom::Rect>(rect_) : path_->pixel_bounds())
            : std::nullopt;
  if (fill_paint_) {
    unite(path_bounds);
  }
  if (stroke_) {
    std::optional<geom::Rect> sb = stroke_->pixel_bounds();
    if (sb && align_ == StrokeAlign::Inside && path_ && !path_->inverted()) {
      sb = path_bounds ? sb->intersect(*path_bounds) : geom::Rect{};
    }
    unite(sb);
  }
  bounds_ = area;
}

bool CompiledShape::render_tile(const geom::Rect& rect, const PaintSource& paints,
                                std::span<Rgba> out) const {
  const std::size_t n = static_cast<std::size_t>(rect.width()) * rect.height();
  std::vector<float> path_cov;
  std::vector<float> stroke_cov;
  if (path_) {
    path_cov.assign(n, 0.0f);
    path_->render_into(rect, path_cov);
  }
  if (stroke_) {
    stroke_cov.assign(n, 0.0f);
    stroke_->render_into(rect, stroke_cov);
    if (align_ == StrokeAlign::Inside) {
      for (std::size_t i = 0; i < n; ++i) {
        stroke_cov[i] *= path_cov[i];
      }
    } else if (align_ == StrokeAlign::Outside) {
      for (std::size_t i = 0; i < n; ++i) {
        stroke_cov[i] *= 1.0f - path_cov[i];
      }
    }
  }
  auto any = [](const std::vector<float>& v) {
    return std::any_of(v.begin(), v.end(), [](float c) { return c > 0.0f; });
  };
  const bool fill_here = fill_paint_ && any(path_cov);
  const bool stroke_here = stroke_ && any(stroke_cov);
  if (!fill_here && !stroke_here) {
    return false;
  }
  std::vector<Rgba> fill_px;
  std::vector<Rgba> stroke_px;
  const bool has_fill = fill_here && paint_pixels(fill_paint_->solid, fill_paint_->fill, paints,
                                                  frame_, rect, fill_px);
  const bool has_stroke = stroke_here && paint_pixels(stroke_paint_->solid, stroke_paint_->fill,
                                                      paints, frame_, rect, stroke_px);
  bool painted = false;
  for (std::size_t i = 0; i < n; ++i) {
    const float fa = has_fill ? path_cov[i] * fill_px[i][3] : 0.0f;
    const float sa = has_stroke ? stroke_cov[i] * stroke_opacity_ * stroke_px[i][3] : 0.0f;
    const float keep = fa * (1.0f - sa);
    const float a = sa + keep;
    if (!(a > 0.0f)) {
      out[i] = Rgba{};
      continue;
    }
    painted = true;
    Rgba p{0.0f, 0.0f, 0.0f, a};
    for (std::size_t c = 0; c < 3; ++c) {
      const float s = has_stroke ? stroke_px[i][c] * sa : 0.0f;
      const float f = has_fill ? fill_px[i][c] * keep : 0.0f;
      p[c] = (s + f) / a;
    }
    out[i] = p;
  }
  return painted;
}

Surface CompiledShape::render_rgba(color::SampleType sample, const geom::Rect& rect,
                                   const PaintSource& paints) const {
  const color::PixelFormat format{color::ColorMode::Rgb, sample, true};
  Surface out(format);
  const geom::Rect region = bounds_ ? bounds_->intersect(rect) : geom::Rect{};
  if (region.is_empty()) {
    return out;
  }
  std::vector<geom::TileCoord> coords;
  coords.reserve(region.tile_count());
  for (geom::TileCoord c : region.tiles()) {
    coords.push_back(c);
  }
  std::vector<std::optional<TileEntry>> tiles(coords.size());
  const std::vector<std::uint8_t> zero(format.bytes_per_pixel(), 0);
  base::parallel_for(coords.size(), [&](std::size_t k) {
    const geom::Rect tile = coords[k].rect();
    const geom::Rect part = tile.intersect(region);
    std::vector<Rgba> pixels(static_cast<std::size_t>(part.width()) * part.height());
    if (!render_tile(part, paints, pixels)) {
      return;
    }
    TileRef t = TileRef::filled(format, zero);
    std::span<std::uint8_t> bytes = t.make_mut();
    switch (sample) {
      case color::SampleType::U8:
        encode_tile<color::SampleType::U8>(bytes, tile, part, pixels);
        break;
      case color::SampleType::U16:
        encode_tile<color::SampleType::U16>(bytes, tile, part, pixels);
        break;
      case color::SampleType::F32:
        encode_tile<color::SampleType::F32>(bytes, tile, part, pixels);
        break;
    }
    tiles[k] = TileEntry{coords[k], std::move(t)};
  });
  out.put_tiles(std::move(tiles));
  return out;
}

Surface CompiledShape::render(const color::PixelFormat& format, const geom::Rect& rect,
                              const PaintSource& paints) const {
  Surface rgba = render_rgba(format.sample, rect, paints);
  if (rgba.format() == format) {
    return rgba;
  }
  return rgba.convert(format);
}

Surface render_shape(const doc::vector::ShapeLayer& shape, const color::PixelFormat& format,
                     const geom::Rect& rect, const PaintSource& paints) {
  return CompiledShape(shape, rect, FILL_TOLERANCE).render(format, rect, paints);
}

}  // namespace ostrel::vector
