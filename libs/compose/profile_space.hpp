// The CMYK conversion space of a document's ICC profile. Spaces are cached by the identity of the
// profile buffer they were built from; documents hold their profile as shared bytes, so the
// buffer handed to the space cache is kept here per distinct profile and found again by content.
#pragma once

#include "color/cmyk.hpp"
#include "doc/shared_bytes.hpp"

namespace ostrel::compose {

// The space of the profile, or none when it gives none.
color::convert::CmykSpaceRef cmyk_space_of(const doc::SharedBytes& profile);

}  // namespace ostrel::compose
