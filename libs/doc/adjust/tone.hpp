// Tone records of curves and levels adjustments: curve points with the 256-entry tone maps made
// from them, the levels of one channel, and the colour space whose channels both address.
#pragma once

#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "base/json/schema.hpp"

namespace ostrel::doc::adjust {

// One point of a tone curve on the unit square. A curve is a list of them in any order; the
// stored list is never sorted or cleaned.
struct CurvePoint {
  float input = 0;
  float output = 0;
  friend bool operator==(const CurvePoint&, const CurvePoint&) = default;
};

constexpr auto json_schema(std::type_identity<CurvePoint>) {
  using namespace base::json;
  return record<CurvePoint>("CurvePoint", field("input", &CurvePoint::input),
                            field("output", &CurvePoint::output));
}

// The curve sampled at the inputs i / 255: 256 values in 0..1. Non-finite points are dropped, the
// rest sorted by input; straight lines between neighbours, flat beyond the first and last point;
// fewer than two points give the identity.
std::vector<float> curve_map_outputs(std::span<const CurvePoint> points);

// 256 points with inputs i / 255 and the given outputs clamped to 0..1; a missing or non-finite
// output repeats the one before it (0 before the first).
std::vector<CurvePoint> curve_map(std::span<const float> outputs);

// No point, one point, or exactly (0, 0) then (1, 1).
bool is_identity_curve(std::span<const CurvePoint> points);

// The levels of one channel on the 0..1 scale; the default is the identity.
struct LevelsChannel {
  float in_black = 0;
  float in_white = 1;
  float gamma = 1;
  float out_black = 0;
  float out_white = 1;
  friend bool operator==(const LevelsChannel&, const LevelsChannel&) = default;
};

constexpr auto json_schema(std::type_identity<LevelsChannel>) {
  using namespace base::json;
  return record<LevelsChannel>(
      "LevelsChannel", field("in_black", &LevelsChannel::in_black),
      field("in_white", &LevelsChannel::in_white), field("gamma", &LevelsChannel::gamma),
      field("out_black", &LevelsChannel::out_black), field("out_white", &LevelsChannel::out_white));
}

// Whose three channels the per-channel entries address: red, green, blue; cyan, magenta, yellow
// (plus black); lightness, a, b.
enum class ToneSpace : std::uint8_t { Rgb, Cmyk, Lab };

constexpr auto json_schema(std::type_identity<ToneSpace>) {
  using namespace base::json;
  return enumeration<ToneSpace>(
      "ToneSpace", {{ToneSpace::Rgb, "Rgb"}, {ToneSpace::Cmyk, "Cmyk"}, {ToneSpace::Lab, "Lab"}});
}

}  // namespace ostrel::doc::adjust
