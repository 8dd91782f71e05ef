// The pixel loop of every adjustment: the region's rows in bands on the worker pool, each band
// run with the caller's CMYK conversion space (pool tasks do not inherit it).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/parallel.hpp"
#include "color/cmyk.hpp"
#include "compose/adjust/region.hpp"

namespace ostrel::compose::adjust {

// f(pixels of the band, index of the band's first pixel in the region).
template <class F>
void for_each_band(PixelRegion region, F&& f) {
  std::size_t w = region.row_width();
  auto rows = static_cast<std::int64_t>((region.pixels.size() + w - 1) / w);
  auto space = ostrel::color::convert::active_cmyk_space();
  base::parallel_rows(0, rows, [&](std::int64_t r0, std::int64_t r1) {
    ostrel::color::convert::with_cmyk_space(space, [&] {
      std::size_t begin = static_cast<std::size_t>(r0) * w;
      std::size_t end = std::min(static_cast<std::size_t>(r1) * w, region.pixels.size());
      f(region.pixels.subspan(begin, end - begin), begin);
    });
  });
}

}  // namespace ostrel::compose::adjust
