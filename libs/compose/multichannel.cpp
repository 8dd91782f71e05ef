// Multichannel ink pictures.
#include "compose/multichannel.hpp"

#include <algorithm>
#include <vector>

#include "compose/bounds.hpp"

namespace ostrel::compose::multichannel {

Buffer backdrop(const doc::Document& doc, const Rect& rect) {
  if (doc.mode == color::ColorMode::Multichannel) {
    return inks(doc, rect);
  }
  return Buffer::transparent(rect);
}

Buffer inks(const doc::Document& doc, const Rect& rect) {
  Buffer paper = Buffer::filled(rect, {1.0f, 1.0f, 1.0f, 1.0f});
  std::vector<float> samples;
  for (const doc::AlphaChannel& channel : doc.channels) {
    Rgb ink{0.0f, 0.0f, 0.0f};
    float solidity = 0.0f;
    const bool spot = channel.spot.has_value();
    if (spot) {
      ink = channel.spot->color.to_rgb();
      solidity = std::clamp(channel.spot->solidity, 0.0f, 1.0f);
      if (bounds::content_bounds(channel.surface).intersect(rect).is_empty()) {
        continue;
      }
    }
    channel.surface.read_region_into(rect, samples);
    const std::size_t ch = std::max<std::size_t>(channel.surface.channels(), 1);
    for (std::size_t i = 0; i < paper.pixels.size() && i * ch < samples.size(); ++i) {
      const float v = samples[i * ch];
      const float t = std::clamp(spot ? v : 1.0f - v, 0.0f, 1.0f);
      if (!(t > 0.0f)) {
        continue;
      }
      const float k = solidity * t;
      Rgba& p = paper.pixels[i];
      for (int c = 0; c < 3; ++c) {
        p[c] = k * ink[c] + (1.0f - k) * p[c] * ((1.0f - t) + t * ink[c]);
      }
    }
  }
  return paper;
}

}  // namespace ostrel::compose::multichannel
