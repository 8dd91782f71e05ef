// The native Lab stack: pixel items in stored Lab values.
#include "compose/native_lab.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "color/convert.hpp"

#include "compose/bands.hpp"
#include "compose/spans.hpp"

namespace ostrel::compose::native_lab {

namespace {

constexpr float NEUTRAL = 128.0f / 255.0f;

float clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

}  // namespace

std::optional<LabStack> LabStack::make(const doc::Document& doc) {
  if (doc.mode != color::ColorMode::Lab) {
    return std::nullopt;
  }
  LabStack stack;
  if (!native::collect(doc.layers, color::ColorMode::Lab, doc.depth, true, stack.items, 0)) {
    return std::nullopt;
  }
  if (auto q = composite::adjustment_quantum(doc.depth)) {
    stack.quantise = true;
    stack.quantum = *q;
  }
  return stack;
}

void LabStack::composite(const Rect& rect, std::vector<Rgba>& pixels, std::vector<float>& samples,
                         std::vector<float>& mask_values) const {
  const std::size_t n = pixel_count(rect);
  pixels.assign(n, Rgba{0.0f, NEUTRAL, NEUTRAL, 0.0f});
  for (const native::Item& item : items) {
    if (item.lab_op) {
      if (!(item.opacity > 0.0f)) {
        continue;
      }
      if (item.mask) {
        item.mask->values_into(rect, mask_values);
      } else {
        mask_values.assign(n, 1.0f);
      }
      for (std::size_t i = 0; i < n; ++i) {
        Rgba& p = pixels[i];
        if (!(p[3] > 0.0f)) {
          continue;
        }
        const float t = item.opacity * clamp01(mask_values[i]);
        if (!(t > 0.0f)) {
          continue;
        }
        std::array<float, 3> v{p[0], p[1], p[2]};
        item.lab_op(v);
        for (int k = 0; k < 3; ++k) {
          const float mixed = p[k] + t * (v[k] - p[k]);
          p[k] = quantise ? std::floor(mixed * quantum + 0.5f) / quantum : mixed;
        }
      }
      continue;
    }
    native::mix_item(item, rect, std::span<Rgba>(pixels), samples, mask_values);
  }
}

std::optional<Buffer> render_lab(const doc::Document& doc, const Rect& rect, std::int32_t rows) {
  std::optional<LabStack> stack = LabStack::make(doc);
  if (!stack || std::none_of(stack->items.begin(), stack->items.end(),
                             [](const native::Item& i) { return i.adjustment != nullptr; })) {
    return std::nullopt;
  }
  Buffer out = Buffer::transparent(rect);
  if (rect.is_empty()) {
    return out;
  }
  const std::size_t w = rect.width();
  native::for_each_row_band(rect, rows, [&](const Rect& chunk) {
    std::vector<Rgba> pixels;
    std::vector<float> samples;
    std::vector<float> mask_values;
    stack->composite(chunk, pixels, samples, mask_values);
    Rgba* dst = out.pixels.data() + static_cast<std::size_t>(chunk.y0 - rect.y0) * w;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      const Rgba& p = pixels[i];
      if (p[3] > 0.0f) {
        const auto rgb = color::convert::lab_to_srgb(
            {p[0] * 100.0f, p[1] * 255.0f - 128.0f, p[2] * 255.0f - 128.0f});
        dst[i] = {rgb[0], rgb[1], rgb[2], p[3]};
      }
    }
  });
  return out;
}

std::optional<raster::Surface> flatten_lab(const doc::Document& doc, const Rect& rect,
                                           const color::PixelFormat& format, bool white) {
  if (format.mode != color::ColorMode::Lab) {
    return std::nullopt;
  }
  std::optional<LabStack> stack = LabStack::make(doc);
  if (!stack) {
    return std::nullopt;
  }
  raster::Surface surface(format);
  if (rect.is_empty()) {
    return surface;
  }
  const std::size_t ch = format.channels();
  const std::vector<float> d = surface.default_pixel();
  const std::uint32_t rows = render::band_rows_for(rect.width(), 0);
  std::vector<Rgba> pixels;
  std::vector<float> scratch;
  std::vector<float> mask_values;
  std::vector<float> out;
  for (std::int64_t y = rect.y0; y < rect.y1;) {
    const std::int64_t bottom = std::min<std::int64_t>(rect.y1, y + rows);
    const Rect band{rect.x0, static_cast<std::int32_t>(y), rect.x1,
                    static_cast<std::int32_t>(bottom)};
    stack->composite(band, pixels, scratch, mask_values);
    out.clear();
    out.reserve(pixels.size() * ch);
    for (const Rgba& p : pixels) {
      const float a = p[3];
      if (white) {
        out.push_back(a * p[0] + (1.0f - a));
        out.push_back(a * p[1] + (1.0f - a) * NEUTRAL);
        out.push_back(a * p[2] + (1.0f - a) * NEUTRAL);
        if (format.alpha) {
          out.push_back(1.0f);
        }
      } else if (!(a > 0.0f)) {
        for (std::size_t k = 0; k < ch; ++k) {
          out.push_back(k < d.size() ? d[k] : 0.0f);
        }
      } else {
        out.insert(out.end(), p.begin(), p.begin() + 3);
        if (format.alpha) {
          out.push_back(a);
        }
      }
    }
    (void)surface.write_region(band, out);
    y = bottom;
  }
  surface.prune();
  return surface;
}

}  // namespace ostrel::compose::native_lab
