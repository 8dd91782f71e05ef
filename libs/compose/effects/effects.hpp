// What the compositor calls of the layer-effect renderer: the effect planes and map sets, the
// distance fields, the blur, the bevel and satin maps, the contour tables and the effect queries.
#pragma once

#include "compose/effects/bevel.hpp"
#include "compose/effects/blur.hpp"
#include "compose/effects/distance.hpp"
#include "compose/effects/luts.hpp"
#include "compose/effects/map.hpp"
#include "compose/effects/queries.hpp"
#include "compose/effects/sharp_edges.hpp"
