// Span blending into the backdrop.
#include "compose/spans.hpp"

#include <algorithm>
#include <cmath>

#include "compose/psblend.hpp"

namespace ostrel::compose::composite {

float dissolve_noise(std::int32_t x, std::int32_t y) {
  auto ux = static_cast<std::uint32_t>(x);
  auto uy = static_cast<std::uint32_t>(y);
  std::uint32_t h = (ux * 0x8DA6B343u) ^ (uy * 0xD8163841u) ^ 0x9E3779B9u;
  h = (h ^ (h >> 15)) * 0x2C1B3C6Du;
  h = h ^ (h >> 12);
  return static_cast<float>(h & 0xFFFFu) / 65536.0f;
}

std::optional<float> adjustment_quantum(color::SampleType sample) {
  switch (sample) {
    case color::SampleType::U8:
      return 255.0f;
    case color::SampleType::U16:
      return 32768.0f;
    case color::SampleType::F32:
      break;
  }
  return std::nullopt;
}

void quantize(Buffer& buffer, float q) {
  for (Rgba& p : buffer.pixels) {
    for (float& v : p) {
      v = std::floor(v * q + 0.5f) / q;
    }
  }
}

void blend_span_g(std::span<Rgba> dst, std::span<const Rgba> src, std::int32_t x, std::int32_t y,
                  BlendMode mode, float opacity, float gamma) {
  if (mode == BlendMode::Normal && gamma == 1.0f && !psblend::lab_mix()) {
    psblend::composite_normal_rgb_span(dst, src, opacity);
    return;
  }
  if (mode == BlendMode::Dissolve) {
    const std::size_t n = std::min(dst.size(), src.size());
    for (std::size_t i = 0; i < n; ++i) {
      const Rgba& s = src[i];
      if (!(s[3] > 0.0f)) {
        continue;
      }
      auto xi =
          static_cast<std::int32_t>(static_cast<std::uint32_t>(x) + static_cast<std::uint32_t>(i));
      float a = dissolve_noise(xi, y) < opacity * s[3] ? 1.0f : 0.0f;
      dst[i] = psblend::composite(BlendMode::Normal, dst[i], {s[0], s[1], s[2], a}, 1.0f);
    }
    return;
  }
  psblend::composite_span(mode, dst, src, opacity, gamma);
}

void blend_span_fill(std::span<Rgba> dst, std::span<const Rgba> src, std::int32_t x, std::int32_t y,
                     BlendMode mode, float opacity, float fill, float gamma) {
  if (fill >= 1.0f || !psblend::fill_is_special(mode)) {
    blend_span_g(dst, src, x, y, mode, opacity * fill, gamma);
    return;
  }
  psblend::composite_fill_span(mode, dst, src, opacity, fill, gamma);
}

void blend_into(Buffer& dst, const Buffer& src, BlendMode mode, float opacity) {
  blend_into_g(dst, src, mode, opacity, 1.0f);
}

void blend_into_g(Buffer& dst, const Buffer& src, BlendMode mode, float opacity, float gamma) {
  for_rows(dst, src,
           [&](std::span<Rgba> d, std::span<const Rgba> s, std::int32_t x, std::int32_t y) {
             blend_span_g(d, s, x, y, mode, opacity, gamma);
           });
}

void blend_into_fill(Buffer& dst, const Buffer& src, BlendMode mode, float opacity, float fill,
                     float gamma) {
  for_rows(dst, src,
           [&](std::span<Rgba> d, std::span<const Rgba> s, std::int32_t x, std::int32_t y) {
             blend_span_fill(d, s, x, y, mode, opacity, fill, gamma);
           });
}

void blend_back(Buffer& dst, const Buffer& adjusted, BlendMode mode, float weight,
                std::optional<std::span<const float>> mask, float fill) {
  if (!mask && !(weight > 0.0f)) {
    return;
  }
  std::size_t n = std::min(dst.pixels.size(), adjusted.pixels.size());
  if (mask) {
    n = std::min(n, mask->size());
  }
  for (std::size_t i = 0; i < n; ++i) {
    const float w = mask ? weight * (*mask)[i] : weight;
    if (!(w > 0.0f)) {
      continue;
    }
    Rgba& b = dst.pixels[i];
    const Rgba& a = adjusted.pixels[i];
    Rgb c{a[0], a[1], a[2]};
    if (mode != BlendMode::Normal) {
      c = psblend::blend_rgb_fill(mode, {b[0], b[1], b[2]}, c, fill);
    }
    for (int k = 0; k < 3; ++k) {
      b[k] = b[k] * (1.0f - w) + c[k] * w;
    }
  }
}

}  // namespace ostrel::compose::composite
