// Pattern tiles: conversion through the document's colour mode, quantised storage of very large
// patterns, wrapping bilinear and area sampling, placement, and the per-render tile store.
#include "compose/fill/pattern.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>
#include <string>

#include "base/parallel.hpp"
#include "cms/text.hpp"
#include "color/cmyk.hpp"
#include "color/convert.hpp"
#include "compose/effects/alloc.hpp"

namespace ostrel::compose::pattern {
namespace {

using ostrel::color::ColorMode;
using ostrel::color::SampleType;

constexpr double DEG = 3.14159265358979323846 / 180.0;
constexpr std::uint32_t BAND_ROWS = 256;
constexpr std::uint64_t MAX_OVERFLOW_BYTES = 268435456;

double inverse_scale(float scale) {
  return (std::isfinite(scale) && scale > 0.001f) ? 1.0 / static_cast<double>(scale) : 1.0;
}

// Wraps a whole tile coordinate into 0..size-1.
std::size_t wrap(double c, std::uint32_t size) {
  double m = std::fmod(c, static_cast<double>(size));
  if (m < 0) {
    m += size;
  }
  auto i = static_cast<std::size_t>(static_cast<std::int64_t>(m));
  return i >= size ? size - 1 : i;
}

template <class T>
T quantise(float v, double max) {
  float c = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;  // a NaN gives 0
  double q = std::trunc(static_cast<double>(c) * max + 0.5);
  return static_cast<T>(std::min(q, max));
}

// Passes each pixel through a grey or CMYK document mode and back.
void through_mode(std::span<Rgba> px, ColorMode mode) {
  auto space = ostrel::color::convert::active_cmyk_space();
  bool grey = mode != ColorMode::Cmyk;
  base::parallel_rows(
      0, static_cast<std::int64_t>(px.size()),
      [&](std::int64_t a, std::int64_t b) {
        ostrel::color::convert::with_cmyk_space(space, [&] {
          for (std::int64_t i = a; i < b; ++i) {
            Rgba& p = px[static_cast<std::size_t>(i)];
            if (grey) {
              float g = ostrel::color::convert::rgb_to_gray({p[0], p[1], p[2]});
              p = {g, g, g, p[3]};
            } else {
              auto clamp01 = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
              auto inks = ostrel::color::convert::rgb_to_cmyk(
                  {clamp01(p[0]), clamp01(p[1]), clamp01(p[2])});
              auto rgb = ostrel::color::convert::cmyk_to_rgb(inks);
              p = {rgb[0], rgb[1], rgb[2], p[3]};
            }
          }
        });
      },
      4096);
}

}  // namespace

Placement Placement::make(const geom::Rect& rect, bool link, float phase_x, float phase_y,
                          float scale, float angle_degrees) {
  bool corner = link && !rect.is_empty();
  return anchored(corner, rect.x0, rect.y0, phase_x, phase_y, scale, angle_degrees);
}

Placement Placement::anchored(bool anchored, double anchor_x, double anchor_y, float phase_x,
                              float phase_y, float scale, float angle_degrees) {
  Placement p;
  p.origin_x = (anchored ? anchor_x : 0.0) + static_cast<double>(phase_x);
  p.origin_y = (anchored ? anchor_y : 0.0) + static_cast<double>(phase_y);
  double a = static_cast<double>(angle_degrees) * DEG;
  p.cos = std::cos(a);
  p.sin = std::sin(a);
  p.inv_scale = inverse_scale(scale);
  return p;
}

std::array<double, 2> Placement::map(double x, double y) const {
  double dx = x - origin_x;
  double dy = y - origin_y;
  return {inv_scale * (dx * cos - dy * sin), inv_scale * (dx * sin + dy * cos)};
}

Tile Tile::from_premultiplied(std::uint32_t width, std::uint32_t height, Premultiplied pixels) {
  Tile t;
  t.width_ = width;
  t.height_ = height;
  t.pixels_ = std::move(pixels);
  return t;
}

Rgba Tile::texel(std::size_t index) const {
  if (const auto* f = std::get_if<Premultiplied>(&pixels_)) {
    return (*f)[index];
  }
  Rgba c{};
  if (const auto* q = std::get_if<Straight8>(&pixels_)) {
    for (int k = 0; k < 4; ++k) {
      c[k] = static_cast<float>((*q)[index][k]) / 255.0f;
    }
  } else {
    const auto& w = std::get<Straight16>(pixels_);
    for (int k = 0; k < 4; ++k) {
      c[k] = static_cast<float>(w[index][k]) / 65535.0f;
    }
  }
  return {c[0] * c[3], c[1] * c[3], c[2] * c[3], c[3]};
}

Rgba Tile::sample_premul(double x, double y) const {
  if (width_ == 0 || height_ == 0 || !std::isfinite(x) || !std::isfinite(y)) {
    return {0, 0, 0, 0};
  }
  double xs = x - 0.5;
  double ys = y - 0.5;
  double x0 = std::floor(xs);
  double y0 = std::floor(ys);
  auto fx = static_cast<float>(xs - x0);
  auto fy = static_cast<float>(ys - y0);
  std::size_t c0 = wrap(x0, width_);
  std::size_t c1 = wrap(x0 + 1.0, width_);
  std::size_t r0 = wrap(y0, height_);
  std::size_t r1 = wrap(y0 + 1.0, height_);
  const float weights[4] = {(1.0f - fx) * (1.0f - fy), fx * (1.0f - fy), (1.0f - fx) * fy, fx * fy};
  const std::size_t index[4] = {r0 * width_ + c0, r0 * width_ + c1, r1 * width_ + c0,
                                r1 * width_ + c1};
  Rgba out{0, 0, 0, 0};
  for (int t = 0; t < 4; ++t) {
    if (weights[t] == 0.0f) {
      continue;
    }
    Rgba c = texel(index[t]);
    for (int k = 0; k < 4; ++k) {
      out[k] += weights[t] * c[k];
    }
  }
  return out;
}

Rgba Tile::sample_area(const Placement& placement, double x, double y) const {
  double s = placement.inv_scale;
  float k = std::ceil(static_cast<float>(s));
  Rgba p{0, 0, 0, 0};
  if (k == 1.0f || !std::isfinite(s) || s <= 1.0 + std::ldexp(1.0, -24)) {
    auto uv = placement.map(x, y);
    p = sample_premul(uv[0], uv[1]);
  } else {
    int n = static_cast<int>(std::min(k, 8.0f));
    auto nd = static_cast<double>(n);
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        auto uv = placement.map(x + (i + 0.5) / nd - 0.5, y + (j + 0.5) / nd - 0.5);
        Rgba q = sample_premul(uv[0], uv[1]);
        for (int c = 0; c < 4; ++c) {
          p[c] += q[c];
        }
      }
    }
    auto count = static_cast<float>(n * n);
    for (float& c : p) {
      c /= count;
    }
  }
  float a = p[3];
  if (!(a > 0.0f)) {
    return {0, 0, 0, 0};
  }
  return {p[0] / a, p[1] / a, p[2] / a, std::min(a, 1.0f)};
}

raster::Result<std::vector<Rgba>> render(const Tile& tile, const Placement& placement,
                                         const geom::Rect& rect) {
  std::size_t n = 0;
  if (!effects::checked_area(rect.width(), rect.height(), n)) {
    return std::unexpected(raster::Error::too_large());
  }
  auto out = effects::try_vector<Rgba>(n, Rgba{0, 0, 0, 0});
  if (!out || n == 0) {
    return out;
  }
  std::size_t w = rect.width();
  base::parallel_rows(rect.y0, rect.y1, [&](std::int64_t r0, std::int64_t r1) {
    for (std::int64_t y = r0; y < r1; ++y) {
      Rgba* row = out->data() + static_cast<std::size_t>(y - rect.y0) * w;
      for (std::size_t j = 0; j < w; ++j) {
        row[j] = tile.sample_area(placement, static_cast<double>(rect.x0) + j + 0.5,
                                  static_cast<double>(y) + 0.5);
      }
    }
  });
  return out;
}

bool pattern_rgba_rows(const Pattern& pattern, ColorMode mode, std::uint32_t y0, std::uint32_t y1,
                       std::vector<Rgba>& out) {
  std::uint32_t hi = std::min(y1, pattern.height);
  std::uint32_t lo = std::min(y0, hi);
  out.clear();
  std::uint64_t count = std::uint64_t{pattern.width} * (hi - lo);
  if (count > std::numeric_limits<std::size_t>::max() / sizeof(Rgba) ||
      !raster::admit_reservation(static_cast<std::size_t>(count) * sizeof(Rgba))) {
    return false;
  }
  try {
    out.assign(static_cast<std::size_t>(count), Rgba{0, 0, 0, 0});
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (count == 0) {
    return true;
  }
  geom::Rect rows{
      0, static_cast<std::int32_t>(std::min<std::uint32_t>(lo, geom::Rect::MAX)),
      static_cast<std::int32_t>(std::min<std::uint32_t>(pattern.width, geom::Rect::MAX)),
      static_cast<std::int32_t>(std::min<std::uint32_t>(hi, geom::Rect::MAX))};
  if (!pattern.surface.read_rgba_into(rows, out)) {
    return false;
  }
  bool converts = (mode == ColorMode::Bitmap || mode == ColorMode::Grayscale ||
                   mode == ColorMode::Cmyk || mode == ColorMode::Duotone) &&
                  mode != pattern.surface.format().mode;
  if (converts) {
    through_mode(out, mode);
  }
  return true;
}

std::vector<Rgba> pattern_rgba(const Pattern& pattern, ColorMode mode) {
  std::vector<Rgba> out;
  if (!pattern.is_paintable() || !pattern_rgba_rows(pattern, mode, 0, pattern.height, out)) {
    return {};
  }
  return out;
}

template <class T>
std::optional<std::vector<std::array<T, 4>>> quantized_rgba(const Pattern& pattern,
                                                            ColorMode mode) {
  const double max = static_cast<double>(std::numeric_limits<T>::max());
  auto out = effects::try_vector<std::array<T, 4>>(static_cast<std::size_t>(pattern.pixel_count()));
  if (!out) {
    return std::nullopt;
  }
  std::vector<Rgba> band;
  std::size_t at = 0;
  for (std::uint32_t y = 0; y < pattern.height; y += BAND_ROWS) {
    std::uint32_t end = y + std::min(BAND_ROWS, pattern.height - y);
    if (!pattern_rgba_rows(pattern, mode, y, end, band)) {
      return std::nullopt;
    }
    for (const Rgba& p : band) {
      (*out)[at++] = {quantise<T>(p[0], max), quantise<T>(p[1], max), quantise<T>(p[2], max),
                      quantise<T>(p[3], max)};
    }
  }
  return std::move(*out);
}

template std::optional<std::vector<std::array<std::uint8_t, 4>>> quantized_rgba<std::uint8_t>(
    const Pattern&, ColorMode);
template std::optional<std::vector<std::array<std::uint16_t, 4>>> quantized_rgba<std::uint16_t>(
    const Pattern&, ColorMode);

TileForm tile_form(const Pattern& pattern) {
  if (!pattern.is_paintable()) {
    return TileForm::None;
  }
  if (pattern.pixel_count() > QUANTISED_ABOVE) {
    SampleType s = pattern.surface.format().sample;
    if (s == SampleType::U8) {
      return TileForm::Straight8;
    }
    if (s == SampleType::U16) {
      return TileForm::Straight16;
    }
  }
  return TileForm::Premultiplied;
}

std::optional<Tile> Tile::new_in(const Pattern& pattern, ColorMode mode) {
  TileForm form = tile_form(pattern);
  Tile t;
  t.width_ = pattern.width;
  t.height_ = pattern.height;
  if (form == TileForm::None) {
    return std::nullopt;
  }
  if (form == TileForm::Straight8) {
    auto q = quantized_rgba<std::uint8_t>(pattern, mode);
    if (!q) {
      return std::nullopt;
    }
    t.pixels_ = std::move(*q);
    return t;
  }
  if (form == TileForm::Straight16) {
    auto q = quantized_rgba<std::uint16_t>(pattern, mode);
    if (!q) {
      return std::nullopt;
    }
    t.pixels_ = std::move(*q);
    return t;
  }
  std::vector<Rgba> px;
  if (!pattern_rgba_rows(pattern, mode, 0, pattern.height, px) ||
      px.size() != pattern.pixel_count()) {
    return std::nullopt;
  }
  for (Rgba& p : px) {
    p = {p[0] * p[3], p[1] * p[3], p[2] * p[3], p[3]};
  }
  t.pixels_ = std::move(px);
  return t;
}

PreparedPatterns::PreparedPatterns(std::span<const Pattern> patterns, std::uint64_t budget)
    : patterns_(patterns), budget_(budget) {}

PreparedPatterns& PreparedPatterns::in_mode(ColorMode mode) {
  mode_ = mode;
  return *this;
}

std::uint64_t PreparedPatterns::admitted() const {
  std::lock_guard lock(state_);
  return total_;
}

TileRef PreparedPatterns::get(std::string_view id, std::string_view name) const {
  const Pattern* pattern = doc::pattern::find(patterns_, id, name);
  if (pattern == nullptr || !pattern->is_paintable()) {
    return nullptr;
  }
  std::uint64_t bytes = pattern->working_bytes();
  std::shared_ptr<Slot> slot;
  {
    std::lock_guard lock(state_);
    auto it = slots_.find(pattern);
    if (it != slots_.end()) {
      slot = it->second;
    } else {
      std::uint64_t left = total_ > budget_ ? 0 : budget_ - total_;
      if (left >= bytes && slots_.size() < MAX_SLOTS) {
        slot = std::make_shared<Slot>();
        slots_.emplace(pattern, slot);
        total_ += bytes;
      }
    }
  }
  if (slot) {
    std::call_once(slot->once, [&] {
      auto tile = Tile::new_in(*pattern, mode_);
      if (tile) {
        slot->tile = std::make_shared<const Tile>(std::move(*tile));
      }
    });
    return slot->tile;
  }
  if (bytes > MAX_OVERFLOW_BYTES) {
    return nullptr;
  }
  std::lock_guard lock(overflow_lock_);
  auto it = overflow_.find(pattern);
  if (it != overflow_.end()) {
    if (auto live = it->second.lock()) {
      return live;
    }
  }
  if (!warned_.exchange(true)) {
    // The name comes from the document file: escaped, it cannot drive the terminal or the log.
    std::string shown = cms::text::debug_quote(pattern->display_name());
    std::fprintf(stderr,
                 "ostrel: pattern %s is past this render's pattern memory (%llu MiB) and is "
                 "converted again as tiles need it\n",
                 shown.c_str(), static_cast<unsigned long long>(budget_ / 1048576));
  }
  auto tile = Tile::new_in(*pattern, mode_);
  if (!tile) {
    return nullptr;
  }
  TileRef shared = std::make_shared<const Tile>(std::move(*tile));
  std::erase_if(overflow_, [](const auto& entry) { return entry.second.expired(); });
  overflow_[pattern] = shared;
  return shared;
}

}  // namespace ostrel::compose::pattern
