// The modern brightness and contrast curves and their table, and posterize.
#include <algorithm>
#include <cmath>

#include "compose/adjust/tone.hpp"

namespace ostrel::compose::adjust::tone {
namespace {

constexpr float LOW = 0.49411765f;  // 126 / 255: where the brightened toe ends
constexpr float HIGH = 0.5058824f;  // 129 / 255: the rise above it
constexpr std::size_t FORWARD = 16384;

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// clamp(v, 0, 1) with a NaN taken as 0, for values that become integer codes.
float code_clamp(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

std::uint32_t levels_count(std::uint32_t levels) {
  return std::clamp<std::uint32_t>(levels, 2, 255);
}

}  // namespace

Brightness Brightness::of(float brightness) {
  float a = std::fabs(brightness);
  Brightness b;
  b.s = std::pow(1.375f, a / 50.0f);
  b.h = std::min(LOW / b.s, 1.0f);
  b.l = std::max(1.0f - b.h, 1e-6f);
  b.m = 1.0f / (a * 0.084f + 1.0f);
  float c = HIGH / b.l;
  b.k = b.s / c;
  b.hermite = b.k * b.k + (b.m / c) * (b.m / c) <= 9.0f;
  return b;
}

float Brightness::raised(float v) const {
  if (v <= h) {
    return clamp01(std::min(v * s, LOW));
  }
  float u = clamp01((v - h) / l);
  float r = 0;
  if (hermite) {
    float u2 = u * u;
    float u3 = u2 * u;
    r = (2.0f * u3 - 3.0f * u2 + 1.0f) * LOW + (u3 - 2.0f * u2 + u) * s * l +
        (3.0f * u2 - 2.0f * u3) + (u3 - u2) * m * l;
  } else {
    r = 1.0f - HIGH * std::pow(1.0f - u, k);
  }
  return clamp01(r);
}

float modern_brightness(float v, float brightness) {
  if (brightness == 0.0f || !std::isfinite(brightness)) {
    return v;
  }
  Brightness b = Brightness::of(brightness);
  float g = clamp01(v);
  if (brightness > 0.0f) {
    return b.raised(g);
  }
  if (g <= 0.0f || g >= 1.0f) {
    return g;
  }
  float lo = 0.0f;
  float hi = 1.0f;
  for (int round = 0; round < 32; ++round) {
    float r = (lo + hi) / 2.0f;
    if (b.raised(r) < g) {
      lo = r;
    } else {
      hi = r;
    }
  }
  return (lo + hi) / 2.0f;
}

float modern_contrast(float v, float contrast) {
  if (contrast == 0.0f) {
    return v;
  }
  float b = clamp01(v);
  float lo = (1.0f - contrast / 128.0f) / 2.0f;
  float hi = (1.0f + contrast / 128.0f) / 2.0f;
  auto half = [&](float t) {
    float t2 = t * t;
    float t3 = t2 * t;
    return (3.0f * t2 - 2.0f * t3) * 0.5f + (t3 - 2.0f * t2 + t) * lo + (t3 - t2) * hi;
  };
  if (b <= 0.5f) {
    return half(2.0f * b);
  }
  return 1.0f - half(2.0f * (1.0f - b));
}

Table modern_lut(float brightness, float contrast) {
  Table t;
  if (brightness == 0.0f || !std::isfinite(brightness)) {
    t = identity_table();
  } else if (brightness > 0.0f) {
    Brightness b = Brightness::of(brightness);
    t.resize(TABLE_SIZE);
    for (std::size_t i = 0; i < TABLE_SIZE; ++i) {
      t[i] = b.raised(static_cast<float>(i) / 4095.0f);
    }
  } else {
    Brightness b = Brightness::of(brightness);
    std::vector<float> forward(FORWARD);
    for (std::size_t j = 0; j < FORWARD; ++j) {
      forward[j] = b.raised(static_cast<float>(j) / static_cast<float>(FORWARD - 1));
    }
    t.resize(TABLE_SIZE);
    std::size_t k = 0;
    const auto last = static_cast<float>(FORWARD - 1);
    for (std::size_t i = 0; i < TABLE_SIZE; ++i) {
      float a = static_cast<float>(i) / 4095.0f;
      while (k + 2 < FORWARD && forward[k + 1] < a) {
        ++k;
      }
      float lo = forward[k];
      float hi = forward[k + 1];
      float f = hi > lo ? clamp01((a - lo) / (hi - lo)) : 0.0f;
      t[i] = clamp01(static_cast<float>(k) / last + f / last);
    }
  }
  for (float& v : t) {
    v = clamp01(modern_contrast(v, contrast));
  }
  return t;
}

float posterize(std::uint32_t levels, float v) {
  std::uint32_t n = levels_count(levels);
  auto code = static_cast<std::uint32_t>(std::round(code_clamp(v) * 255.0f));
  std::uint32_t bucket = std::min(code * n / 256, n - 1);
  return static_cast<float>(bucket * 255 / (n - 1)) / 255.0f;
}

float posterize_in(std::uint32_t levels, std::optional<ostrel::color::SampleType> depth, float v) {
  if (depth != ostrel::color::SampleType::U16) {
    return posterize(levels, v);
  }
  auto n = static_cast<double>(levels_count(levels));
  double code = std::round(static_cast<double>(code_clamp(v)) * 32768.0);
  double bucket = std::min(std::floor(code * n / 32768.0), n - 1.0);
  double w = std::floor(bucket * 32768.0 / (n - 1.0));
  return static_cast<float>(std::floor((w * 255.0 + 16384.0) / 32768.0) / 255.0);
}

}  // namespace ostrel::compose::adjust::tone
