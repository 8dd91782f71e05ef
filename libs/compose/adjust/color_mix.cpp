// Black and white, photo filter, selective colour, gradient-map colours, ordered dither and 3-D
// lookup tables.
#include <algorithm>
#include <cmath>
#include <limits>

#include "compose/adjust/color.hpp"

namespace ostrel::compose::adjust::color {
namespace {

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// clamp(v, 0, 1) with a NaN taken as 0, for values that become grid indices.
float index_clamp(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

constexpr Mat3 SRGB_TO_XYZ = {{{0.436074f, 0.385064f, 0.14308f},
                               {0.222504f, 0.716878f, 0.060618f},
                               {0.013932f, 0.097104f, 0.714173f}}};
constexpr Mat3 XYZ_TO_SRGB = {{{3.133856f, -1.616867f, -0.490615f},
                               {-0.978768f, 1.916142f, 0.033454f},
                               {0.071945f, -0.228991f, 1.405243f}}};
constexpr Rgb D50_WHITE = {0.96422f, 1.0f, 0.82521f};

constexpr int BAYER[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};

}  // namespace

float black_white_gray(Rgb rgb, const std::array<float, 6>& weights) {
  float r = rgb[0];
  float g = rgb[1];
  float b = rgb[2];
  float mx = std::max({r, g, b});
  float mn = std::min({r, g, b});
  float mid = r + g + b - mx - mn;
  float primary = (r >= g && r >= b) ? weights[0] : (g < b ? weights[4] : weights[2]);
  float secondary = (r >= b && g >= b) ? weights[1] : (r > g ? weights[5] : weights[3]);
  return mn + (mid - mn) * secondary / 100.0f + (mx - mid) * primary / 100.0f;
}

Mat3 photo_filter_matrix(Rgb color, bool preserve_luminosity, float density) {
  float d = std::isfinite(density) ? clamp01(density) : 0.0f;
  Rgb lin{};
  for (int k = 0; k < 3; ++k) {
    float c = clamp01(color[k]);
    lin[k] = c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
  }
  Rgb xyz = ostrel::color::convert::mat3_mul(SRGB_TO_XYZ, lin);
  Rgb gain{};
  for (int k = 0; k < 3; ++k) {
    gain[k] = (1.0f - d) + d * xyz[k] / D50_WHITE[k];
  }
  if (preserve_luminosity && gain[1] > 1e-6f) {
    float y = gain[1];
    for (float& g : gain) {
      g /= y;
    }
  }
  Mat3 out{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      float sum = 0.0f;
      for (int k = 0; k < 3; ++k) {
        sum += XYZ_TO_SRGB[i][k] * gain[k] * SRGB_TO_XYZ[k][j];
      }
      out[i][j] = sum;
    }
  }
  return out;
}

Rgb selective_color(Rgb rgb, bool relative,
                    const std::array<std::array<float, 4>, 9>& adjustments) {
  float r = rgb[0];
  float g = rgb[1];
  float b = rgb[2];
  Rgb ink{1.0f - r, 1.0f - g, 1.0f - b};
  float mx = std::max({r, g, b});
  float mn = std::min({r, g, b});
  float mid = r + g + b - mx - mn;
  const float weights[9] = {
      r >= mx ? mx - mid : 0.0f,
      b <= mn ? mid - mn : 0.0f,
      g >= mx ? mx - mid : 0.0f,
      r <= mn ? mid - mn : 0.0f,
      b >= mx ? mx - mid : 0.0f,
      g <= mn ? mid - mn : 0.0f,
      std::max(2.0f * (mn - 0.5f), 0.0f),
      clamp01(1.0f - std::fabs(mx - 0.5f) - std::fabs(mn - 0.5f)),
      std::max(2.0f * (0.5f - mx), 0.0f),
  };
  Rgb change{0.0f, 0.0f, 0.0f};
  for (std::size_t range = 0; range < 9; ++range) {
    float w = weights[range];
    if (!(w > 0.0f)) {
      continue;
    }
    const auto& row = adjustments[range];
    float k = row[3] / 100.0f;
    for (int i = 0; i < 3; ++i) {
      float a = row[i] / 100.0f + k;
      if (relative) {
        change[i] += a * ink[i] * w;
      } else {
        float f = a > 0.0f ? std::min(2.0f * (1.0f - ink[i]), 1.0f) : std::min(2.0f * ink[i], 1.0f);
        change[i] += a * f * w;
      }
    }
  }
  return {clamp01(r - change[0]), clamp01(g - change[1]), clamp01(b - change[2])};
}

Rgb gradient(std::span<const doc::adjust::GradientMapStop> stops, float t) {
  if (stops.empty()) {
    return {t, t, t};
  }
  if (stops.size() == 1 || t <= stops[0].first) {
    return stops[0].second;
  }
  for (std::size_t k = 1; k < stops.size(); ++k) {
    if (t <= stops[k].first) {
      float lo = stops[k - 1].first;
      float hi = stops[k].first;
      float f = hi > lo ? (t - lo) / (hi - lo) : 0.0f;
      const Rgb& a = stops[k - 1].second;
      const Rgb& b = stops[k].second;
      return {a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f, a[2] + (b[2] - a[2]) * f};
    }
  }
  return stops.back().second;
}

float bayer4(std::int32_t x, std::int32_t y) {
  return (static_cast<float>(BAYER[(y & 3) * 4 + (x & 3)]) + 0.5f) / 16.0f - 0.5f;
}

Rgb lut3d_sample(std::span<const float> samples, std::uint32_t size, Rgb rgb, bool tetrahedral) {
  if (size < 2) {
    return rgb;
  }
  std::uint64_t n = size;
  if (n > 2642245) {  // n^3 x 3 would not fit 64 bits
    return rgb;
  }
  std::uint64_t count = n * n * n * 3;
  if (count > std::numeric_limits<std::size_t>::max() || samples.size() < count) {
    return rgb;
  }
  std::size_t base[3];
  float frac[3];
  for (int c = 0; c < 3; ++c) {
    float p = index_clamp(rgb[c]) * static_cast<float>(n - 1);
    auto i =
        std::min<std::uint64_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(p)), n - 2);
    base[c] = static_cast<std::size_t>(i);
    frac[c] = p - static_cast<float>(i);
  }
  const std::size_t sg = static_cast<std::size_t>(n) * 3;
  const std::size_t sb = sg * static_cast<std::size_t>(n);
  const float* origin = samples.data() + base[0] * 3 + base[1] * sg + base[2] * sb;
  auto corner = [&](int a, int b, int c) {
    return origin + static_cast<std::size_t>(a) * 3 + static_cast<std::size_t>(b) * sg +
           static_cast<std::size_t>(c) * sb;
  };
  float fr = frac[0];
  float fg = frac[1];
  float fb = frac[2];
  Rgb out{};
  if (!tetrahedral) {
    auto lerp = [](float a, float b, float f) { return a + (b - a) * f; };
    const float* c000 = corner(0, 0, 0);
    const float* c100 = corner(1, 0, 0);
    const float* c010 = corner(0, 1, 0);
    const float* c110 = corner(1, 1, 0);
    const float* c001 = corner(0, 0, 1);
    const float* c101 = corner(1, 0, 1);
    const float* c011 = corner(0, 1, 1);
    const float* c111 = corner(1, 1, 1);
    for (int ch = 0; ch < 3; ++ch) {
      float v00 = lerp(c000[ch], c100[ch], fr);
      float v10 = lerp(c010[ch], c110[ch], fr);
      float v01 = lerp(c001[ch], c101[ch], fr);
      float v11 = lerp(c011[ch], c111[ch], fr);
      out[ch] = lerp(lerp(v00, v10, fg), lerp(v01, v11, fg), fb);
    }
    return out;
  }
  // One of six tetrahedra: weights and the two corners between the end points.
  float w0 = 0;
  float w1 = 0;
  float w2 = 0;
  float w3 = 0;
  const float* p1 = nullptr;
  const float* p2 = nullptr;
  if (fr > fg && fg > fb) {
    w0 = 1 - fr, w1 = fr - fg, w2 = fg - fb, w3 = fb;
    p1 = corner(1, 0, 0), p2 = corner(1, 1, 0);
  } else if (fr > fg && fb >= fg && fr > fb) {
    w0 = 1 - fr, w1 = fr - fb, w2 = fb - fg, w3 = fg;
    p1 = corner(1, 0, 0), p2 = corner(1, 0, 1);
  } else if (fr > fg && fb >= fr) {
    w0 = 1 - fb, w1 = fb - fr, w2 = fr - fg, w3 = fg;
    p1 = corner(0, 0, 1), p2 = corner(1, 0, 1);
  } else if (fg >= fr && fb > fg) {
    w0 = 1 - fb, w1 = fb - fg, w2 = fg - fr, w3 = fr;
    p1 = corner(0, 0, 1), p2 = corner(0, 1, 1);
  } else if (fg >= fr && fg >= fb && fb > fr) {
    w0 = 1 - fg, w1 = fg - fb, w2 = fb - fr, w3 = fr;
    p1 = corner(0, 1, 0), p2 = corner(0, 1, 1);
  } else {
    w0 = 1 - fg, w1 = fg - fr, w2 = fr - fb, w3 = fb;
    p1 = corner(0, 1, 0), p2 = corner(1, 1, 0);
  }
  const float* p0 = corner(0, 0, 0);
  const float* p3 = corner(1, 1, 1);
  for (int ch = 0; ch < 3; ++ch) {
    out[ch] = w0 * p0[ch] + w1 * p1[ch] + w2 * p2[ch] + w3 * p3[ch];
  }
  return out;
}

}  // namespace ostrel::compose::adjust::color
