// A gradient prepared for sampling: colour stops converted to plain channel values and sorted by
// position, the midpoints between neighbouring stops, and the opacity stops. Four channels (red,
// green, blue, alpha) for RGB work, five (four inks and alpha) for CMYK work. Ramps are built from
// a gradient fill or from an effect's gradient.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "color/color.hpp"
#include "doc/effects/gradient.hpp"
#include "doc/fill.hpp"

namespace ostrel::compose::gradient_fill {

using OpacityStop = std::pair<float, float>;  // position, opacity

// The segment fraction u bent so that the midpoint m (clamped to 0.05..0.95) gives 0.5.
float midpoint_remap(float u, float m);
// The opacity at t: 1 without stops, held at the end stops, linear between neighbours.
float sample_opacity(std::span<const OpacityStop> stops, float t);

// Orders floats by the IEEE 754 total order (-0 before +0, NaNs at the ends by sign).
inline std::int32_t total_order_key(float f) {
  auto i = std::bit_cast<std::int32_t>(f);
  return i ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(i >> 31) >> 1);
}

template <std::size_t N>
struct Ramp {
  using Values = std::array<float, N>;
  std::vector<std::pair<float, Values>> stops;  // sorted by position
  std::vector<float> midpoints;                 // in the order given
  std::vector<OpacityStop> opacity_stops;       // sorted by position

  // Sorts both stop lists stably by position; nothing is clamped.
  static Ramp with_stops(std::vector<std::pair<float, Values>> stops,
                         std::vector<OpacityStop> opacity_stops, std::vector<float> midpoints) {
    auto by_position = [](const auto& a, const auto& b) {
      return total_order_key(a.first) < total_order_key(b.first);
    };
    std::stable_sort(stops.begin(), stops.end(), by_position);
    std::stable_sort(opacity_stops.begin(), opacity_stops.end(), by_position);
    return Ramp{std::move(stops), std::move(midpoints), std::move(opacity_stops)};
  }

  // The ramp of a gradient fill, each colour stop converted by `convert` (position, colour) ->
  // (position, values); none for a solid or pattern fill. Midpoints are copied as they are.
  template <class Convert>
  static std::optional<Ramp> with_colors(const doc::Fill& fill, Convert convert) {
    const auto* g = std::get_if<doc::FillGradient>(&fill.value);
    if (g == nullptr) {
      return std::nullopt;
    }
    std::vector<std::pair<float, Values>> converted;
    converted.reserve(g->stops.size());
    for (const auto& [position, colour] : g->stops) {
      converted.push_back(convert(position, colour));
    }
    return with_stops(std::move(converted), g->opacity_stops, g->midpoints);
  }

  // The RGB ramp of a gradient fill (sRGB and the stop colour's own alpha); none for any other
  // fill.
  static std::optional<Ramp> make(const doc::Fill& fill) requires(N == 4) {
    return with_colors(fill, [](float position, const color::Color& c) {
      const auto rgb = c.to_rgb();
      return std::pair<float, Values>{position, Values{rgb[0], rgb[1], rgb[2], c.alpha}};
    });
  }

  // The RGB ramp of an effect's gradient; none when it has no colour stops. Such a gradient has
  // no midpoints: every segment is linear.
  static std::optional<Ramp> make(const doc::effects::Gradient& gradient) requires(N == 4) {
    if (gradient.stops.empty()) {
      return std::nullopt;
    }
    std::vector<std::pair<float, Values>> converted;
    converted.reserve(gradient.stops.size());
    for (const auto& [position, c] : gradient.stops) {
      const auto rgb = c.to_rgb();
      converted.emplace_back(position, Values{rgb[0], rgb[1], rgb[2], c.alpha});
    }
    return with_stops(std::move(converted), gradient.opacity_stops, {});
  }

  // The channel values at t, the last one (alpha) times the opacity at t.
  Values sample(float t) const {
    Values v{};
    if (!stops.empty()) {
      v = stops.back().second;
      if (t <= stops.front().first) {
        v = stops.front().second;
      } else {
        for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
          float p0 = stops[i].first;
          float p1 = stops[i + 1].first;
          if (t <= p1) {
            float u = p1 > p0 ? (t - p0) / (p1 - p0) : 0.0f;
            float m = i < midpoints.size() ? midpoints[i] : 0.5f;
            float w = midpoint_remap(u, m);
            const Values& a = stops[i].second;
            const Values& b = stops[i + 1].second;
            for (std::size_t k = 0; k < N; ++k) {
              v[k] = a[k] + (b[k] - a[k]) * w;
            }
            break;
          }
        }
      }
    }
    v[N - 1] *= sample_opacity(opacity_stops, t);
    return v;
  }
};

// Dithers the first n values: noise of the position (the same for every channel) within half a
// code value of 8 bits, clamped to 0..1, then put on a grid of `levels` when given.
void dither_channels_to(std::span<float> values, std::size_t n, std::uint32_t x, std::uint32_t y,
                        std::optional<float> levels);

}  // namespace ostrel::compose::gradient_fill
