// The planes every layer effect works with: `Map`, one f32 plane of coverage, heights or
// distances, and `FxMaps`, all planes one layer's effects need over one rectangle, built once and
// shared read-only by every band that draws the layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/parallel.hpp"
#include "compose/effects/plane_pool.hpp"
#include "doc/effects/glow_stroke.hpp"
#include "geom/rect.hpp"
#include "raster/error.hpp"

namespace ostrel::compose::effects {

namespace bevel {
// Where a bevel is painted: on the layer body (Inside), on the backdrop before the body
// (Outside), or on the result after the body (Both). The number is the stage of the effect pass.
enum class BevelPaint : std::uint8_t { Inside = 0, Outside = 1, Both = 2 };
}  // namespace bevel

// A coverage value above this counts as inside a layer's shape (the f32 nearest 0.5 / 255).
inline constexpr float INSIDE_THRESHOLD = 0.5f / 255.0f;

struct Map {
  FloatPlane values;  // row-major, width x height
  std::size_t width = 0;
  std::size_t height = 0;
  // Where the values may be other than +0: one byte per block of BLOCK_COLUMNS x BLOCK_ROWS
  // values (row-major over the blocks), 0 when every value of the block is +0 bit for bit. Empty
  // means unknown, and every value is read: only `summarize` fills it, and a change of the values
  // through `map` drops it. Most maps reach only a little way from a shape's edge, so a render
  // that draws them again skips reading most of them.
  std::vector<std::uint8_t> nonzero;

  static constexpr std::size_t BLOCK_COLUMNS = 64;
  static constexpr std::size_t BLOCK_ROWS = 16;

  // A map of that size with every value `fill`, or an allocation error.
  static raster::Result<Map> try_new(std::size_t width, std::size_t height, float fill = 0.0f);
  // A map of that size whose values are left unset, for a caller that writes every value.
  static raster::Result<Map> try_unset(std::size_t width, std::size_t height);
  // Takes over a plane of exactly width x height values.
  static Map from_values(FloatPlane values, std::size_t width, std::size_t height);
  // A map holding a copy of exactly width x height values.
  static Map from_values(const std::vector<float>& values, std::size_t width, std::size_t height) {
    return from_values(FloatPlane(values), width, height);
  }
  static Map from_values(std::initializer_list<float> values, std::size_t width,
                         std::size_t height) {
    return from_values(FloatPlane(values), width, height);
  }

  // The value at column x, row y; 0 outside the map.
  float get(std::int64_t x, std::int64_t y) const {
    if (x < 0 || y < 0 || static_cast<std::uint64_t>(x) >= width ||
        static_cast<std::uint64_t>(y) >= height) {
      return 0.0f;
    }
    return values[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)];
  }

  // A map of the same size sampled bilinearly at (x - dx, y - dy); taps outside read `fill`.
  // With `invert`, taps inside read 1 - v: the shift of the inverted map without making it.
  raster::Result<Map> shifted(float dx, float dy, float fill, bool invert = false) const;

  // Every value v replaced by f(v), in place, in row bands on the worker pool.
  template <class F>
  Map& map(F&& f) {
    nonzero.clear();
    float* v = values.data();
    std::size_t w = width;
    base::parallel_rows(0, static_cast<std::int64_t>(height),
                        [&](std::int64_t r0, std::int64_t r1) {
                          float* end = v + static_cast<std::size_t>(r1) * w;
                          for (float* p = v + static_cast<std::size_t>(r0) * w; p != end; ++p) {
                            *p = f(*p);
                          }
                        });
    return *this;
  }

  bool is_empty() const { return width == 0 || height == 0; }

  // Records where the values are other than +0, in row bands on the worker pool; without the
  // memory for it the map stays unsummarized.
  void summarize();
};

// Whether a shape value counts as inside the layer.
inline bool inside(float coverage) { return coverage > INSIDE_THRESHOLD; }

// The placement box of a gradient-filled stroke, one per distinct outer width.
struct StrokeFrame {
  float width = 0;
  geom::Rect frame;
};

// The least value of each Map::BLOCK_COLUMNS x Map::BLOCK_ROWS block (row-major over the blocks)
// of one distance plane, NaN for a block holding a NaN; `of` is the plane's memory, and the floors
// count for no other plane. A stroke reaches only a few pixels from the shape, so a render that
// draws it again skips the blocks that lie wholly beyond its reach.
struct PlaneFloors {
  const float* of = nullptr;
  std::vector<float> least;
};

struct FxMaps {
  FloatPlane shape;  // the effect shape the maps were built from
  std::size_t width = 0;
  std::size_t height = 0;
  // Per enabled effect in list order: none (strokes, overlays), one (shadows, glows, satin) or
  // two (bevel: highlight, shadow).
  std::vector<std::vector<Map>> maps;
  std::vector<bevel::BevelPaint> bevel_paint;  // per enabled effect; meaningful for bevels
  std::vector<StrokeFrame> stroke_frames;
  std::optional<FloatPlane> inside;         // distance inwards
  std::optional<FloatPlane> outside;        // fast distance outwards
  std::optional<FloatPlane> outside_exact;  // exact distance outwards
  std::optional<FloatPlane> outline_outside;
  std::optional<FloatPlane> outline_outside_exact;
  // Floors of the distance planes above, made by `summarize_distances`; empty means unknown, and
  // every value is read. Whoever changes a plane's values in place clears them.
  std::vector<PlaneFloors> floors;
  geom::Rect frame;
  bool from_outline = false;
  // Enabled effects (by index) whose maps could not be allocated: they are drawn without their
  // maps (not at all), and the caller reports them.
  std::vector<std::size_t> skipped;

  // Zeros of rect's size with the rows of frame ∩ rect copied from `plane`.
  raster::Result<FloatPlane> crop_vec(std::span<const float> plane, const geom::Rect& rect) const;
  raster::Result<Map> crop(std::span<const float> plane, const geom::Rect& rect) const;
  // The same into `out`, which holds rect's width x height values.
  void crop_into(std::span<const float> plane, const geom::Rect& rect, std::span<float> out) const;
  // The same for a map of the set, which reads no block its summary shows to be +0.
  void crop_into(const Map& map, const geom::Rect& rect, std::span<float> out) const;
  // The same for a distance plane read only through the coverage clamp(reach - d, 0, 1): a block
  // whose floor is at or beyond `reach` (finite) is not read but written as its floor, which gives
  // every pixel of it the same coverage 0 its own distance gives.
  void crop_within(const FloatPlane& plane, float reach, const geom::Rect& rect,
                   std::span<float> out) const;
  // Records the floors of every present distance plane, in row bands on the worker pool; without
  // the memory for them the planes stay unsummarized.
  void summarize_distances();
  // 4 x width x height x (1 + maps + present optional planes), saturating.
  std::size_t bytes() const;
  // The frame recorded for a stroke of this outer width, compared exactly.
  std::optional<geom::Rect> stroke_frame(float outer_width) const;
  std::optional<geom::Rect> stroke_frame(const doc::effects::StrokeFx& stroke) const {
    return stroke_frame(doc::effects::stroke_widths(stroke.position, stroke.size).outside);
  }
  bool is_skipped(std::size_t effect_index) const;
};

}  // namespace ostrel::compose::effects
