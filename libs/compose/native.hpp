// Native ink-stack compositing of CMYK documents whose stack is plain: CMYK pixel layers in Normal
// mode, groups that flatten away, and adjustments with an ink form. The tree is flattened once into
// an ordered list of items composited directly in ink, each adjustment applied to the inks below
// it, the inks rounded to the document's depth after each adjustment. Documents or stacks that do
// not qualify get none, and the caller takes its next route.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base/parallel.hpp"
#include "compose/buffer.hpp"
#include "compose/cmyk/ink_buffer.hpp"
#include "doc/document.hpp"
#include "raster/surface.hpp"

namespace ostrel::compose::native {

using cmyk::Ink;

// What an adjustment item does to the inks below it, on a copy of them (four per pixel).
struct InkOp {
  enum class Kind : std::uint8_t { StoredValues, Cmy, Tables };
  Kind kind = Kind::StoredValues;
  const doc::adjust::Adjustment* adjustment = nullptr;
  std::vector<std::vector<float>> tables;  // one per ink, or one for all four

  void apply(std::span<std::array<float, 4>> inks, color::SampleType depth) const;
};

struct Item {
  const raster::Surface* surface = nullptr;             // a pixel item
  const doc::adjust::Adjustment* adjustment = nullptr;  // an adjustment item
  std::shared_ptr<const InkOp> ink_op;                  // of a CMYK adjustment item
  std::function<void(std::array<float, 3>&)> lab_op;    // of a Lab adjustment item
  const doc::LayerMask* mask = nullptr;                 // present and enabled
  float opacity = 1.0f;                                 // opacity x fill, in 0..1
};

struct InkStack {
  std::vector<Item> items;
  color::SampleType depth = color::SampleType::U8;

  // Composites the stack over `rect` into `inks` (resized); the other lists are scratch.
  void composite(const Rect& rect, std::vector<Ink>& inks, std::vector<float>& samples,
                 std::vector<float>& mask_values) const;
};

// Appends the items of a list of siblings whose pixel layers store `pixels` (Cmyk or Lab); false
// when the stack cannot be composited here.
bool collect(std::span<const doc::Layer> layers, color::ColorMode pixels, color::SampleType depth,
             bool adjustments_allowed, std::vector<Item>& items, std::uint32_t level);

// Cuts `rect` into bands of `rows` rows (at least 1) from its top and runs `band` on each band's
// rectangle on the worker pool.
template <class F>
void for_each_row_band(const Rect& rect, std::int32_t rows, F&& band) {
  const std::int64_t step = std::max(rows, 1);
  const std::size_t bands =
      (rect.height() + static_cast<std::size_t>(step) - 1) / static_cast<std::size_t>(step);
  base::parallel_for(bands, [&](std::size_t k) {
    const std::int64_t top = rect.y0 + static_cast<std::int64_t>(k) * step;
    band(Rect{rect.x0, static_cast<std::int32_t>(top), rect.x1,
              static_cast<std::int32_t>(std::min<std::int64_t>(rect.y1, top + step))});
  });
}

// A rectangle as RGB, for stacks with at least one adjustment item; none otherwise.
std::optional<Buffer> render_cmyk(const doc::Document& doc, const Rect& rect, std::int32_t rows);
// A rectangle into a CMYK surface, over white paper when `white`; none when not accepted.
std::optional<raster::Surface> flatten_cmyk(const doc::Document& doc, const Rect& rect,
                                            const color::PixelFormat& format, bool white);

// The one-pixel mixing rule shared with the native Lab stack: w = opacity x source alpha x mask
// over the running pixel of `channels` colour values and an alpha.
void mix_pixel(float* running, std::size_t channels, const float* source, std::size_t copy,
               float w);

// Mixes one pixel item over `rect` into running pixels of N - 1 colour values and an alpha,
// by `mix_pixel`; adjustment items and items empty in `rect` leave them as they are. The lists
// are scratch.
template <std::size_t N>
void mix_item(const Item& item, const Rect& rect, std::span<std::array<float, N>> running,
              std::vector<float>& samples, std::vector<float>& mask_values);

}  // namespace ostrel::compose::native
