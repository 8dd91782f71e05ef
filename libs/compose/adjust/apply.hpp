// Adjustment layers applied to composited pixels: the dispatch over the seventeen adjustment
// kinds with their per-depth and per-mode differences. Given one adjustment record and the
// backdrop composited so far, the entry points rewrite its colours in place; masks, opacity and
// blending of the adjustment layer are the compositor's.
//
// Every per-pixel loop leaves alpha unchanged and skips pixels whose alpha is not above 0 (a NaN
// alpha is processed). Depth F32 keeps values outside 0..1; U8 and U16 put the tone tables on
// their code grids.
#pragma once

#include <optional>

#include "color/format.hpp"
#include "compose/adjust/region.hpp"
#include "compose/adjust/transfer.hpp"
#include "doc/adjust/adjustment.hpp"
#include "raster/error.hpp"

namespace ostrel::compose::adjust {

using Depth = std::optional<ostrel::color::SampleType>;

// sRGB transfer, no depth, RGB mode (previews of editors).
void apply(const doc::adjust::Adjustment& adjustment, PixelRegion region);
void apply_depth(const doc::adjust::Adjustment& adjustment, PixelRegion region, Transfer transfer,
                 Depth depth);
// The RGB dispatch over all kinds; the mode matters only for the extrapolation of float Curves.
void apply_depth_mode(const doc::adjust::Adjustment& adjustment, PixelRegion region,
                      Transfer transfer, Depth depth, ostrel::color::ColorMode mode);
// The compositor's entry: CMYK and Lab channel adjustments go to their channel forms, all else
// to `apply_depth_mode`. The CMYK colour-balance and hue/saturation path holds one CMYK copy of
// the pixels; when that cannot be allocated nothing changes and the error is returned.
raster::Result<> apply_in(const doc::adjust::Adjustment& adjustment, PixelRegion region,
                          Transfer transfer, Depth depth, ostrel::color::ColorMode mode);

// The same on any buffer holding `pixels` and `rect` (the compositor's `Buffer`).
template <RgbaBuffer B>
void apply(const doc::adjust::Adjustment& adjustment, B& buffer) {
  apply(adjustment, region_of(buffer));
}
template <RgbaBuffer B>
void apply_depth(const doc::adjust::Adjustment& adjustment, B& buffer, Transfer transfer,
                 Depth depth) {
  apply_depth(adjustment, region_of(buffer), transfer, depth);
}
template <RgbaBuffer B>
void apply_depth_mode(const doc::adjust::Adjustment& adjustment, B& buffer, Transfer transfer,
                      Depth depth, ostrel::color::ColorMode mode) {
  apply_depth_mode(adjustment, region_of(buffer), transfer, depth, mode);
}
template <RgbaBuffer B>
raster::Result<> apply_in(const doc::adjust::Adjustment& adjustment, B& buffer, Transfer transfer,
                          Depth depth, ostrel::color::ColorMode mode) {
  return apply_in(adjustment, region_of(buffer), transfer, depth, mode);
}

}  // namespace ostrel::compose::adjust
