// The compositor's blend arithmetic: scalar entry points, the gamma-space and Lab mixes, and the
// span loops that pick their mode once per call.
#include "compose/psblend.hpp"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "color/blend.hpp"
#include "color/blend_dispatch.hpp"
#include "color/convert.hpp"
#include "compose/psblend_kernels.hpp"
#include "compose/psblend_simd.hpp"

namespace ostrel::compose::psblend {

namespace detail {
std::atomic<float> TEXT_GAMMA_SETTING{1.45f};
}

namespace {

using color::blend::detail::with_mode;

// 0..1, a NaN counting as 0.
float clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// One input of the gamma-space mix: clipped at 0, decoded from sRGB, raised to 1 / gamma.
float gamma_decode(float x, float gamma) {
  x = x > 0.0f ? x : 0.0f;
  float linear = x <= 0.04045f ? x / 12.92f : std::pow((x + 0.055f) / 1.055f, 2.4f);
  return std::pow(linear, 1.0f / gamma);
}

float gamma_encode(float m, float gamma) {
  m = m > 0.0f ? m : 0.0f;
  m = std::pow(m, gamma);
  return m <= 0.0031308f ? 12.92f * m : 1.055f * std::pow(m, 1.0f / 2.4f) - 0.055f;
}

// Three inputs mixed in gamma space with their weights, channel by channel.
Rgb gamma_mix(Rgb cb, float wb, Rgb cs, float ws, Rgb blended, float wx, float gamma) {
  Rgb out;
  for (int i = 0; i < 3; ++i) {
    float m = gamma_decode(cb[i], gamma) * wb + gamma_decode(cs[i], gamma) * ws +
              gamma_decode(blended[i], gamma) * wx;
    out[i] = gamma_encode(m, gamma);
  }
  return out;
}

Rgb rgb_of(const Rgba& p) { return {p[0], p[1], p[2]}; }

Rgba lab_mixed(const Rgba& b, const Rgba& s, float wb, float as, float ao) {
  namespace cv = color::convert;
  cv::Vec3 lb = cv::srgb_to_lab(rgb_of(b));
  cv::Vec3 ls = cv::srgb_to_lab(rgb_of(s));
  float kb = wb / ao;
  float ks = as / ao;
  cv::Vec3 mixed{lb[0] * kb + ls[0] * ks, lb[1] * kb + ls[1] * ks, lb[2] * kb + ls[2] * ks};
  cv::Rgb rgb = cv::lab_to_srgb(mixed);
  return {rgb[0], rgb[1], rgb[2], ao};
}

// The over operator at gamma 1 with the thread's flags; `as` already holds every factor.
Rgba over_flags(BlendMode mode, const Rgba& b, const Rgba& s, float as) {
  const bool lab = detail::LAB_MIX;
  if (as <= 0.0f) {
    return b;
  }
  if (mode == BlendMode::Normal) {
    const float ab = b[3];
    const float wb = ab * (1.0f - as);
    const float ao = as + wb;
    if (ao > 0.0f && ab > 0.0f && lab) {
      return lab_mixed(b, s, wb, as, ao);
    }
    return kernels::over<BlendMode::Normal, false>(b, s, as);
  }
  return with_mode(mode, [&](auto m) {
    constexpr BlendMode M = decltype(m)::value;
    return detail::HDR ? kernels::over<M, true>(b, s, as) : kernels::over<M, false>(b, s, as);
  });
}

// The over operator in gamma space; Normal goes through the blend function too, no Lab mix.
Rgba over_gamma(BlendMode mode, const Rgba& b, const Rgba& s, float as, float gamma) {
  if (as <= 0.0f) {
    return b;
  }
  const float ab = b[3];
  const float wb = ab * (1.0f - as);
  const float ao = as + wb;
  if (!(ao > 0.0f)) {
    return {0.0f, 0.0f, 0.0f, 0.0f};
  }
  Rgb blended = psblend::blend_rgb(mode, rgb_of(b), rgb_of(s));
  Rgb c =
      gamma_mix(rgb_of(b), wb / ao, rgb_of(s), as * (1.0f - ab) / ao, blended, as * ab / ao, gamma);
  return {c[0], c[1], c[2], ao};
}

// Pixels whose source alpha is not above 0 keep the backdrop.
template <BlendMode M, bool Hdr>
void over_span(std::span<Rgba> dst, std::span<const Rgba> src, float opacity) {
  const std::size_t n = std::min(dst.size(), src.size());
  Rgba* d = dst.data();
  const Rgba* s = src.data();
  for (std::size_t i = 0; i < n; ++i) {
    const Rgba b = d[i];
    const Rgba p = s[i];
    if (!(p[3] > 0.0f)) {
      continue;
    }
    if constexpr (simd::supported<M>()) {
      d[i] = simd::over<M, Hdr>(b, p, opacity * p[3]);
    } else {
      d[i] = kernels::over<M, Hdr>(b, p, opacity * p[3]);
    }
  }
}

}  // namespace

Rgb blend_rgb(BlendMode mode, Rgb cb, Rgb cs) {
  return with_mode(mode, [&](auto m) {
    constexpr BlendMode M = decltype(m)::value;
    return detail::HDR ? kernels::blend<M, true>(cb, cs) : kernels::blend<M, false>(cb, cs);
  });
}

Rgb blend_rgb_fill(BlendMode mode, Rgb cb, Rgb cs, float fill) {
  const float f = clamp01(fill);
  if (f >= 1.0f) {
    return psblend::blend_rgb(mode, cb, cs);
  }
  Rgb moved = cs;
  switch (mode) {
    case BlendMode::ColorDodge:
    case BlendMode::LinearDodge:
    case BlendMode::Difference:
      for (float& c : moved) {
        c = c * f;
      }
      break;
    case BlendMode::VividLight:
    case BlendMode::LinearLight:
      for (float& c : moved) {
        c = (c - 0.5f) * f + 0.5f;
      }
      break;
    case BlendMode::ColorBurn:
    case BlendMode::LinearBurn:
      for (float& c : moved) {
        c = (c - 1.0f) * f + 1.0f;
      }
      break;
    case BlendMode::HardMix: {
      Rgb out;
      for (int i = 0; i < 3; ++i) {
        float v = (cb[i] - f * (1.0f - cs[i])) / (1.0f - f);
        out[i] = clamp01(v);
      }
      return out;
    }
    default:
      break;
  }
  return psblend::blend_rgb(mode, cb, moved);
}

Rgba composite(BlendMode mode, Rgba backdrop, Rgba source, float opacity) {
  return over_flags(mode, backdrop, source, opacity * source[3]);
}

Rgba composite_gamma(BlendMode mode, Rgba backdrop, Rgba source, float opacity, float gamma) {
  if (gamma == 1.0f) {
    return psblend::composite(mode, backdrop, source, opacity);
  }
  return over_gamma(mode, backdrop, source, opacity * source[3], gamma);
}

Rgba composite_fill(BlendMode mode, Rgba backdrop, Rgba source, float opacity, float fill,
                    float gamma) {
  if (fill < 1.0f && fill_is_special(mode)) {
    const float as = opacity * source[3];
    if (as <= 0.0f) {
      return backdrop;
    }
    const float f = clamp01(fill);
    const float ab = backdrop[3];
    const float ws = (1.0f - ab) * f * as;
    const float ao = ab + ws;
    if (!(ao > 0.0f)) {
      return {0.0f, 0.0f, 0.0f, 0.0f};
    }
    Rgb blended = psblend::blend_rgb_fill(mode, rgb_of(backdrop), rgb_of(source), fill);
    const float kb = ab * (1.0f - as) / ao;
    const float kx = ab * as / ao;
    const float ks = ws / ao;
    Rgba out;
    if (gamma == 1.0f) {
      for (int i = 0; i < 3; ++i) {
        out[i] = backdrop[i] * kb + blended[i] * kx + source[i] * ks;
      }
    } else {
      Rgb c = gamma_mix(rgb_of(backdrop), kb, rgb_of(source), ks, blended, kx, gamma);
      out = {c[0], c[1], c[2], 0.0f};
    }
    out[3] = ao;
    return out;
  }
  const float as = opacity * clamp01(fill) * source[3];
  if (gamma == 1.0f) {
    return over_flags(mode, backdrop, source, as);
  }
  return over_gamma(mode, backdrop, source, as, gamma);
}

Rgba composite_normal_rgb(Rgba b, Rgba s) {
  return kernels::over<BlendMode::Normal, false>(b, s, s[3]);
}

void composite_normal_rgb_span(std::span<Rgba> dst, std::span<const Rgba> src, float opacity) {
  const std::size_t n = std::min(dst.size(), src.size());
  std::size_t i = 0;
#if defined(__SSE2__)
  // Eight pixels per step, each channel computed exactly as the scalar rule: the colour lanes
  // take (b * wb + s * as) / ao, the alpha lane takes ao.
  const std::size_t bulk = n / 8 * 8;
  const __m128 alpha_lane = _mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, 0));
  for (; i < bulk; i += 8) {
    for (std::size_t k = i; k < i + 8; ++k) {
      const float sa = src[k][3];
      const float as = opacity * sa;
      if (!(sa > 0.0f) || !(as > 0.0f)) {
        continue;
      }
      __m128 b = _mm_loadu_ps(dst[k].data());
      __m128 s = _mm_loadu_ps(src[k].data());
      const float ab = dst[k][3];
      const float wb = (1.0f - as) * ab;
      const float ao = as + wb;
      if (!(ao > 0.0f)) {
        dst[k] = {0.0f, 0.0f, 0.0f, 0.0f};
        continue;
      }
      __m128 mixed =
          _mm_div_ps(_mm_add_ps(_mm_mul_ps(b, _mm_set1_ps(wb)), _mm_mul_ps(s, _mm_set1_ps(as))),
                     _mm_set1_ps(ao));
      __m128 out =
          _mm_or_ps(_mm_andnot_ps(alpha_lane, mixed), _mm_and_ps(alpha_lane, _mm_set1_ps(ao)));
      _mm_storeu_ps(dst[k].data(), out);
    }
  }
#endif
  for (; i < n; ++i) {
    const float sa = src[i][3];
    const float as = opacity * sa;
    if (sa > 0.0f && as > 0.0f) {
      dst[i] = kernels::over<BlendMode::Normal, false>(dst[i], src[i], as);
    }
  }
}

void composite_span(BlendMode mode, std::span<Rgba> dst, std::span<const Rgba> src, float opacity,
                    float gamma) {
  const std::size_t n = std::min(dst.size(), src.size());
  if (gamma != 1.0f || (mode == BlendMode::Normal && detail::LAB_MIX)) {
    for (std::size_t i = 0; i < n; ++i) {
      if (src[i][3] > 0.0f) {
        dst[i] = psblend::composite_gamma(mode, dst[i], src[i], opacity, gamma);
      }
    }
    return;
  }
  with_mode(mode, [&](auto m) {
    constexpr BlendMode M = decltype(m)::value;
    if (detail::HDR) {
      over_span<M, true>(dst, src, opacity);
    } else {
      over_span<M, false>(dst, src, opacity);
    }
  });
}

void composite_fill_span(BlendMode mode, std::span<Rgba> dst, std::span<const Rgba> src,
                         float opacity, float fill, float gamma) {
  const std::size_t n = std::min(dst.size(), src.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (src[i][3] > 0.0f) {
      dst[i] = psblend::composite_fill(mode, dst[i], src[i], opacity, fill, gamma);
    }
  }
}

float text_gamma() { return detail::TEXT_GAMMA_SETTING.load(std::memory_order_relaxed); }

void set_text_gamma(float gamma) {
  float stored = 1.45f;
  if (std::isfinite(gamma)) {
    stored = gamma < 1.0f ? 1.0f : (gamma > 2.2f ? 2.2f : gamma);
  }
  detail::TEXT_GAMMA_SETTING.store(stored, std::memory_order_relaxed);
}

}  // namespace ostrel::compose::psblend
