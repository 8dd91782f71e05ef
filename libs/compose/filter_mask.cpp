// Filter mask mixing and its inverse, tile by tile.
#include "compose/filter_mask.hpp"

#include <algorithm>
#include <vector>

#include "base/parallel.hpp"
#include "compose/bounds.hpp"

namespace ostrel::compose::filter_mask {

namespace {

float clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// One pixel: u and s in, the result out; n channels, alpha last when `alpha`.
using PixelRule = void (*)(const float* u, const float* s, float k, float* out, std::size_t n,
                           bool alpha);

void mix_pixel(const float* u, const float* f, float k, float* out, std::size_t n, bool alpha) {
  if (!alpha) {
    for (std::size_t c = 0; c < n; ++c) {
      out[c] = u[c] + k * (f[c] - u[c]);
    }
    return;
  }
  const std::size_t cc = n - 1;
  const float ua = u[cc];
  const float fa = f[cc];
  const float a = ua + k * (fa - ua);
  out[cc] = a;
  for (std::size_t c = 0; c < cc; ++c) {
    out[c] = a > 0.0f ? clamp01((u[c] * ua + k * (f[c] * fa - u[c] * ua)) / a) : 0.0f;
  }
}

void unmix_pixel(const float* u, const float* x, float k, float* out, std::size_t n, bool alpha) {
  const std::size_t cc = alpha ? n - 1 : n;
  if (k < 1.0f / 1024.0f) {
    if (!alpha || u[cc] > 0.0f) {
      std::copy(u, u + n, out);
    }
    return;
  }
  if (!alpha) {
    for (std::size_t c = 0; c < n; ++c) {
      out[c] = clamp01(u[c] + (x[c] - u[c]) / k);
    }
    return;
  }
  const float ua = u[cc];
  const float xa = x[cc];
  const float a = clamp01(ua + (xa - ua) / k);
  if (!(a > 0.0f)) {
    return;
  }
  out[cc] = a;
  for (std::size_t c = 0; c < cc; ++c) {
    out[c] = clamp01((u[c] * ua + (x[c] * xa - u[c] * ua) / k) / a);
  }
}

raster::Surface combine(const raster::Surface& u, const raster::Surface& s,
                        const doc::LayerMask& mask, PixelRule rule) {
  raster::Surface out = s;
  const geom::Rect region = bounds::content_bounds(u).union_with(bounds::content_bounds(s));
  if (region.is_empty() || u.format() != s.format()) {
    return out;
  }
  const bool alpha = s.format().alpha;
  const std::size_t n = s.channels();
  const bool same_default = std::ranges::equal(u.default_bytes(), s.default_bytes());
  std::vector<geom::Rect> parts;
  for (geom::TileCoord c : region.tiles()) {
    const geom::Rect r = c.rect().intersect(region);
    if (r.is_empty()) {
      continue;
    }
    if (!u.has_tiles_in(r) && !s.has_tiles_in(r) && (same_default || alpha)) {
      continue;
    }
    parts.push_back(r);
  }
  std::vector<std::vector<float>> results(parts.size());
  base::parallel_for(parts.size(), [&](std::size_t i) {
    const geom::Rect& r = parts[i];
    std::vector<float> us = u.read_region(r);
    std::vector<float> ss = s.read_region(r);
    std::vector<float> k;
    mask.values_into(r, k);
    const std::size_t count = std::size_t{r.width()} * r.height();
    std::vector<float>& o = results[i];
    o.assign(count * n, 0.0f);
    for (std::size_t p = 0; p < count; ++p) {
      const float kv = clamp01(p < k.size() ? k[p] : 1.0f);
      rule(us.data() + p * n, ss.data() + p * n, kv, o.data() + p * n, n, alpha);
    }
  });
  for (std::size_t i = 0; i < parts.size(); ++i) {
    (void)out.write_region(parts[i], results[i]);
  }
  out.prune();
  return out;
}

}  // namespace

raster::Surface mix(const raster::Surface& unfiltered, const raster::Surface& filtered,
                    const doc::LayerMask& mask) {
  return combine(unfiltered, filtered, mask, mix_pixel);
}

raster::Surface unmix(const raster::Surface& unfiltered, const raster::Surface& mixed,
                      const doc::LayerMask& mask) {
  return combine(unfiltered, mixed, mask, unmix_pixel);
}

}  // namespace ostrel::compose::filter_mask
