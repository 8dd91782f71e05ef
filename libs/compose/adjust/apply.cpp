// The per-kind kernels of the adjustment applier and the CMYK and Lab routing.
//
// Each kind prepares its tables once, then runs one typed pixel loop chosen before the loop
// (float or integer document, with or without dither), never switching per pixel.
#include "compose/adjust/apply.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

#include "color/blend.hpp"
#include "color/cmyk.hpp"
#include "compose/adjust/bands.hpp"
#include "compose/adjust/channels.hpp"
#include "compose/adjust/color.hpp"
#include "compose/adjust/hue_ranges.hpp"
#include "compose/adjust/rows_avx2.hpp"
#include "compose/adjust/tone.hpp"
#include "compose/effects/alloc.hpp"

namespace ostrel::compose::adjust {
namespace {

namespace da = doc::adjust;
using ostrel::color::ColorMode;
using ostrel::color::SampleType;
using ostrel::color::convert::Cmyk;

constexpr float HDR_CEILING = 3.4028235e38f;

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Every pixel that adjusts: rgb = f(rgb).
template <class F>
void map_rgb(PixelRegion region, F f) {
  for_each_band(region, [&](std::span<Rgba> px, std::size_t) {
    for (Rgba& p : px) {
      if (adjusts(p)) {
        Rgb out = f(Rgb{p[0], p[1], p[2]});
        p[0] = out[0];
        p[1] = out[1];
        p[2] = out[2];
      }
    }
  });
}

// The same with the pixel's document position.
template <class F>
void map_rgb_at(PixelRegion region, F f) {
  for_each_band(region, [&](std::span<Rgba> px, std::size_t first) {
    for (std::size_t i = 0; i < px.size(); ++i) {
      Rgba& p = px[i];
      if (adjusts(p)) {
        Rgb out = f(Rgb{p[0], p[1], p[2]}, region.x_of(first + i), region.y_of(first + i));
        p[0] = out[0];
        p[1] = out[1];
        p[2] = out[2];
      }
    }
  });
}

// Every channel of every pixel that adjusts: v = f(v).
template <class F>
void map_channels(PixelRegion region, F f) {
  for_each_band(region, [&](std::span<Rgba> px, std::size_t) {
    for (Rgba& p : px) {
      if (adjusts(p)) {
        p[0] = f(p[0]);
        p[1] = f(p[1]);
        p[2] = f(p[2]);
      }
    }
  });
}

Rgb dither(Rgb c, std::int32_t x, std::int32_t y) {
  float d = color::bayer4(x, y) / 255.0f;
  return {clamp01(c[0] + d), clamp01(c[1] + d), clamp01(c[2] + d)};
}

void brightness_contrast(const da::BrightnessContrast& bc, PixelRegion region, Depth depth) {
  if (!bc.legacy) {
    tone::Table t = tone::modern_lut(bc.brightness, bc.contrast);
    map_channels(region, [&](float v) { return tone::lut(t, clamp01(v)); });
  } else if (depth == SampleType::F32) {
    auto p = channels::legacy_brightness_contrast_hdr(bc.brightness, bc.contrast);
    map_channels(region,
                 [&](float v) { return channels::legacy_brightness_contrast_hdr_at(p, v); });
  } else {
    auto p = channels::legacy_brightness_contrast(bc.brightness, bc.contrast);
    map_channels(region, [&](float v) { return channels::legacy_brightness_contrast_at(p, v); });
  }
}

void tone_path(const da::Adjustment& a, tone::ToneSpace space, PixelRegion region, Depth depth,
               ColorMode mode) {
  tone::Flags ident = tone::float_tone_identity(a, depth);
  if (ident[0] && ident[1] && ident[2]) {
    return;
  }
  tone::ToneTables tables = tone::tone_luts_depth(a, depth);
  tone::apply_tone(region, space, tables, ident, tone::float_tone_extrapolates(a, depth, mode));
}

void levels_float(const da::Levels& lv, PixelRegion region) {
  const da::LevelsChannel id;
  bool m = lv.master == id;
  bool c[3] = {lv.per_channel[0] == id, lv.per_channel[1] == id, lv.per_channel[2] == id};
  if (m && c[0] && c[1] && c[2]) {
    return;
  }
  map_rgb(region, [&](Rgb rgb) {
    for (int k = 0; k < 3; ++k) {
      if (!c[k]) {
        rgb[k] = tone::levels_float(lv.per_channel[k], rgb[k]);
      }
      if (!m) {
        rgb[k] = tone::levels_float(lv.master, rgb[k]);
      }
    }
    return rgb;
  });
}

void exposure(const da::Exposure& ex, PixelRegion region, Transfer transfer, Depth depth) {
  float e = std::pow(2.0f, ex.exposure);
  float g = ex.gamma > 0.01f ? ex.gamma : 0.01f;
  float offset = ex.offset;
  if (depth == SampleType::F32) {
    map_channels(region, [=](float v) {
      float b = v * e + offset;
      if (g == 1.0f) {
        return b;
      }
      float sign = b > 0.0f ? 1.0f : (b < 0.0f ? -1.0f : (std::isnan(b) ? b : 0.0f));
      return sign * std::pow(std::fabs(b), 1.0f / g);
    });
    return;
  }
  Transfer t = Transfer::for_exposure(transfer);
  map_channels(region, [=](float v) {
    float a = t.decode(v);
    float b = a * e + offset;
    b = b > 0.0f ? b : 0.0f;
    if (g != 1.0f) {
      b = std::pow(b, 1.0f / g);
    }
    return clamp01(t.encode(b));
  });
}

void hue_saturation(const da::HueSaturation& hs, PixelRegion region, Depth depth) {
  bool neutral = std::all_of(hs.ranges.begin(), hs.ranges.end(),
                             [](const da::HueRange& r) { return r.is_neutral(); });
  float light = std::clamp(hs.lightness / 100.0f, -1.0f, 1.0f);
  if (hs.colorize || neutral) {
    float sat = color::colorize_saturation(
        hs.colorize, depth, std::clamp(hs.saturation / 100.0f, -1.0f, 1.0f), hs.lightness / 100.0f);
    map_rgb(region, [&](Rgb rgb) {
      Rgb c = color::hue_saturation_in(rgb, hs.colorize, depth, hs.hue, sat, light);
      return color::range_lightness(c, 0.0f);
    });
    return;
  }
  color::HueRangePass pass = color::HueRangePass::make(hs, depth);
  for_each_band(region, [&](std::span<Rgba> px, std::size_t) { color::hue_ranges_rows(pass, px); });
}

void black_white(const da::BlackWhite& bw, PixelRegion region, Depth depth) {
  bool hdr = depth == SampleType::F32;
  float limit = hdr ? 16.0f : 1.0f;
  auto gray = [&](Rgb rgb) {
    return std::clamp(color::black_white_gray(rgb, bw.weights), 0.0f, limit);
  };
  if (!bw.tint) {
    map_rgb(region, [&](Rgb rgb) {
      float g = gray(rgb);
      return Rgb{g, g, g};
    });
  } else if (hdr) {
    Rgb tint = *bw.tint;
    map_rgb(region, [&](Rgb rgb) {
      float g = gray(rgb);
      return ostrel::color::blend::blend_rgb_within(ostrel::color::blend::BlendMode::Color,
                                                    Rgb{g, g, g}, tint, HDR_CEILING);
    });
  } else {
    Rgb tint = *bw.tint;
    map_rgb(region, [&](Rgb rgb) {
      Rgb c = ostrel::color::blend::set_lum(tint, gray(rgb));
      return Rgb{clamp01(c[0]), clamp01(c[1]), clamp01(c[2])};
    });
  }
}

void photo_filter(const da::PhotoFilter& pf, PixelRegion region, Transfer transfer, Depth depth) {
  using ostrel::color::convert::mat3_mul;
  if (depth == SampleType::F32) {
    auto m = color::photo_filter_matrix(pf.color, pf.preserve_luminosity, pf.density);
    map_rgb(region, [&](Rgb rgb) { return mat3_mul(m, rgb); });
    return;
  }
  auto m = color::photo_filter_matrix(pf.color, false, pf.density);
  bool keep = pf.preserve_luminosity;
  map_rgb(region, [&](Rgb rgb) {
    Rgb lin{transfer.decode(rgb[0]), transfer.decode(rgb[1]), transfer.decode(rgb[2])};
    Rgb mixed = mat3_mul(m, lin);
    Rgb out{transfer.encode(mixed[0]), transfer.encode(mixed[1]), transfer.encode(mixed[2])};
    if (keep) {
      out = ostrel::color::blend::set_lum_within(
          out, 0.3f * rgb[0] + 0.59f * rgb[1] + 0.11f * rgb[2], 1.0f);
    }
    return Rgb{clamp01(out[0]), clamp01(out[1]), clamp01(out[2])};
  });
}

void channel_mixer(const da::ChannelMixer& cm, PixelRegion region, Depth depth) {
  auto rows = cm.matrix;
  bool hdr = depth == SampleType::F32;
  if (hdr) {
    for (auto& row : rows) {
      for (int k = 0; k < 3; ++k) {
        row[k] = std::trunc(row[k] * 1024.0f) / 1024.0f;
      }
      row[3] = row[3] * 255.0f / 512.0f;
    }
  }
  auto sum = [](const std::array<float, 4>& m, Rgb c) {
    return m[0] * c[0] + m[1] * c[1] + m[2] * c[2] + m[3];
  };
  if (cm.monochrome) {
    if (hdr) {
      map_rgb(region, [&](Rgb c) {
        float v = sum(rows[0], c);
        return Rgb{v, v, v};
      });
    } else {
      map_rgb(region, [&](Rgb c) {
        float v = clamp01(sum(rows[0], c));
        return Rgb{v, v, v};
      });
    }
  } else if (hdr) {
    map_rgb(region, [&](Rgb c) { return Rgb{sum(rows[0], c), sum(rows[1], c), sum(rows[2], c)}; });
  } else {
    map_rgb(region, [&](Rgb c) {
      return Rgb{clamp01(sum(rows[0], c)), clamp01(sum(rows[1], c)), clamp01(sum(rows[2], c))};
    });
  }
}

void color_lookup(const da::ColorLookup& cl, PixelRegion region) {
  auto table = da::lookup_table(cl);
  if (!table) {
    return;
  }
  std::span<const float> samples = *table;
  std::uint32_t size = cl.size;
  bool tetra = cl.tetrahedral;
  if (cl.dither) {
    map_rgb_at(region, [&](Rgb rgb, std::int32_t x, std::int32_t y) {
      return dither(color::lut3d_sample(samples, size, rgb, tetra), x, y);
    });
  } else if (tetra && size >= 2 && size <= 512 &&
             samples.size() >= std::size_t{size} * size * size * 3 && rows::has_avx2()) {
    for_each_band(region, [&](std::span<Rgba> px, std::size_t) {
      rows::lut3d_tetra_avx2(px, samples.data(), size);
    });
  } else {
    map_rgb(region, [&](Rgb rgb) { return color::lut3d_sample(samples, size, rgb, tetra); });
  }
}

void gradient_map(const da::GradientMap& gm, PixelRegion region) {
  auto pos = [&](Rgb c) {
    float l = 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2];
    return gm.reverse ? 1.0f - l : l;
  };
  if (gm.dither) {
    map_rgb_at(region, [&](Rgb rgb, std::int32_t x, std::int32_t y) {
      return dither(color::gradient(gm.stops, pos(rgb)), x, y);
    });
  } else {
    map_rgb(region, [&](Rgb rgb) { return color::gradient(gm.stops, pos(rgb)); });
  }
}

raster::Result<> cmyk_route(const da::Adjustment& a, PixelRegion region, Depth depth) {
  using namespace ostrel::color::convert;
  if (const auto* bc = std::get_if<da::BrightnessContrast>(&a.value)) {
    tone::Table t = channels::ink_brightness_contrast_lut(bc->legacy, bc->brightness, bc->contrast);
    map_rgb(region, [&](Rgb rgb) {
      Cmyk inks = rgb_to_cmyk({clamp01(rgb[0]), clamp01(rgb[1]), clamp01(rgb[2])});
      for (float& ink : inks) {
        ink = channels::ink_through(t, ink);
      }
      return cmyk_to_rgb(inks);
    });
    return {};
  }
  if (channels::cmy_adjustment(a)) {
    auto inks = effects::try_vector<Cmyk>(region.pixels.size());
    if (!inks) {
      return std::unexpected(inks.error());
    }
    Cmyk* out = inks->data();
    for_each_band(region, [&](std::span<Rgba> px, std::size_t first) {
      for (std::size_t i = 0; i < px.size(); ++i) {
        const Rgba& p = px[i];
        out[first + i] = rgb_to_cmyk({clamp01(p[0]), clamp01(p[1]), clamp01(p[2])});
      }
    });
    try {
      channels::apply_cmy(a, *inks);
    } catch (const std::bad_alloc&) {
      return std::unexpected(raster::Error::out_of_memory(region.pixels.size() * sizeof(Rgba)));
    }
    for_each_band(region, [&](std::span<Rgba> px, std::size_t first) {
      for (std::size_t i = 0; i < px.size(); ++i) {
        Rgba& p = px[i];
        if (adjusts(p)) {
          Rgb c = cmyk_to_rgb(out[first + i]);
          p[0] = c[0];
          p[1] = c[1];
          p[2] = c[2];
        }
      }
    });
    return {};
  }
  map_rgb(region, [&](Rgb rgb) {
    Cmyk inks = rgb_to_cmyk({clamp01(rgb[0]), clamp01(rgb[1]), clamp01(rgb[2])});
    channels::stored_channels(a, ColorMode::Cmyk, depth, inks);
    return cmyk_to_rgb(inks);
  });
  return {};
}

}  // namespace

void apply(const da::Adjustment& adjustment, PixelRegion region) {
  apply_depth_mode(adjustment, region, Transfer::srgb(), std::nullopt, ColorMode::Rgb);
}

void apply_depth(const da::Adjustment& adjustment, PixelRegion region, Transfer transfer,
                 Depth depth) {
  apply_depth_mode(adjustment, region, transfer, depth, ColorMode::Rgb);
}

void apply_depth_mode(const da::Adjustment& adjustment, PixelRegion region, Transfer transfer,
                      Depth depth, ColorMode mode) {
  const auto& v = adjustment.value;
  bool hdr = depth == SampleType::F32;
  if (const auto* bc = std::get_if<da::BrightnessContrast>(&v)) {
    brightness_contrast(*bc, region, depth);
  } else if (const auto* lv = std::get_if<da::Levels>(&v)) {
    if (lv->space == tone::ToneSpace::Rgb && hdr) {
      levels_float(*lv, region);
    } else {
      tone_path(adjustment, lv->space, region, depth, mode);
    }
  } else if (const auto* cv = std::get_if<da::Curves>(&v)) {
    tone_path(adjustment, cv->space, region, depth, mode);
  } else if (const auto* ex = std::get_if<da::Exposure>(&v)) {
    exposure(*ex, region, transfer, depth);
  } else if (const auto* vb = std::get_if<da::Vibrance>(&v)) {
    float limit = hdr ? std::numeric_limits<float>::infinity() : 1.0f;
    float vib = vb->vibrance / 100.0f;
    float sat = vb->saturation / 100.0f;
    map_rgb(region, [&](Rgb rgb) { return color::vibrance_px(rgb, transfer, vib, sat, limit); });
  } else if (const auto* hs = std::get_if<da::HueSaturation>(&v)) {
    hue_saturation(*hs, region, depth);
  } else if (const auto* cb = std::get_if<da::ColorBalance>(&v)) {
    auto curves = color::BalanceCurve::rgb({cb->shadows, cb->midtones, cb->highlights},
                                           cb->preserve_luminosity);
    map_rgb(region, [&](Rgb rgb) {
      return Rgb{curves[0].eval(rgb[0]), curves[1].eval(rgb[1]), curves[2].eval(rgb[2])};
    });
  } else if (const auto* bw = std::get_if<da::BlackWhite>(&v)) {
    black_white(*bw, region, depth);
  } else if (const auto* pf = std::get_if<da::PhotoFilter>(&v)) {
    photo_filter(*pf, region, transfer, depth);
  } else if (const auto* cm = std::get_if<da::ChannelMixer>(&v)) {
    channel_mixer(*cm, region, depth);
  } else if (const auto* cl = std::get_if<da::ColorLookup>(&v)) {
    color_lookup(*cl, region);
  } else if (std::holds_alternative<da::Invert>(v)) {
    map_channels(region, [](float c) { return 1.0f - c; });
  } else if (const auto* po = std::get_if<da::Posterize>(&v)) {
    std::uint32_t levels = po->levels;
    map_channels(region, [&](float c) { return tone::posterize_in(levels, depth, c); });
  } else if (const auto* th = std::get_if<da::Threshold>(&v)) {
    float level = th->level;
    map_rgb(region, [&](Rgb rgb) {
      float w = channels::threshold_white(rgb, depth, level) ? 1.0f : 0.0f;
      return Rgb{w, w, w};
    });
  } else if (const auto* gm = std::get_if<da::GradientMap>(&v)) {
    gradient_map(*gm, region);
  } else if (const auto* sc = std::get_if<da::SelectiveColor>(&v)) {
    bool relative = sc->relative;
    map_rgb(region,
            [&](Rgb rgb) { return color::selective_color(rgb, relative, sc->adjustments); });
  }
}

raster::Result<> apply_in(const da::Adjustment& adjustment, PixelRegion region, Transfer transfer,
                          Depth depth, ColorMode mode) {
  if (mode == ColorMode::Cmyk && channels::cmyk_channel_adjustment(adjustment)) {
    return cmyk_route(adjustment, region, depth);
  }
  if (mode == ColorMode::Lab && channels::lab_channel_adjustment(adjustment)) {
    channels::apply_lab(adjustment, region, depth);
    return {};
  }
  apply_depth_mode(adjustment, region, transfer, depth, mode);
  return {};
}

}  // namespace ostrel::compose::adjust
