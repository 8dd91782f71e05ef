// Substitute surfaces, converted tile by tile in chunks of about eight million pixels.
#include "compose/cmyk/stand_in_surface.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/parallel.hpp"

namespace ostrel::compose::cmyk::split {

namespace {

constexpr std::uint64_t CHUNK_PIXELS = std::uint64_t{1} << 23;

}  // namespace

float brightness(std::span<const float> values, std::uint32_t k) {
  if (k < values.size() && std::isfinite(values[k])) {
    return 1.0f - values[k];
  }
  return 1.0f;
}

raster::Surface stand_in_surface(const raster::Surface& surface, const ChannelMap& map) {
  const color::PixelFormat source = surface.format();
  if (source.mode != color::ColorMode::Cmyk) {
    return surface;
  }
  const std::size_t n = std::max<std::size_t>(source.channels(), 1);
  const bool alpha = source.alpha;
  const color::PixelFormat target{color::ColorMode::Rgb, source.sample, alpha};
  const std::size_t out_ch = target.channels();
  const std::vector<float> d = surface.default_pixel();
  std::vector<float> nd{brightness(d, map[0]), brightness(d, map[1]), brightness(d, map[2])};
  if (alpha) {
    nd.push_back(d.size() >= 5 ? d[4] : 0.0f);
  }
  raster::Surface out = raster::Surface::with_default(target, nd);
  std::vector<geom::Rect> rects;
  for (const auto& entry : surface.tiles()) {
    rects.push_back(entry.coord.rect());
  }
  std::size_t next = 0;
  while (next < rects.size()) {
    std::size_t end = next;
    std::uint64_t sum = 0;
    while (end < rects.size()) {
      sum += std::uint64_t{rects[end].width()} * rects[end].height();
      ++end;
      if (sum >= CHUNK_PIXELS) {
        break;
      }
    }
    std::vector<std::vector<float>> results(end - next);
    base::parallel_for(end - next, [&](std::size_t k) {
      const geom::Rect& r = rects[next + k];
      std::vector<float> samples;
      surface.read_region_into(r, samples);
      const std::size_t count = samples.size() / n;
      std::vector<float>& o = results[k];
      o.reserve(count * out_ch);
      for (std::size_t i = 0; i < count; ++i) {
        std::span<const float> p(samples.data() + i * n, n);
        const std::size_t first = o.size();
        o.push_back(brightness(p, map[0]));
        o.push_back(brightness(p, map[1]));
        o.push_back(brightness(p, map[2]));
        if (!alpha) {
          continue;
        }
        o.push_back(n >= 5 ? p[4] : 0.0f);
        if (n >= 5 && p[4] == 0.0f) {
          const bool differs = d.size() != n || !std::equal(p.begin(), p.end(), d.begin());
          const bool equals_default = std::equal(o.begin() + static_cast<std::ptrdiff_t>(first),
                                                 o.end(), nd.begin(), nd.end());
          if (differs && equals_default) {
            o[first] = o[first] > 0.5f ? 0.0f : 1.0f;
          }
        }
      }
    });
    for (std::size_t k = 0; k < results.size(); ++k) {
      (void)out.write_region(rects[next + k], results[k]);
    }
    next = end;
  }
  return out;
}

}  // namespace ostrel::compose::cmyk::split
