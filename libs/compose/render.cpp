// Render entry points and the banded driver.
#include "compose/render.hpp"

#include <algorithm>
#include <mutex>

#include "base/parallel.hpp"
#include "color/convert.hpp"
#include "compose/cmyk/ink_stack.hpp"
#include "compose/composite.hpp"
#include "compose/ctx_effects.hpp"
#include "compose/multichannel.hpp"
#include "compose/native.hpp"
#include "compose/native_lab.hpp"
#include "compose/profile_space.hpp"
#include "compose/render_state.hpp"

namespace ostrel::compose::render {

namespace {

namespace cv = color::convert;

bool too_large(const Rect& rect) {
  return std::uint64_t{rect.width()} * rect.height() > MAX_RENDER_PIXELS;
}

RenderState state_of(const doc::Document& doc) {
  return {cmyk_space(doc), doc.mode == color::ColorMode::Lab, doc.depth == color::SampleType::F32};
}

// One rectangle: the document's backdrop, then the whole stack, with the document's state set.
void render_into(const doc::Document& doc, Buffer& buffer, const Ctx& ctx,
                 const RenderState& state) {
  with_state(state, [&] {
    buffer = multichannel::backdrop(doc, buffer.rect);
    composite::composite_stack_at(doc.layers, buffer, ctx, true, false);
  });
}

// The tiles of one band, left to right.
std::vector<Rect> band_tiles(const Rect& band, std::int32_t b) {
  std::vector<Rect> tiles;
  for (std::int64_t x = band.x0; x < band.x1; x += b) {
    tiles.push_back({static_cast<std::int32_t>(x), band.y0,
                     static_cast<std::int32_t>(std::min<std::int64_t>(band.x1, x + b)), band.y1});
  }
  return tiles;
}

void copy_tile(Buffer& result, const Buffer& tile) {
  const std::size_t w = result.width();
  const std::size_t tw = tile.width();
  for (std::int64_t y = tile.rect.y0; y < tile.rect.y1; ++y) {
    const Rgba* src = tile.pixels.data() + static_cast<std::size_t>(y - tile.rect.y0) * tw;
    Rgba* dst = result.pixels.data() + static_cast<std::size_t>(y - result.rect.y0) * w +
                static_cast<std::size_t>(tile.rect.x0 - result.rect.x0);
    std::copy(src, src + tw, dst);
  }
}

}  // namespace

cv::CmykSpaceRef cmyk_space(const doc::Document& doc) {
  if (doc.mode != color::ColorMode::Cmyk || !doc.icc_profile) {
    return nullptr;
  }
  return cmyk_space_of(*doc.icc_profile);
}

Buffer render_tiled_with(const doc::Document& doc, const Rect& rect, std::int32_t band_rows,
                         const Ctx& ctx) {
  const std::int32_t b = std::max(band_rows, 1);
  if (rect.is_empty()) {
    return Buffer::transparent(rect);
  }
  if (too_large(rect)) {
    return Buffer::transparent(Rect{});
  }
  if (auto native = native::render_cmyk(doc, rect, b)) {
    return std::move(*native);
  }
  if (auto native = native_lab::render_lab(doc, rect, b)) {
    return std::move(*native);
  }
  const RenderState state = state_of(doc);
  ctx.set_fx_clip(rect);
  if (rect.width() <= static_cast<std::uint32_t>(b) &&
      rect.height() <= static_cast<std::uint32_t>(b)) {
    Buffer buffer;
    buffer.rect = rect;
    render_into(doc, buffer, ctx, state);
    return buffer;
  }
  ctx::prepare_effects(doc.layers, rect, [&](const doc::Layer& layer) {
    with_state(state, [&] { fx::prepare_maps(layer, rect, ctx); });
  });
  Buffer result = Buffer::uninitialised(rect);
  const std::size_t n_bands =
      (rect.height() + static_cast<std::uint32_t>(b) - 1) / static_cast<std::uint32_t>(b);
  const auto threads = static_cast<std::size_t>(std::max(1, base::pool_threads()));
  auto band_rect = [&](std::size_t i) {
    const std::int64_t top = rect.y0 + static_cast<std::int64_t>(i) * b;
    return Rect{rect.x0, static_cast<std::int32_t>(top), rect.x1,
                static_cast<std::int32_t>(std::min<std::int64_t>(rect.y1, top + b))};
  };
  auto render_tile = [&](const Rect& t, Buffer& tile) {
    tile.rect = t;
    render_into(doc, tile, ctx, state);
  };
  if (n_bands < 2 * threads) {
    std::vector<std::mutex> locks(n_bands);
    base::parallel_for(n_bands, [&](std::size_t i) {
      const std::vector<Rect> tiles = band_tiles(band_rect(i), b);
      base::parallel_for(tiles.size(), [&](std::size_t k) {
        Buffer tile;
        render_tile(tiles[k], tile);
        std::lock_guard lock(locks[i]);
        copy_tile(result, tile);
      });
    });
  } else {
    base::parallel_for(n_bands, [&](std::size_t i) {
      Buffer tile;
      for (const Rect& t : band_tiles(band_rect(i), b)) {
        render_tile(t, tile);
        copy_tile(result, tile);
      }
    });
  }
  return result;
}

Buffer render_tiled(const doc::Document& doc, const Rect& rect, std::int32_t band_rows) {
  const Ctx ctx = Ctx::for_doc(doc);
  return render_tiled_with(doc, rect, band_rows, ctx);
}

Buffer render(const doc::Document& doc, const Rect& rect) { return render_tiled(doc, rect, TILE); }

Buffer flatten(const doc::Document& doc) { return render_tiled(doc, doc.bounds(), TILE); }

Rendered render_reported(const doc::Document& doc, const Rect& rect) {
  const Ctx ctx = Ctx::for_doc(doc);
  Buffer buffer = render_tiled_with(doc, rect, TILE, ctx);
  return {std::move(buffer), ctx.report().items()};
}

Buffer render_layer(const doc::Layer& layer, const Rect& rect) {
  if (too_large(rect)) {
    return Buffer::transparent(Rect{});
  }
  Buffer buffer = Buffer::transparent(rect);
  const Ctx ctx = Ctx::for_layer(layer, rect);
  composite::composite_stack_at(std::span<const doc::Layer>(&layer, 1), buffer, ctx, true, false);
  return buffer;
}

Buffer render_layer_in(const doc::Document& doc, const doc::Layer& layer, const Rect& rect) {
  if (rect.is_empty()) {
    return Buffer::transparent(rect);
  }
  if (too_large(rect)) {
    return Buffer::transparent(Rect{});
  }
  const Ctx ctx = Ctx::for_doc(doc).without_document();
  Buffer buffer = Buffer::transparent(rect);
  with_state(state_of(doc), [&] {
    composite::composite_stack_at(std::span<const doc::Layer>(&layer, 1), buffer, ctx, true, false);
  });
  return buffer;
}

std::vector<const doc::Layer*> visible_layers(std::span<const doc::Layer> layers) {
  std::vector<const doc::Layer*> out;
  // Explicit stack of (list, next index), so that no nesting depth can exhaust the call stack.
  std::vector<std::pair<std::span<const doc::Layer>, std::size_t>> stack{{layers, 0}};
  while (!stack.empty()) {
    auto& [list, next] = stack.back();
    if (next >= list.size()) {
      stack.pop_back();
      continue;
    }
    const doc::Layer& layer = list[next++];
    if (!layer.visible) {
      continue;
    }
    out.push_back(&layer);
    if (const auto* children = layer.children()) {
      stack.emplace_back(std::span<const doc::Layer>(*children), 0);
    }
  }
  return out;
}

void push_ink_pixel(std::vector<float>& samples, const std::array<float, 5>& pixel,
                    const std::optional<std::array<float, 4>>& background_ink,
                    const color::PixelFormat& format, std::span<const float> default_pixel) {
  const float a = pixel[4];
  if (!background_ink && format.alpha && !(a > 0.0f) && default_pixel.size() == format.channels()) {
    samples.insert(samples.end(), default_pixel.begin(), default_pixel.end());
    return;
  }
  for (int k = 0; k < 4; ++k) {
    samples.push_back(background_ink && a < 1.0f ? a * pixel[k] + (1.0f - a) * (*background_ink)[k]
                                                 : pixel[k]);
  }
  if (format.alpha) {
    samples.push_back(background_ink ? 1.0f : a);
  }
}

namespace {

// The RGB route's pixel conversion into the samples of `format`, rows in parallel with the
// document's CMYK space set in every task.
void convert_band(const Buffer& band, const color::PixelFormat& format,
                  const std::vector<float>& default_pixel, const cv::CmykSpaceRef& space,
                  std::vector<float>& samples) {
  const std::size_t ch = format.channels();
  samples.resize(band.pixels.size() * ch);
  const std::size_t w = std::max<std::size_t>(band.width(), 1);
  const bool keep_default = format.alpha && default_pixel.size() == ch;
  base::parallel_for(band.height(), [&](std::size_t row) {
    cv::with_cmyk_space(space, [&] {
      for (std::size_t x = 0; x < w && row * w + x < band.pixels.size(); ++x) {
        const std::size_t i = row * w + x;
        const Rgba& p = band.pixels[i];
        float* out = samples.data() + i * ch;
        if (keep_default && !(p[3] > 0.0f)) {
          std::copy(default_pixel.begin(), default_pixel.end(), out);
          continue;
        }
        std::size_t c = 0;
        switch (format.mode) {
          case color::ColorMode::Bitmap:
          case color::ColorMode::Grayscale:
          case color::ColorMode::Duotone:
            out[c++] = cv::rgb_to_gray({p[0], p[1], p[2]});
            break;
          case color::ColorMode::Cmyk: {
            auto ink = cv::rgb_to_cmyk({std::clamp(p[0], 0.0f, 1.0f), std::clamp(p[1], 0.0f, 1.0f),
                                        std::clamp(p[2], 0.0f, 1.0f)});
            for (float v : ink) {
              out[c++] = v;
            }
            break;
          }
          case color::ColorMode::Lab: {
            auto lab = cv::srgb_to_lab({p[0], p[1], p[2]});
            out[c++] = lab[0] / 100.0f;
            out[c++] = (lab[1] + 128.0f) / 255.0f;
            out[c++] = (lab[2] + 128.0f) / 255.0f;
            break;
          }
          default:
            out[c++] = p[0];
            out[c++] = p[1];
            out[c++] = p[2];
            break;
        }
        if (format.alpha) {
          out[c] = p[3];
        }
      }
    });
  });
}

}  // namespace

raster::Surface composite_to_surface(const doc::Document& doc, const Rect& rect,
                                     const color::PixelFormat& format,
                                     const std::optional<Rgb>& background) {
  const bool white = background && *background == Rgb{1.0f, 1.0f, 1.0f};
  if (!background || white) {
    if (auto native = native::flatten_cmyk(doc, rect, format, white)) {
      return std::move(*native);
    }
    if (auto native = native_lab::flatten_lab(doc, rect, format, white)) {
      return std::move(*native);
    }
  }
  raster::Surface surface(format);
  const std::vector<float> default_pixel = surface.default_pixel();
  const cv::CmykSpaceRef space = doc.mode == color::ColorMode::Cmyk ? cmyk_space(doc) : nullptr;
  std::vector<float> samples;
  if (doc.mode == color::ColorMode::Cmyk && format.mode == color::ColorMode::Cmyk &&
      cmyk::renders_inks(doc)) {
    std::optional<std::array<float, 4>> background_ink;
    if (white) {
      background_ink = std::array<float, 4>{0.0f, 0.0f, 0.0f, 0.0f};
    } else if (background) {
      background_ink = cv::with_cmyk_space(space, [&] {
        return cv::rgb_to_cmyk({std::clamp((*background)[0], 0.0f, 1.0f),
                                std::clamp((*background)[1], 0.0f, 1.0f),
                                std::clamp((*background)[2], 0.0f, 1.0f)});
      });
    }
    cmyk::render_cmyk_bands_with(doc, rect, 0, [&](cmyk::CmykBuffer&& band) {
      samples.clear();
      for (const cmyk::Ink& p : band.pixels) {
        push_ink_pixel(samples, p, background_ink, format, default_pixel);
      }
      (void)surface.write_region(band.rect, samples);
      return true;
    });
    surface.prune();
    return surface;
  }
  struct NoError {};
  (void)render_bands<NoError>(doc, rect, 0, [&](Buffer&& band) -> std::expected<void, NoError> {
    if (background) {
      band = band.over_background(*background);
    }
    convert_band(band, format, default_pixel, space, samples);
    (void)surface.write_region(band.rect, samples);
    return {};
  });
  surface.prune();
  return surface;
}

raster::Surface flatten_to_surface(const doc::Document& doc, const color::PixelFormat& format,
                                   const std::optional<Rgb>& background) {
  return composite_to_surface(doc, doc.bounds(), format, background);
}

}  // namespace ostrel::compose::render
