// Banded rendering: how large regions are cut into row bands and square tiles on the worker pool,
// and the band height rule every band loop of the compositor shares.
#pragma once

#include <cstdint>

namespace ostrel::compose::render {

// The band height for a region `width` pixels wide: the requested rows when above 0, else about
// eight million pixels' worth; rounded up to a multiple of 256 between 256 and 16,777,216.
std::uint32_t band_rows_for(std::uint32_t width, std::int32_t rows);

}  // namespace ostrel::compose::render
