// Multichannel inks: the channels of a Multichannel document printed on white paper, plain
// channels in black, spot channels in their own colour; the backdrop every render of such a
// document starts from. Every other mode starts from transparency.
#pragma once

#include "compose/buffer.hpp"
#include "doc/document.hpp"

namespace ostrel::compose::multichannel {

// The ink picture for a Multichannel document, a transparent buffer for every other mode.
Buffer backdrop(const doc::Document& doc, const Rect& rect);
// The ink picture of the document's channels over white paper; opaque.
Buffer inks(const doc::Document& doc, const Rect& rect);

}  // namespace ostrel::compose::multichannel
