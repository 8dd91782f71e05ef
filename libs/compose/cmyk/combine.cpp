// Substitute composites back to inks.
#include "compose/cmyk/combine.hpp"

#include <algorithm>
#include <cmath>

namespace ostrel::compose::cmyk::split {

namespace {

float ink_of(float v) {
  if (!std::isfinite(v)) {
    return 0.0f;
  }
  return std::clamp(1.0f - v, 0.0f, 1.0f);
}

}  // namespace

CmykBuffer combine(const Buffer& a, const Buffer& b) {
  CmykBuffer out;
  out.rect = a.rect;
  out.pixels.resize(a.pixels.size());
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    const Rgba& pa = a.pixels[i];
    float alpha = std::isfinite(pa[3]) ? std::clamp(pa[3], 0.0f, 1.0f) : 0.0f;
    if (!(alpha > 0.0f)) {
      out.pixels[i] = Ink{};
      continue;
    }
    float black = i < b.pixels.size() ? ink_of(b.pixels[i][0]) : 0.0f;
    out.pixels[i] = {ink_of(pa[0]), ink_of(pa[1]), ink_of(pa[2]), black, alpha};
  }
  return out;
}

}  // namespace ostrel::compose::cmyk::split
