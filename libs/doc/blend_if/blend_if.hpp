// Blend-if ranges of a layer: per channel, the brightness ranges of the layer's own pixel and of
// the pixel beneath it within which the layer shows, with soft ramps where a range is split.
//
// Channel 0 is the composite grey value, 1 and up the document's colour channels in order. In a
// pair, element 0 is this layer's range and element 1 the underlying layer's. A channel beyond
// the stored list has two full ranges, so an empty list means blend-if does nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <type_traits>
#include <vector>

#include "base/json/schema.hpp"

namespace ostrel::doc::blend_if {

struct BlendRange {
  // [low, high] split points on the 0..255 scale. Black: nothing shows below low, everything from
  // high up. White: everything shows up to low, nothing above high.
  std::array<std::uint8_t, 2> black{0, 0};
  std::array<std::uint8_t, 2> white{255, 255};

  // How much of a pixel with channel value x (0..255 scale) shows, from 0 to 1: the black factor
  // times the white factor. A split pair ramps linearly; an unsplit or inverted pair steps, the
  // black one at its low point and the white one at its high point. A value that is not a number
  // lets nothing through.
  constexpr float weight(float x) const {
    // An unsplit or inverted pair is a ramp of zero width at its step point. Both quotients are
    // taken whether used or not (over a span of 1 where the ramp has none), so that a loop over
    // many values runs without branches.
    const float black_lo = black[0];
    const float black_hi = black[1] > black[0] ? black[1] : black_lo;
    const float black_span = black_hi > black_lo ? black_hi - black_lo : 1.0f;
    const float black_ramp = (x - black_lo) / black_span;
    const float from_black = x >= black_hi ? 1.0f : (x > black_lo ? black_ramp : 0.0f);

    const float white_hi = white[1];
    const float white_lo = white[1] > white[0] ? white[0] : white_hi;
    const float white_span = white_hi > white_lo ? white_hi - white_lo : 1.0f;
    const float white_ramp = (white_hi - x) / white_span;
    const float from_white = x <= white_lo ? 1.0f : (x < white_hi ? white_ramp : 0.0f);
    return from_black * from_white;
  }

  // `weight` of every value, into `out` (at least as long as `values`): the same results, four
  // values at a time, for callers that weigh a row at once.
  void weights(std::span<const float> values, std::span<float> out) const;

  // Black [0, 0] and white [255, 255]: every value shows completely.
  constexpr bool is_full() const {
    return black[0] == 0 && black[1] == 0 && white[0] == 255 && white[1] == 255;
  }

  // Black low, black high, white low, white high: the order the PSD writer emits them in.
  constexpr std::array<std::uint8_t, 4> to_bytes() const {
    return {black[0], black[1], white[0], white[1]};
  }

  friend constexpr bool operator==(const BlendRange&, const BlendRange&) = default;
};

// This layer's range, then the underlying layer's.
using BlendRangePair = std::array<BlendRange, 2>;

inline constexpr BlendRangePair FULL_PAIR{};

// Channels a blend-if list can address: the composite and up to 63 colour channels, beyond any
// document's channel count. `BlendIf::set` refuses a higher channel rather than growing the list
// to match a number it was handed.
inline constexpr std::size_t MAX_BLEND_IF_CHANNELS = 64;

struct BlendIf {
  // Entry i holds the pair of channel i.
  std::vector<BlendRangePair> ranges;

  // The pair of a channel; two full ranges for a channel beyond the list.
  BlendRangePair get(std::size_t channel) const;

  // Stores a pair for a channel: the list grows with full pairs up to the channel, then loses
  // every trailing pair of two full ranges. Returns false, changing nothing, for a channel at or
  // beyond MAX_BLEND_IF_CHANNELS.
  bool set(std::size_t channel, const BlendRangePair& pair);

  // Every stored range is full (also true for an empty list).
  bool is_default() const;

  friend bool operator==(const BlendIf&, const BlendIf&) = default;
};

// FNV-1a steps over the split points, field by field in declaration order (black, then white; a
// pair's own range first). Equal values fold equally; the effect-map cache folds a layer's pairs
// into its identity with these.
std::uint64_t fold_hash(std::uint64_t state, const BlendRange& range);
std::uint64_t fold_hash(std::uint64_t state, const BlendRangePair& pair);

inline constexpr std::uint64_t FNV_OFFSET = 0xcbf29ce484222325ull;

constexpr auto json_schema(std::type_identity<BlendRange>) {
  using base::json::field;
  return base::json::record<BlendRange>("BlendRange", field("black", &BlendRange::black),
                                        field("white", &BlendRange::white));
}

constexpr auto json_schema(std::type_identity<BlendIf>) {
  using base::json::field;
  return base::json::record<BlendIf>("BlendIf", field("ranges", &BlendIf::ranges));
}

}  // namespace ostrel::doc::blend_if

template <>
struct std::hash<ostrel::doc::blend_if::BlendRange> {
  std::size_t operator()(const ostrel::doc::blend_if::BlendRange& range) const noexcept {
    return static_cast<std::size_t>(
        ostrel::doc::blend_if::fold_hash(ostrel::doc::blend_if::FNV_OFFSET, range));
  }
};

template <>
struct std::hash<ostrel::doc::blend_if::BlendRangePair> {
  std::size_t operator()(const ostrel::doc::blend_if::BlendRangePair& pair) const noexcept {
    return static_cast<std::size_t>(
        ostrel::doc::blend_if::fold_hash(ostrel::doc::blend_if::FNV_OFFSET, pair));
  }
};
