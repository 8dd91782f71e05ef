// Shape split rendering and its cache.
#include "compose/shape_split.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <string>
#include <variant>
#include <vector>

#include "base/json/writer.hpp"
#include "base/parallel.hpp"
#include "cms/siphash.hpp"
#include "compose/bounds.hpp"
#include "compose/fill/gradient_fill.hpp"
#include "compose/layer_model.hpp"
#include "compose/lru_cache.hpp"
#include "compose/spans.hpp"
#include "vector/shape.hpp"

namespace ostrel::compose::shape_split {

namespace {

using geom::Rect;
using raster::Surface;
using Rgba = std::array<float, 4>;

struct Entry {
  Parts parts;
  std::optional<Surface> raster;  // keeps the raster's tiles, whose identities are in the key
};

LruCache<Entry>& cache() {
  static LruCache<Entry> CACHE(CACHE_ENTRIES, CACHE_BYTES, true);
  return CACHE;
}

std::atomic<std::uint64_t> RENDERS{0};

// The key's bytes, hashed with SipHash-1-3 under a zero key.
class KeyBytes {
 public:
  void i32(std::int32_t v) { put(static_cast<std::uint32_t>(v)); }
  void u64(std::uint64_t v) { put(v); }
  void f32(float v) { put(std::bit_cast<std::uint32_t>(v)); }
  void text(std::string_view s) { bytes_.insert(bytes_.end(), s.begin(), s.end()); }
  void end_text() { bytes_.push_back(0xFF); }
  std::uint64_t hash() const { return cms::siphash13(bytes_); }

 private:
  template <class T>
  void put(T v) {
    for (std::size_t i = 0; i < sizeof v; ++i) {
      bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
  }
  std::vector<std::uint8_t> bytes_;
};

// A complete text of an optional record: its JSON form, or "none". False when a value has no text
// (a string that is not UTF-8), and the shape is then rendered without the cache.
template <class T>
bool put_text(KeyBytes& key, const T& value) {
  auto text = base::json::to_text(value);
  if (!text) {
    return false;
  }
  key.text(*text);
  key.text(";");
  return true;
}

template <class T>
bool put_text(KeyBytes& key, const std::optional<T>& value) {
  if (!value) {
    key.text("none;");
    return true;
  }
  return put_text(key, *value);
}

std::optional<std::uint64_t> key_of(const doc::vector::ShapeLayer& shape, const Rect& r,
                                    color::SampleType sample) {
  KeyBytes key;
  key.i32(r.x0);
  key.i32(r.y0);
  key.i32(r.x1);
  key.i32(r.y1);
  key.u64(static_cast<std::uint64_t>(sample));
  if (!put_text(key, shape.path) || !put_text(key, shape.fill) || !put_text(key, shape.stroke) ||
      !put_text(key, shape.live)) {
    return std::nullopt;
  }
  key.end_text();
  key.f32(shape.density);
  key.f32(shape.feather);
  if (shape.cache) {
    const Surface& raster = *shape.cache;
    key.text(color::to_string(raster.format()));
    for (std::uint8_t b : raster.default_bytes()) {
      key.text(std::to_string(b));
      key.text(",");
    }
    key.end_text();
    for (const raster::TileEntry& t : raster.tiles()) {
      key.i32(t.coord.x);
      key.i32(t.coord.y);
      key.u64(t.tile.identity());
    }
  }
  return key.hash();
}

// Gradients of the shape's paints, laid out in the shape's path box when aligned with the layer
// and in the split's rectangle otherwise. Patterns need the document's prepared patterns, which a
// split does not have, and paint nothing.
vector::PaintSource gradient_paints(const Rect& canvas, color::SampleType sample) {
  return [canvas, sample](const doc::Fill& paint, const Rect& frame, const Rect& rect,
                          std::span<Rgba> out) {
    const auto* g = std::get_if<doc::FillGradient>(&paint.value);
    if (!g) {
      return false;
    }
    const Rect f = g->align && !frame.is_empty() ? frame : canvas;
    auto px =
        gradient_fill::render_quantized(paint, rect, f, composite::adjustment_quantum(sample));
    if (!px || px->size() != out.size()) {
      return false;
    }
    std::copy(px->begin(), px->end(), out.begin());
    return true;
  };
}

bool any_nonzero(const std::vector<float>& values) {
  return std::any_of(values.begin(), values.end(), [](float v) { return v != 0.0f; });
}

// The new stroke samples over `rect` (four per pixel).
std::vector<float> fitted(const Surface& fill, const Surface& stroke, const Surface& raster,
                          const Rect& rect, bool is_f32) {
  const std::size_t n = static_cast<std::size_t>(rect.width()) * rect.height();
  std::vector<Rgba> f(n);
  std::vector<Rgba> s(n);
  std::vector<Rgba> r(n);
  if (!fill.read_rgba_into(rect, f) || !stroke.read_rgba_into(rect, s) ||
      !raster.read_rgba_into(rect, r)) {
    return {};
  }
  std::vector<float> out(n * 4);
  for (std::size_t i = 0; i < n; ++i) {
    Rgba p = s[i];
    const float fa = f[i][3];
    if (!(fa >= 0.999f)) {
      const float m = std::clamp((r[i][3] - fa) / (1.0f - fa), 0.0f, 1.0f);
      // Without stroke or fill the raster's own colour is exact. Under a partly transparent fill
      // the general form below is needed even where the stroke is empty: the raster's colour alone
      // would show mixed with the fill's.
      if (!(s[i][3] > 0.0f) && !(fa > 0.0f)) {
        p = {r[i][0], r[i][1], r[i][2], m};
      } else if (m <= 0.001f) {
        p = {s[i][0], s[i][1], s[i][2], m};
      } else {
        const float g = fa * (1.0f - m);
        for (std::size_t c = 0; c < 3; ++c) {
          const float v = (r[i][c] * r[i][3] - f[i][c] * g) / m;
          p[c] = is_f32 ? v : std::clamp(v, 0.0f, 1.0f);
        }
        p[3] = m;
      }
    }
    std::copy(p.begin(), p.end(), out.begin() + static_cast<std::ptrdiff_t>(i * 4));
  }
  return out;
}

// Fits the stroke part to the raster over every affected tile of `r`.
void fit_to_raster(const Parts& parts, Surface& stroke, const Surface& raster, const Rect& r,
                   bool is_f32) {
  const Rect region =
      bounds::content_bounds(raster).union_with(stroke.content_bounds()).intersect(r);
  if (region.is_empty()) {
    return;
  }
  std::vector<geom::TileCoord> coords;
  if (any_nonzero(parts.fill.default_pixel()) || any_nonzero(stroke.default_pixel()) ||
      any_nonzero(raster.default_pixel())) {
    for (geom::TileCoord c : region.tiles()) {
      coords.push_back(c);
    }
  } else {
    // Tiles stored nowhere hold transparent pixels in all three and would not change.
    for (const Surface* s : {&parts.fill, static_cast<const Surface*>(&stroke), &raster}) {
      for (const raster::TileEntry& t : s->tiles()) {
        coords.push_back(t.coord);
      }
    }
    std::sort(coords.begin(), coords.end());
    coords.erase(std::unique(coords.begin(), coords.end()), coords.end());
  }
  // Batches of tiles are fitted on the worker pool and written back in order.
  constexpr std::size_t BATCH = 32;
  std::vector<Rect> rects;
  std::vector<std::vector<float>> data;
  for (std::size_t first = 0; first < coords.size(); first += BATCH) {
    const std::size_t count = std::min(BATCH, coords.size() - first);
    rects.assign(count, Rect{});
    data.assign(count, {});
    base::parallel_for(count, [&](std::size_t k) {
      rects[k] = coords[first + k].rect().intersect(region);
      if (!rects[k].is_empty()) {
        data[k] = fitted(parts.fill, stroke, raster, rects[k], is_f32);
      }
    });
    for (std::size_t k = 0; k < count; ++k) {
      if (!rects[k].is_empty() && !data[k].empty()) {
        (void)stroke.write_region(rects[k], data[k]);
      }
    }
  }
}

Parts render(const doc::vector::ShapeLayer& shape, const Rect& r, color::SampleType sample) {
  RENDERS.fetch_add(1, std::memory_order_relaxed);
  const color::PixelFormat format{color::ColorMode::Rgb, sample, true};
  const vector::PaintSource paints = gradient_paints(r, sample);
  doc::vector::ShapeLayer fill_only = shape;
  fill_only.stroke.reset();
  fill_only.cache.reset();
  doc::vector::ShapeLayer stroke_only = shape;
  stroke_only.fill.reset();
  stroke_only.cache.reset();
  Parts parts{vector::render_shape(fill_only, format, r, paints),
              vector::render_shape(stroke_only, format, r, paints)};
  if (shape.cache) {
    Surface stroke = parts.stroke;
    fit_to_raster(parts, stroke, *shape.cache, r, sample == color::SampleType::F32);
    parts.stroke = std::move(stroke);
  }
  return parts;
}

}  // namespace

std::optional<Parts> split(const doc::vector::ShapeLayer& shape, const Rect& rect,
                           color::SampleType sample) {
  if (!shape.stroke) {
    return std::nullopt;
  }
  const std::optional<std::uint64_t> key = key_of(shape, rect, sample);
  if (!key) {
    return render(shape, rect, sample);
  }
  Entry entry = cache().get(*key, [&] {
    Entry e{render(shape, rect, sample), shape.cache};
    const std::uint64_t bytes = entry_bytes(e.parts.fill, e.parts.stroke);
    return std::pair<Entry, std::uint64_t>(std::move(e), bytes);
  });
  return std::move(entry.parts);
}

std::optional<doc::vector::ShapeLayer> frame_shape(const doc::Layer& layer) {
  const auto* group = std::get_if<doc::Group>(&layer.content.value);
  if (!group || !group->frame_stroke) {
    return std::nullopt;
  }
  const doc::vector::ShapeStroke& s = *group->frame_stroke;
  if (!(std::isfinite(s.width) && s.width > 0.0f) || !(s.opacity > 0.0f)) {
    return std::nullopt;
  }
  const doc::vector::VectorMask* vm = model::vector_mask(layer);
  if (!vm || !vm->enabled || vm->path.is_empty()) {
    return std::nullopt;
  }
  doc::vector::ShapeLayer shape;
  shape.path = vm->path;
  shape.stroke = s;
  return shape;
}

std::optional<Surface> frame_stroke(const doc::Layer& layer, const Rect& rect,
                                    color::SampleType sample) {
  std::optional<doc::vector::ShapeLayer> shape = frame_shape(layer);
  if (!shape) {
    return std::nullopt;
  }
  std::optional<Parts> parts = split(*shape, rect, sample);
  if (!parts) {
    return std::nullopt;
  }
  return std::move(parts->stroke);
}

void fit_stroke_rect(const Surface& fill, Surface& stroke, const Surface& raster, const Rect& rect,
                     bool is_f32) {
  if (rect.is_empty()) {
    return;
  }
  std::vector<float> data = fitted(fill, stroke, raster, rect, is_f32);
  if (!data.empty()) {
    (void)stroke.write_region(rect, data);
  }
}

std::uint64_t entry_bytes(const Surface& fill, const Surface& stroke) {
  std::uint64_t n = 0;
  for (const Surface* s : {&fill, &stroke}) {
    for (const raster::TileEntry& t : s->tiles()) {
      n += t.tile->size();
    }
  }
  return n;
}

std::uint64_t purge_cache() { return cache().purge(); }

std::uint64_t renders() { return RENDERS.load(std::memory_order_relaxed); }

}  // namespace ostrel::compose::shape_split
