// RGB substitutes of CMYK surfaces: each of the three RGB channels carries the complement
// (1 - ink) of one ink chosen by a channel map, so that the RGB compositor can composite inks.
// Only stored tiles are converted; the rest is covered by the converted default pixel.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "raster/surface.hpp"

namespace ostrel::compose::cmyk::split {

// Ink index per substitute channel (red, green, blue): 0 cyan, 1 magenta, 2 yellow, 3 black.
using ChannelMap = std::array<std::uint32_t, 3>;
inline constexpr ChannelMap COLOUR_INKS{0, 1, 2};
inline constexpr ChannelMap BLACK_INK{3, 3, 3};

// 1 - values[k] when k is inside the list and the value is finite, else 1; not clamped.
float brightness(std::span<const float> values, std::uint32_t k);

// The substitute of a surface: a plain copy unless its mode is Cmyk; otherwise an RGB surface of
// the same sample type and alpha whose channels carry the mapped inks' complements. A stored
// transparent pixel that differs from the source's default pixel still differs from the
// substitute's default pixel.
raster::Surface stand_in_surface(const raster::Surface& surface, const ChannelMap& map);

}  // namespace ostrel::compose::cmyk::split
