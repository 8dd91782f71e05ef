// Levels, the tone tables of Levels and Curves, table lookup and the table kernel.
#include <algorithm>
#include <cmath>
#include <new>

#include "base/parallel.hpp"
#include "color/cmyk.hpp"
#include "color/convert.hpp"
#include "compose/adjust/bands.hpp"
#include "compose/adjust/rows_avx2.hpp"
#include "compose/adjust/tone.hpp"

namespace ostrel::compose::adjust::tone {
namespace {

using doc::adjust::Adjustment;
using doc::adjust::Curves;
using doc::adjust::Levels;

struct LevelsShape {
  float span;
  float g;
  float p;
};

LevelsShape shape_of(const LevelsChannel& c) {
  float d = c.in_white - c.in_black;
  float span = d > 1e-6f ? d : 1e-6f;
  float g = c.gamma > 0.01f ? c.gamma : 0.01f;
  return {span, g, 1.0f / g};
}

// The gamma curve of levels; above gamma 1 its start is a toe of finite slope 2^gamma.
float gamma_curve(float t, const LevelsShape& s) {
  if (s.g <= 1.0f) {
    return std::pow(t, s.p);
  }
  float e = std::pow(2.0f, s.g);
  float k = (1.0f - s.p / 2.2f) / (e * 0.54545456f);
  float b = std::pow(k, 1.0f / (1.0f - s.p));
  if (t < b && b > 0.0f) {
    float sl = (b * e - std::pow(b, s.p)) / std::pow(b, 2.2f);
    if (std::isfinite(sl)) {
      return t * e - sl * std::pow(t, 2.2f);
    }
  }
  return std::pow(t, s.p);
}

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

Table sampled(const std::vector<CurvePoint>& points, bool pencil) {
  return pencil ? curve_map_lut(points) : curve_samples(points, TABLE_SIZE);
}

const LevelsChannel IDENTITY_LEVELS{};

template <bool Extended>
float lookup(std::span<const float> t, float v) {
  if constexpr (Extended) {
    return lut_extended(t, v);
  } else {
    return lut(t, v);
  }
}

// The three tables one after another for the vector kernel, or none when they do not fit its
// index range or the copy cannot be had (the scalar loop then runs).
std::optional<std::vector<float>> joined_tables(const ToneTables& tables) {
  std::size_t n = tables[0].size();
  if (!rows::has_avx2() || n < 2 || n > (std::size_t{1} << 24) || tables[1].size() != n ||
      tables[2].size() != n) {
    return std::nullopt;
  }
  try {
    std::vector<float> joined;
    joined.reserve(3 * n);
    for (std::size_t k = 0; k < 3; ++k) {
      joined.insert(joined.end(), tables[k].begin(), tables[k].end());
    }
    return joined;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

template <bool Extended>
void apply_rgb(PixelRegion region, const ToneTables& tables, Flags flags) {
  if constexpr (!Extended) {
    if (auto joined = joined_tables(tables)) {
      const float* t = joined->data();
      auto n = static_cast<std::uint32_t>(tables[0].size());
      for_each_band(region,
                    [=](std::span<Rgba> px, std::size_t) { rows::tone_avx2(px, t, n, flags); });
      return;
    }
  }
  if (!Extended && !flags[0] && !flags[1] && !flags[2]) {
    // The common case: all three channels through their tables, no extension.
    std::span<const float> t0 = tables[0];
    std::span<const float> t1 = tables[1];
    std::span<const float> t2 = tables[2];
    for_each_band(region, [=](std::span<Rgba> px, std::size_t) {
      for (Rgba& p : px) {
        if (adjusts(p)) {
          float r = lut(t0, p[0]);
          float g = lut(t1, p[1]);
          float b = lut(t2, p[2]);
          p[0] = r;
          p[1] = g;
          p[2] = b;
        }
      }
    });
    return;
  }
  for_each_band(region, [&](std::span<Rgba> px, std::size_t) {
    for (Rgba& p : px) {
      if (!adjusts(p)) {
        continue;
      }
      for (int k = 0; k < 3; ++k) {
        if (!flags[k]) {
          p[k] = lookup<Extended>(tables[k], p[k]);
        }
      }
    }
  });
}

}  // namespace

std::optional<float> quantum_of(std::optional<ostrel::color::SampleType> depth) {
  if (depth == ostrel::color::SampleType::U8) {
    return 255.0f;
  }
  if (depth == ostrel::color::SampleType::U16) {
    return 32768.0f;
  }
  return std::nullopt;
}

float levels(const LevelsChannel& channel, float v) {
  LevelsShape s = shape_of(channel);
  float t = std::clamp((v - channel.in_black) / s.span, 0.0f, 1.0f);
  float m = gamma_curve(t, s);
  return channel.out_black + m * (channel.out_white - channel.out_black);
}

float levels_q(const LevelsChannel& channel, std::optional<float> quantum, float v) {
  if (!quantum || !std::isfinite(*quantum) || *quantum < 1.0f) {
    return levels(channel, v);
  }
  float q = *quantum;
  LevelsShape s = shape_of(channel);
  float t = std::clamp((std::round(v * q) / q - channel.in_black) / s.span, 0.0f, 1.0f);
  t = std::floor(q * t + 0.5f + 0.001f) / q;
  float m = gamma_curve(t, s);
  m = std::floor(m * q + 0.5f) / q;
  float r = channel.out_black + m * (channel.out_white - channel.out_black);
  return std::floor(q * r + 0.5f) / q;
}

float levels_float(const LevelsChannel& channel, float v) {
  LevelsShape s = shape_of(channel);
  float t = (v - channel.in_black) / s.span;
  if (channel.gamma != 1.0f) {
    float sign = t > 0.0f ? 1.0f : (t < 0.0f ? -1.0f : 0.0f);
    t = sign * std::pow(std::fabs(t), 1.0f / s.g);
  }
  return channel.out_black + t * (channel.out_white - channel.out_black);
}

ToneTables tone_luts_q(const Adjustment& adjustment, std::optional<float> quantum) {
  ToneTables out;
  if (const auto* lv = std::get_if<Levels>(&adjustment.value)) {
    const LevelsChannel& master = lv->space == ToneSpace::Lab ? IDENTITY_LEVELS : lv->master;
    std::array<const LevelsChannel*, 4> channels{};
    for (std::size_t k = 0; k < 4; ++k) {
      channels[k] = k < 3 ? &lv->per_channel[k]
                          : (lv->space == ToneSpace::Cmyk ? &lv->black : &IDENTITY_LEVELS);
      out[k].resize(TABLE_SIZE);
    }
    // Each entry costs a few powers: the entries are filled in parallel blocks.
    base::parallel_for(TABLE_SIZE / 256, [&](std::size_t block) {
      for (std::size_t i = block * 256; i < (block + 1) * 256; ++i) {
        float u = static_cast<float>(i) / 4095.0f;
        for (std::size_t k = 0; k < 4; ++k) {
          out[k][i] = levels_q(master, quantum, levels_q(*channels[k], quantum, u));
        }
      }
    });
    return out;
  }
  if (const auto* cv = std::get_if<Curves>(&adjustment.value)) {
    Table master = cv->space == ToneSpace::Lab ? identity_table() : sampled(cv->master, cv->pencil);
    static const std::vector<CurvePoint> NONE;
    for (std::size_t k = 0; k < 4; ++k) {
      const std::vector<CurvePoint>& points =
          k < 3 ? cv->per_channel[k] : (cv->space == ToneSpace::Cmyk ? cv->black : NONE);
      Table t = sampled(points, cv->pencil);
      for (float& v : t) {
        v = lut(master, v);
      }
      out[k] = std::move(t);
    }
    return out;
  }
  for (auto& t : out) {
    t = identity_table();
  }
  return out;
}

ToneTables tone_luts_depth(const Adjustment& adjustment,
                           std::optional<ostrel::color::SampleType> depth) {
  const auto* lv = std::get_if<Levels>(&adjustment.value);
  if (lv != nullptr && lv->space == ToneSpace::Rgb && depth == ostrel::color::SampleType::F32) {
    ToneTables out;
    for (std::size_t k = 0; k < 3; ++k) {
      Table t(TABLE_SIZE);
      for (std::size_t i = 0; i < TABLE_SIZE; ++i) {
        float u = static_cast<float>(i) / 4095.0f;
        t[i] = clamp01(levels_float(lv->master, levels_float(lv->per_channel[k], u)));
      }
      out[k] = std::move(t);
    }
    out[3] = identity_table();
    return out;
  }
  return tone_luts_q(adjustment, quantum_of(depth));
}

Flags float_tone_identity(const Adjustment& adjustment,
                          std::optional<ostrel::color::SampleType> depth) {
  Flags flags{false, false, false};
  const auto* cv = std::get_if<Curves>(&adjustment.value);
  if (cv == nullptr || cv->space != ToneSpace::Rgb || depth != ostrel::color::SampleType::F32) {
    return flags;
  }
  bool master = doc::adjust::is_identity_curve(cv->master);
  for (std::size_t k = 0; k < 3; ++k) {
    flags[k] = master && doc::adjust::is_identity_curve(cv->per_channel[k]);
  }
  return flags;
}

bool float_tone_extrapolates(const Adjustment& adjustment,
                             std::optional<ostrel::color::SampleType> depth,
                             ostrel::color::ColorMode mode) {
  const auto* cv = std::get_if<Curves>(&adjustment.value);
  return cv != nullptr && cv->space == ToneSpace::Rgb && depth == ostrel::color::SampleType::F32 &&
         mode == ostrel::color::ColorMode::Rgb;
}

float lut_extended(std::span<const float> table, float v) {
  std::size_t n = table.size();
  if ((v >= 0.0f && v <= 1.0f) || !std::isfinite(v) || n < 2) {
    return lut(table, v);
  }
  std::size_t w = std::min<std::size_t>(n - 1, 16);
  float scale = static_cast<float>(n - 1) / static_cast<float>(w);
  if (v < 0.0f) {
    return table[0] + scale * v * (table[w] - table[0]);
  }
  return table[n - 1] + scale * (v - 1.0f) * (table[n - 1] - table[n - 1 - w]);
}

Rgb tone_in_space(ToneSpace space, const ToneTables& tables, Rgb rgb) {
  using namespace ostrel::color::convert;
  if (space == ToneSpace::Cmyk) {
    Rgb clamped{clamp01(rgb[0]), clamp01(rgb[1]), clamp01(rgb[2])};
    Cmyk old = rgb_to_cmyk(clamped);
    Cmyk inks = old;
    for (std::size_t k = 0; k < 4; ++k) {
      inks[k] = 1.0f - lut(tables[k], 1.0f - old[k]);
    }
    if (inks == old) {
      return rgb;
    }
    Rgb rgb0 = cmyk_to_rgb(old);
    Rgb rgb1 = cmyk_to_rgb(inks);
    return {clamp01(rgb1[0] + (rgb[0] - rgb0[0])), clamp01(rgb1[1] + (rgb[1] - rgb0[1])),
            clamp01(rgb1[2] + (rgb[2] - rgb0[2]))};
  }
  if (space == ToneSpace::Lab) {
    Vec3 lab = srgb_to_lab(rgb);
    Vec3 norm{lab[0] / 100.0f, (lab[1] + 128.0f) / 255.0f, (lab[2] + 128.0f) / 255.0f};
    Vec3 next{lut(tables[0], norm[0]), lut(tables[1], norm[1]), lut(tables[2], norm[2])};
    if (next == norm) {
      return rgb;
    }
    auto denorm = [](Vec3 v) {
      return Vec3{v[0] * 100.0f, v[1] * 255.0f - 128.0f, v[2] * 255.0f - 128.0f};
    };
    Rgb old = lab_to_srgb(denorm(norm));
    Rgb now = lab_to_srgb(denorm(next));
    return {clamp01(now[0] + (rgb[0] - old[0])), clamp01(now[1] + (rgb[1] - old[1])),
            clamp01(now[2] + (rgb[2] - old[2]))};
  }
  return {lut(tables[0], rgb[0]), lut(tables[1], rgb[1]), lut(tables[2], rgb[2])};
}

void apply_tone(PixelRegion region, ToneSpace space, const ToneTables& tables, Flags flags,
                bool extrapolate) {
  if (space != ToneSpace::Rgb) {
    for_each_band(region, [&](std::span<Rgba> px, std::size_t) {
      for (Rgba& p : px) {
        if (adjusts(p)) {
          Rgb out = tone_in_space(space, tables, {p[0], p[1], p[2]});
          p[0] = out[0];
          p[1] = out[1];
          p[2] = out[2];
        }
      }
    });
    return;
  }
  if (extrapolate) {
    apply_rgb<true>(region, tables, flags);
  } else {
    apply_rgb<false>(region, tables, flags);
  }
}

}  // namespace ostrel::compose::adjust::tone
