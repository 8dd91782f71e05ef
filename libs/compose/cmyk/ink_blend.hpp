// Ink blending: one ink pixel laid over another. Inks are turned into light values (1 - ink),
// blended with the RGB formulas of the compositor as if they were colour channels (cyan, magenta
// and yellow as one triple, black as a grey), and turned back; an ink equal to one of the inputs
// comes back bit for bit. Opacity, the special fill-opacity modes, text gamma and Dissolve follow
// the RGB compositor.
#pragma once

#include <array>
#include <span>

#include "color/blend_mode.hpp"
#include "compose/cmyk/ink_buffer.hpp"

namespace ostrel::compose::cmyk {

using color::blend::BlendMode;
using Inks = std::array<float, 4>;

// The blend function of the mode on four inks (backdrop first).
Inks blend_ink(BlendMode mode, const Ink& backdrop, const Ink& source);

// The over operator with a blend mode; Pass Through blends as Normal.
Ink composite_ink(BlendMode mode, const Ink& backdrop, const Ink& source, float opacity,
                  float gamma);

// As `composite_ink`, with the special treatment of fill opacity for the special fill modes.
Ink composite_ink_fill(BlendMode mode, const Ink& backdrop, const Ink& source, float opacity,
                       float fill, float gamma);

// Composites a layer's pixels (paired by index with the buffer's) with its mode, opacity and fill
// opacity; Dissolve replaces whole pixels by the opaque source inks at fixed positions.
void blend_into_fill(CmykBuffer& buffer, std::span<const Ink> source, BlendMode mode, float opacity,
                     float fill, float gamma);

// The dissolve test of pixel index i of a buffer: its document position's noise below `t`.
bool dissolves(const CmykBuffer& buffer, std::size_t i, float t);

}  // namespace ostrel::compose::cmyk
