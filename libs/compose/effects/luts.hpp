// Lookup tables and small geometry of the effect maps: contour tables (plain, ranged for glows,
// reversed for satin, with an identity fallback for bevels), the interpolating lookup, the light
// offset of shadows and satin, the split of a size into dilation and blur, and the glow gradient
// gain. The GPU compositor produces the same values from the same functions.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "compose/effects/map.hpp"
#include "doc/effects/contour.hpp"
#include "doc/effects/effect.hpp"
#include "doc/effects/glow_stroke.hpp"
#include "doc/effects/shadow_satin.hpp"

namespace ostrel::compose::effects::paint {

using Table = std::vector<float>;

// x clamped to 0..1, linear between neighbouring entries: T[i] + (p - i) (T[j] - T[i]).
float lut_at(std::span<const float> table, float x);
// None for the linear contour, else its 4096-entry table.
std::optional<Table> contour_lut(const doc::effects::Contour& contour);
// The contour squeezed into the first `range` of the input (held at its end beyond); the plain
// contour when the range is 0.999 or more or not finite.
std::optional<Table> ranged_lut(const doc::effects::Contour& contour, float range);
std::optional<Table> glow_lut(const doc::effects::Glow& glow);
// The satin contour read backwards from its last entry: T[i] = |C[n - 1 - i] - C[n - 1]|.
std::optional<Table> satin_lut(const doc::effects::Satin& satin);
// The contour's table, or the identity ramp; never none.
Table bevel_contour_lut(const doc::effects::Contour& contour);
// Every value through the table; the map unchanged without one.
void apply_lut(Map& map, const std::optional<Table>& table);

// (round(-cos a x d), round(sin a x d)), halves away from zero, a in degrees.
std::pair<float, float> offset(float angle_degrees, float distance);
// The dilation radius and the blur size of a spread.
std::pair<float, float> spread_split(float size, float spread);
// (1 / g, 1, g) with g = clamp(range, 0.01, 1)^2; g = 1 for a range that is not finite.
std::array<float, 3> glow_gradient_gain(float range);
// Whether the effect paints in Dissolve mode (a bevel: either of its sides).
bool dissolves(const doc::effects::Effect& effect);

}  // namespace ostrel::compose::effects::paint
