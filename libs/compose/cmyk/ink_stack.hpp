// CMYK buffer compositing: the layer stack of a CMYK document composited directly in ink. Layers
// are read from their CMYK surfaces, blend modes act on the inks, ink adjustments (Invert,
// Posterize, Levels and Curves in the CMYK tone space) change the inks below them, and finished
// bands go to a CMYK surface or an exporter without passing through RGB. Stacks it refuses
// (effects, knockout, clipped groups, clipping groups composited one by one) go through RGB
// substitutes.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>

#include "color/cmyk.hpp"
#include "compose/cmyk/ink_blend.hpp"
#include "compose/cmyk/ink_buffer.hpp"
#include "compose/ctx.hpp"
#include "doc/document.hpp"

namespace ostrel::compose::cmyk {

// The document is CMYK and its stack composites in ink directly.
bool supports(const doc::Document& doc);
// One of the two ink routes accepts the document.
bool renders_inks(const doc::Document& doc);
// The acceptance test of a layer list (at most 64 levels of groups).
bool stack_supported(std::span<const doc::Layer> layers, std::uint32_t depth);
// The layer's pixels are available in CMYK.
bool cmyk_pixels(const doc::Layer& layer);
// Levels or Curves in the CMYK tone space, Invert, or Posterize.
bool ink_adjustment(const doc::adjust::Adjustment& adjustment);
// Every mode but Pass Through and the six that blend whole colours.
bool separable(BlendMode mode);

// One tile of the document, with the CMYK space active and the Lab and float flags off.
CmykBuffer render_tile(const doc::Document& doc, const Rect& rect, const Ctx& ctx,
                       const color::convert::CmykSpaceRef& space);
void composite_stack(std::span<const doc::Layer> layers, CmykBuffer& buffer, const Ctx& ctx);
// The visible clipped layers of an entry onto the base's own content; alpha stays the base's.
void composite_clipped(std::span<const doc::Layer> clipped, CmykBuffer& base, const Ctx& ctx);
// A layer's own inks over `rect`, its masks applied.
CmykBuffer layer_content(const doc::Layer& layer, const Rect& rect, const Ctx& ctx);
void apply_mask(const doc::Layer& layer, CmykBuffer& buffer, const Ctx& ctx);
// Applies an ink adjustment to the pixels with alpha above 0; false when it could not be applied.
bool adjust_inks(const doc::adjust::Adjustment& adjustment, std::span<Ink> pixels,
                 color::SampleType depth);
// Mixes adjusted inks into the buffer by the adjustment layer's opacity, masks and mode.
void mix_adjusted(const doc::Layer& layer, CmykBuffer& buffer, std::span<const Ink> adjusted,
                  const Ctx& ctx);

// Renders `rect` in ink bands, top to bottom, handing each band to `consume` on the calling
// thread, which returns false to stop; false when neither ink route accepts the document.
bool render_cmyk_bands_with(const doc::Document& doc, const Rect& rect, std::int32_t band_rows,
                            const std::function<bool(CmykBuffer&&)>& consume);

// The same with a consumer returning success or an error of its own type: none when no ink route
// accepts the document, else success or the consumer's first error.
template <class E>
std::optional<std::expected<void, E>> render_cmyk_bands(
    const doc::Document& doc, const Rect& rect, std::int32_t band_rows,
    const std::function<std::expected<void, E>(CmykBuffer&&)>& consumer) {
  std::optional<E> error;
  const bool routed = render_cmyk_bands_with(doc, rect, band_rows, [&](CmykBuffer&& band) {
    auto ok = consumer(std::move(band));
    if (!ok) {
      error = std::move(ok.error());
      return false;
    }
    return true;
  });
  std::optional<std::expected<void, E>> out;
  if (routed) {
    out.emplace();
    if (error) {
      *out = std::unexpected(std::move(*error));
    }
  }
  return out;
}

}  // namespace ostrel::compose::cmyk
