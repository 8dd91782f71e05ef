// Point-sampled shrinking of rasters.
#include "compose/proxy.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "base/parallel.hpp"
#include "compose/fx_entry.hpp"
#include "compose/render.hpp"

namespace ostrel::compose::proxy {

namespace {

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

std::int64_t ceil_div(std::int64_t a, std::int64_t b) { return -floor_div(-a, b); }

std::int32_t sat(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

raster::Surface downsample(const raster::Surface& surface, std::uint32_t n) {
  if (n <= 1) {
    return surface;
  }
  raster::Surface out = raster::Surface::with_default(surface.format(), surface.default_pixel());
  const geom::Rect c = surface.content_bounds();
  if (c.is_empty()) {
    return out;
  }
  const std::int64_t f = std::min(n, MAX_FACTOR);
  const std::int32_t dx0 = sat(floor_div(c.x0, f));
  const std::int32_t dx1 = sat(ceil_div(c.x1, f));
  const std::int32_t dy0 = sat(floor_div(c.y0, f));
  const std::int32_t dy1 = sat(ceil_div(c.y1, f));
  const std::size_t bpp = surface.format().bytes_per_pixel();
  const auto width = static_cast<std::size_t>(std::int64_t{dx1} - dx0);
  const geom::Rect source_cols{sat(std::int64_t{dx0} * f), 0, sat(std::int64_t{dx1} * f), 1};
  // Destination rows in bands of up to 256, each band written at once.
  for (std::int64_t band = dy0; band < dy1; band += 256) {
    const std::int64_t band_end = std::min<std::int64_t>(dy1, band + 256);
    const auto rows = static_cast<std::size_t>(band_end - band);
    std::vector<std::uint8_t> bytes(rows * width * bpp);
    base::parallel_for(rows, [&](std::size_t r) {
      const std::int32_t y = sat((band + static_cast<std::int64_t>(r)) * f);
      geom::Rect row{source_cols.x0, y, source_cols.x1, sat(std::int64_t{y} + 1)};
      std::vector<std::uint8_t> src = surface.to_interleaved(row);
      const std::size_t src_pixels = src.size() / bpp;
      if (src_pixels == 0) {
        return;
      }
      for (std::size_t x = 0; x < width; ++x) {
        std::size_t at = std::min(x * static_cast<std::size_t>(f), src_pixels - 1);
        std::memcpy(bytes.data() + (r * width + x) * bpp, src.data() + at * bpp, bpp);
      }
    });
    geom::Rect dst{dx0, static_cast<std::int32_t>(band), dx1, static_cast<std::int32_t>(band_end)};
    (void)out.write_interleaved(dst, bytes);
  }
  return out;
}

namespace {

std::int32_t div_up(std::int32_t v, std::int64_t n) { return sat(ceil_div(v, n)); }

void shrink_one(doc::Layer& layer, std::uint32_t n) {
  if (layer.mask) {
    layer.mask->surface = downsample(layer.mask->surface, n);
  }
  if (raster::Surface* s = layer.surface_mut()) {
    *s = downsample(*s, n);
  }
  if (auto* smart = std::get_if<doc::SmartObject>(&layer.content.value)) {
    if (smart->cache) {
      smart->cache = downsample(*smart->cache, n);
    }
    if (smart->filter_mask) {
      smart->filter_mask->surface = downsample(smart->filter_mask->surface, n);
    }
    const double k = 1.0 / static_cast<double>(n);
    smart->transform = geom::Affine::scale(k).mul(smart->transform);
    if (smart->perspective) {
      for (std::size_t i = 0; i < 6; ++i) {
        (*smart->perspective)[i] *= k;
      }
    }
  }
  if (doc::comps::Artboard* board = layer.artboard_mut()) {
    const std::int64_t f = n;
    board->rect = {div_up(board->rect.x0, f), div_up(board->rect.y0, f), div_up(board->rect.x1, f),
                   div_up(board->rect.y1, f)};
  }
}

}  // namespace

void shrink_layer(doc::Layer& layer, std::uint32_t n) {
  if (n <= 1) {
    return;
  }
  // An explicit stack, so that no nesting depth can exhaust the call stack.
  std::vector<doc::Layer*> pending{&layer};
  while (!pending.empty()) {
    doc::Layer* l = pending.back();
    pending.pop_back();
    shrink_one(*l, n);
    if (auto* children = l->children_mut()) {
      for (doc::Layer& child : *children) {
        pending.push_back(&child);
      }
    }
  }
}

doc::Document proxy_document(const doc::Document& doc, std::uint32_t n) {
  doc::Document out = doc;
  if (n <= 1) {
    return out;
  }
  out.width = static_cast<std::uint32_t>((std::uint64_t{doc.width} + n - 1) / n);
  out.height = static_cast<std::uint32_t>((std::uint64_t{doc.height} + n - 1) / n);
  for (doc::Layer& layer : out.layers) {
    shrink_layer(layer, n);
  }
  for (doc::AlphaChannel& channel : out.channels) {
    channel.surface = downsample(channel.surface, n);
  }
  if (out.selection) {
    out.selection = downsample(*out.selection, n);
  }
  if (out.quick_mask) {
    out.quick_mask->surface = downsample(out.quick_mask->surface, n);
  }
  return out;
}

bool proxy_faithful(const doc::Document& doc) {
  for (const doc::Layer* layer : render::visible_layers(doc.layers)) {
    if (fx::has_effects(*layer)) {
      return false;
    }
    if (layer->vector_mask && layer->vector_mask->enabled && !layer->vector_mask->path.is_empty()) {
      return false;
    }
  }
  return true;
}

}  // namespace ostrel::compose::proxy
