// Lab and ink forms of the channel adjustments, legacy brightness/contrast and thresholds.
#include "compose/adjust/channels.hpp"

#include <algorithm>
#include <cmath>

#include "compose/adjust/apply.hpp"
#include "compose/adjust/bands.hpp"
#include "compose/adjust/color.hpp"

namespace ostrel::compose::adjust::channels {
namespace {

namespace da = doc::adjust;
using ostrel::color::ColorMode;
using ostrel::color::SampleType;

constexpr float NEUTRAL = 128.0f / 255.0f;
constexpr float PIVOT_HDR = 127.0f / 255.0f;

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

template <class T>
bool holds(const da::Adjustment& a) {
  return std::holds_alternative<T>(a.value);
}

bool colorizing(const da::Adjustment& a) {
  const auto* hs = std::get_if<da::HueSaturation>(&a.value);
  return hs != nullptr && hs->colorize;
}

float threshold_code(float level) { return std::round(level * 255.0f); }

}  // namespace

bool lab_channel_adjustment(const da::Adjustment& a) {
  return holds<da::BrightnessContrast>(a) || holds<da::Invert>(a) || holds<da::Posterize>(a) ||
         holds<da::Threshold>(a) || holds<da::GradientMap>(a);
}

bool cmyk_channel_adjustment(const da::Adjustment& a) {
  return holds<da::BrightnessContrast>(a) || cmy_adjustment(a) || stored_channel_adjustment(a);
}

bool cmy_adjustment(const da::Adjustment& a) {
  return holds<da::ColorBalance>(a) || (holds<da::HueSaturation>(a) && !colorizing(a));
}

bool stored_channel_adjustment(const da::Adjustment& a) {
  return holds<da::Invert>(a) || holds<da::Posterize>(a) || holds<da::Threshold>(a);
}

Lab3 lab_norm(Rgb rgb) {
  auto lab = ostrel::color::convert::srgb_to_lab(rgb);
  return {lab[0] / 100.0f, (lab[1] + 128.0f) / 255.0f, (lab[2] + 128.0f) / 255.0f};
}

Rgb lab_denorm(Lab3 lab) {
  return ostrel::color::convert::lab_to_srgb(
      {lab[0] * 100.0f, lab[1] * 255.0f - 128.0f, lab[2] * 255.0f - 128.0f});
}

LegacyBc legacy_brightness_contrast(float brightness, float contrast) {
  float c = std::clamp(contrast, -100.0f, 99.0f);
  float k = c / 100.0f;
  LegacyBc p;
  if (c >= 0.0f) {
    p.pre = brightness / 255.0f;
    p.gain = 1.0f / (1.0f - k);
    p.post = 0.0f;
  } else {
    p.pre = 0.0f;
    p.gain = 1.0f + k;
    p.post = brightness / 255.0f;
  }
  p.pivot = NEUTRAL;
  return p;
}

LegacyBc legacy_brightness_contrast_hdr(float brightness, float contrast) {
  LegacyBc p = legacy_brightness_contrast(brightness, contrast);
  p.pivot = PIVOT_HDR;
  return p;
}

float legacy_brightness_contrast_at(const LegacyBc& p, float v) {
  return clamp01(p.pivot + (v + p.pre - p.pivot) * p.gain + p.post);
}

float legacy_brightness_contrast_hdr_at(const LegacyBc& p, float v) {
  return p.post + PIVOT_HDR + p.gain * (v + p.pre - PIVOT_HDR);
}

tone::Table ink_brightness_contrast_lut(bool legacy, float brightness, float contrast) {
  if (!legacy) {
    return tone::modern_lut(brightness, contrast);
  }
  LegacyBc p = legacy_brightness_contrast(brightness, contrast);
  tone::Table t(tone::TABLE_SIZE);
  for (std::size_t i = 0; i < t.size(); ++i) {
    float u = static_cast<float>(i) / 4095.0f;
    t[i] = clamp01(PIVOT_HDR + (u + p.pre - PIVOT_HDR) * p.gain + p.post);
  }
  return t;
}

float ink_through(std::span<const float> table, float ink) {
  return 1.0f - tone::lut(table, 1.0f - ink);
}

Rgb ink_luma(std::span<const float> inks) {
  auto ink = [&](std::size_t i) { return i < inks.size() ? clamp01(inks[i]) : 0.0f; };
  float k = 1.0f - ink(3);
  return {(1.0f - ink(0)) * k, (1.0f - ink(1)) * k, (1.0f - ink(2)) * k};
}

bool threshold_white(Rgb rgb, Depth depth, float level) {
  float t = threshold_code(level);
  if (depth == SampleType::F32) {
    return (0.3f * rgb[0] + 0.59f * rgb[1] + 0.11f * rgb[2]) * 255.0f >= t;
  }
  double scale = depth == SampleType::U16 ? 32768.0 : 255.0;
  double q[3];
  for (int k = 0; k < 3; ++k) {
    q[k] = std::round(static_cast<double>(clamp01(rgb[k])) * scale);
  }
  double sum = 30.0 * q[0] + 59.0 * q[1] + 11.0 * q[2];
  if (depth == SampleType::U16) {
    return sum >= std::round(static_cast<double>(t) * 32768.0 / 255.0) * 100.0;
  }
  return sum > 100.0 * static_cast<double>(t) - 50.0;
}

void stored_channels(const da::Adjustment& a, ColorMode mode, Depth depth,
                     std::span<float> values) {
  bool lab = mode == ColorMode::Lab && values.size() == 3;
  if (holds<da::Invert>(a)) {
    bool exact_ab = lab && (depth == SampleType::U16 || depth == SampleType::F32);
    for (std::size_t i = 0; i < values.size(); ++i) {
      float v = clamp01(values[i]);
      values[i] = (exact_ab && i > 0) ? 256.0f / 255.0f - v : 1.0f - v;
    }
    return;
  }
  if (const auto* p = std::get_if<da::Posterize>(&a.value)) {
    for (float& v : values) {
      v = mode == ColorMode::Cmyk ? 1.0f - tone::posterize_in(p->levels, depth, 1.0f - v)
                                  : tone::posterize_in(p->levels, depth, v);
    }
    return;
  }
  if (const auto* th = std::get_if<da::Threshold>(&a.value)) {
    float t = threshold_code(th->level);
    if (mode == ColorMode::Lab) {
      if (values.size() >= 1) {
        values[0] = std::round(clamp01(values[0]) * 255.0f) >= t ? 1.0f : 0.0f;
      }
      for (std::size_t i = 1; i < values.size() && i < 3; ++i) {
        values[i] = NEUTRAL;
      }
      return;
    }
    Rgb light = ink_luma(values.subspan(0, std::min<std::size_t>(values.size(), 4)));
    bool black = std::round(ostrel::color::convert::rgb_to_gray(light) * 255.0f) < t;
    const float out[4] = {0.0f, 0.0f, 0.0f, black ? 1.0f : 0.0f};
    for (std::size_t i = 0; i < values.size() && i < 4; ++i) {
      values[i] = out[i];
    }
  }
}

void apply_lab(const da::Adjustment& a, PixelRegion region, Depth depth) {
  if (const auto* bc = std::get_if<da::BrightnessContrast>(&a.value)) {
    LegacyBc p = legacy_brightness_contrast(bc->brightness, bc->contrast);
    tone::Table table;
    if (!bc->legacy) {
      table = tone::modern_lut(bc->brightness, bc->contrast);
    }
    for_each_band(region, [&](std::span<Rgba> px, std::size_t) {
      for (Rgba& q : px) {
        if (!adjusts(q)) {
          continue;
        }
        Lab3 lab = lab_norm({q[0], q[1], q[2]});
        float v = lab[0];
        float next = bc->legacy ? clamp01(p.post + p.pivot + (v + p.pre - p.pivot) * p.gain)
                                : tone::lut(table, v);
        if (next == v) {
          continue;
        }
        Rgb old = lab_denorm(lab);
        Rgb now = lab_denorm({next, lab[1], lab[2]});
        for (int k = 0; k < 3; ++k) {
          q[k] = clamp01(q[k] + now[k] - old[k]);
        }
      }
    });
    return;
  }
  if (holds<da::Invert>(a) || holds<da::Posterize>(a)) {
    for_each_band(region, [&](std::span<Rgba> px, std::size_t) {
      for (Rgba& q : px) {
        if (!adjusts(q)) {
          continue;
        }
        Lab3 lab = lab_norm({q[0], q[1], q[2]});
        stored_channels(a, ColorMode::Lab, depth, lab);
        Rgb out = lab_denorm(lab);
        q[0] = out[0];
        q[1] = out[1];
        q[2] = out[2];
      }
    });
    return;
  }
  if (const auto* th = std::get_if<da::Threshold>(&a.value)) {
    float t = threshold_code(th->level);
    for_each_band(region, [&](std::span<Rgba> px, std::size_t) {
      for (Rgba& q : px) {
        if (!adjusts(q)) {
          continue;
        }
        float l = lab_norm({q[0], q[1], q[2]})[0];
        float v = t <= std::round(clamp01(l) * 255.0f) ? 1.0f : 0.0f;
        q[0] = q[1] = q[2] = v;
      }
    });
    return;
  }
  if (const auto* gm = std::get_if<da::GradientMap>(&a.value)) {
    for_each_band(region, [&](std::span<Rgba> px, std::size_t first) {
      for (std::size_t i = 0; i < px.size(); ++i) {
        Rgba& q = px[i];
        if (!adjusts(q)) {
          continue;
        }
        float t = clamp01(ostrel::color::convert::srgb_to_lab({q[0], q[1], q[2]})[0] / 100.0f);
        if (gm->reverse) {
          t = 1.0f - t;
        }
        Rgb c = color::gradient(gm->stops, t);
        if (gm->dither) {
          float d = color::bayer4(region.x_of(first + i), region.y_of(first + i)) / 255.0f;
          for (float& v : c) {
            v = clamp01(v + d);
          }
        }
        q[0] = c[0];
        q[1] = c[1];
        q[2] = c[2];
      }
    });
  }
}

void apply_cmy(const da::Adjustment& a, std::span<Cmyk> inks) {
  if (inks.empty()) {
    return;
  }
  std::vector<Rgba> pixels(inks.size());
  for (std::size_t i = 0; i < inks.size(); ++i) {
    pixels[i] = {1.0f - inks[i][0], 1.0f - inks[i][1], 1.0f - inks[i][2], 1.0f};
  }
  auto width = static_cast<std::int32_t>(std::min<std::size_t>(inks.size(), geom::Rect::MAX));
  apply_depth(a, PixelRegion{pixels, geom::Rect{0, 0, width, 1}}, Transfer::srgb(), std::nullopt);
  for (std::size_t i = 0; i < inks.size(); ++i) {
    for (int k = 0; k < 3; ++k) {
      inks[i][k] = clamp01(1.0f - pixels[i][k]);
    }
  }
}

std::optional<LabOp> lab_stored_op(const da::Adjustment& a, Depth depth) {
  if (const auto* bc = std::get_if<da::BrightnessContrast>(&a.value)) {
    LegacyBc p = legacy_brightness_contrast(bc->brightness, bc->contrast);
    bool legacy = bc->legacy;
    float b = bc->brightness;
    float c = bc->contrast;
    return LabOp([p, legacy, b, c](Lab3& lab) {
      float l = legacy ? p.post + p.pivot + (lab[0] + p.pre - p.pivot) * p.gain
                       : tone::modern_contrast(tone::modern_brightness(lab[0], b), c);
      lab[0] = clamp01(l);
    });
  }
  const auto* lv = std::get_if<da::Levels>(&a.value);
  const auto* cv = std::get_if<da::Curves>(&a.value);
  if ((lv != nullptr && lv->space == tone::ToneSpace::Lab) ||
      (cv != nullptr && cv->space == tone::ToneSpace::Lab)) {
    auto tables = std::make_shared<const tone::ToneTables>(tone::tone_luts_depth(a, depth));
    return LabOp([tables](Lab3& lab) {
      for (std::size_t k = 0; k < 3; ++k) {
        lab[k] = tone::lut((*tables)[k], lab[k]);
      }
    });
  }
  if (holds<da::Invert>(a) || holds<da::Posterize>(a)) {
    auto kind = std::make_shared<const da::Adjustment>(a);
    return LabOp([kind, depth](Lab3& lab) { stored_channels(*kind, ColorMode::Lab, depth, lab); });
  }
  if (const auto* th = std::get_if<da::Threshold>(&a.value)) {
    float t = threshold_code(th->level);
    return LabOp([t](Lab3& lab) {
      lab[0] = std::round(clamp01(lab[0]) * 255.0f) >= t ? 1.0f : 0.0f;
      lab[1] = NEUTRAL;
      lab[2] = NEUTRAL;
    });
  }
  return std::nullopt;
}

}  // namespace ostrel::compose::adjust::channels
