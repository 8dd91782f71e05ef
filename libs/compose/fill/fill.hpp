// What the compositor calls of the fill renderer: pattern tiles and the per-render pattern store,
// and gradient ramps.
#pragma once

#include "compose/fill/pattern.hpp"
#include "compose/fill/ramp.hpp"
