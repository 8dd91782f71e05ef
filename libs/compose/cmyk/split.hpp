// CMYK through RGB substitutes: stacks the direct ink compositor refuses (layer effects,
// knockout, clipping groups of any kind) are rendered by the RGB compositor twice, on two
// substitute documents whose RGB channels carry ink complements (substitute A cyan, magenta and
// yellow; substitute B black), and the two RGB results are recombined into inks. Only stacks whose
// modes are all separable, whose blending options do not single out channels, that use no pattern
// paint and whose pixels are already in ink qualify; float documents do not.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "compose/buffer.hpp"
#include "compose/cmyk/combine.hpp"
#include "compose/cmyk/ink_buffer.hpp"
#include "compose/cmyk/stand_in_surface.hpp"
#include "compose/ctx.hpp"
#include "doc/document.hpp"

namespace ostrel::compose::cmyk::split {

// An 8- or 16-bit CMYK document whose stack the substitutes can render.
bool supports(const doc::Document& doc);
bool stack_supported(std::span<const doc::Layer> layers, std::uint32_t depth);
// The layer's pixels are transparent wherever it stores no tiles.
bool transparent_outside(const doc::Layer& layer);

// The substitute document of a CMYK document for a channel map: an RGB copy without profile in
// which every ink-bearing value holds the complement of the mapped ink.
doc::Document stand_in(const doc::Document& doc, const ChannelMap& map);
// One layer of the copy converted in place (visible layers only), groups included.
void stand_in_layer(doc::Layer& layer, const ChannelMap& map, color::SampleType depth,
                    const Rect& canvas);
// The colours of one layer effect replaced by substitute colours.
void stand_in_effect(doc::effects::Effect& effect, const ChannelMap& map);
// The colours of a fill replaced by substitute colours; a solid colour through the inks a surface
// of `depth` stores for it.
void stand_in_fill(doc::Fill& fill, const ChannelMap& map, color::SampleType depth);
// The substitute of a colour: its inks' complements in red, green and blue, its alpha kept.
color::Color substitute_color(const color::Color& colour, const ChannelMap& map);

// One substitute ready to render.
struct StandIn {
  Ctx ctx;
  const doc::Document* doc = nullptr;

  // Readies the context for one band: the effects clip, then the effect maps of the band.
  void prepare(const Rect& band) const;
  // The RGB composite of `rect`, with the Lab and float flags off.
  Buffer tile(const Rect& rect) const;
};

// The render context of a substitute. Its pattern set is empty: no stack this route accepts
// draws a pattern, so the document's patterns are never prepared.
Ctx stand_in_context(const doc::Document& substitute);

// Renders `rect` in ink bands, top to bottom, each band's tiles (`tile` pixels square) on the
// worker pool, handing every band to `consume` on the calling thread until it returns false.
void render_bands(const doc::Document& doc, const Rect& rect, std::int32_t band_rows,
                  std::int32_t tile, const std::function<bool(CmykBuffer&&)>& consume);

}  // namespace ostrel::compose::cmyk::split
