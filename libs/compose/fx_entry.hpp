// The compositor's calls into the layer-effect, adjustment and fill renderer, gathered behind one
// set of functions so that the compositor's passes read the same whatever stage that renderer has
// reached: the cheap effect queries, drawing a layer with its effects, and applying an
// adjustment's colour change to composited pixels.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "color/format.hpp"
#include "compose/buffer.hpp"
#include "doc/adjust/adjustment.hpp"
#include "doc/layer.hpp"

namespace ostrel::compose {
class Ctx;
}

namespace ostrel::compose::fx {

// The effect record is switched on and at least one effect is.
bool has_effects(const doc::Layer& layer);
// Pixels by which the effects can reach beyond the layer's coverage (2 without effects).
std::int32_t margin(const doc::Layer& layer);
// The effects depend on the layer's frame.
bool spans_frame(const doc::Layer& layer);
// The effects give the same values inside a region whatever region they are computed for.
bool maps_are_local(const doc::Layer& layer);

// The parts of a stroked shape handed to the effect passes.
struct SplitParts {
  Buffer fill;
  Buffer stroke;
  std::optional<std::vector<float>> mask;
};

// Builds the layer's effect maps for `rect` ahead of the bands so that they find them cached;
// nothing to do while the renderer keeps no effect maps.
void prepare_maps(const doc::Layer& source, const geom::Rect& rect, const Ctx& ctx);

// Draws `source` with all its effects into `buffer`, its content `content` already rendered with
// its clipped layers; false when the effects could not be drawn (the caller reports it).
bool draw_with_effects(const doc::Layer& source, Buffer& content, Buffer& buffer, const Ctx& ctx,
                       const SplitParts* parts);

// Four sampled tables of a Levels or Curves adjustment (red, green, blue and a fourth).
using ToneTables = std::array<std::vector<float>, 4>;
using ToneFlags = std::array<bool, 3>;

// Whether the adjustment's tables change nothing per channel at this depth; whether float
// Curves extrapolate beyond 0..1; the tables themselves; and applying them.
ToneFlags float_tone_identity(const doc::adjust::Adjustment& adjustment, color::SampleType depth);
bool float_tone_extrapolates(const doc::adjust::Adjustment& adjustment, color::SampleType depth,
                             color::ColorMode mode);
std::optional<ToneTables> tone_luts_depth(const doc::adjust::Adjustment& adjustment,
                                          color::SampleType depth);
void apply_tone(Buffer& buffer, const doc::adjust::Adjustment& adjustment, const ToneTables& tables,
                ToneFlags flags, bool extrapolate);

// One light value through Posterize's levels; none when the renderer cannot posterize.
std::optional<float> posterize(std::uint32_t levels, float v);

// The adjustment's colour change applied in place with the document's transfer, depth and mode;
// false when it could not be applied.
bool apply_in(const doc::adjust::Adjustment& adjustment, Buffer& buffer, color::SampleType depth,
              color::ColorMode mode);

}  // namespace ostrel::compose::fx
