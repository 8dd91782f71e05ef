// What the compositor calls of the layer-effect renderer: the effect planes, the distance fields,
// the blur and the sharp-edge bevel fields. Further entry points join as their modules land.
#pragma once

#include "compose/effects/blur.hpp"
#include "compose/effects/distance.hpp"
#include "compose/effects/map.hpp"
#include "compose/effects/sharp_edges.hpp"
