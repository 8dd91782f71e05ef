// Recombining the RGB composites of the two substitute documents of a CMYK document into inks:
// substitute A carries cyan, magenta and yellow as complements in red, green and blue, substitute
// B carries black in red.
#pragma once

#include "compose/buffer.hpp"
#include "compose/cmyk/ink_buffer.hpp"

namespace ostrel::compose::cmyk::split {

// Ink pixels of `a`'s rectangle: alpha from `a` (non-finite as 0, clamped), inks 1 - channel
// clamped to 0..1 (a non-finite channel gives 0); transparent where the alpha is not above 0.
CmykBuffer combine(const Buffer& a, const Buffer& b);

}  // namespace ostrel::compose::cmyk::split
