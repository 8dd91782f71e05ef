// Channel lookup, storage and hashing of blend-if ranges.
#include "doc/blend_if/blend_if.hpp"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace ostrel::doc::blend_if {

void BlendRange::weights(std::span<const float> values, std::span<float> out) const {
  assert(out.size() >= values.size());
  // Vector types state the selects outright, which a scalar loop over `weight` cannot be turned
  // into while float comparisons may trap; lane by lane this is `weight`.
  using F4 = float __attribute__((vector_size(16)));
  const float black_lo = black[0];
  const float black_hi = black[1] > black[0] ? black[1] : black_lo;
  const float white_hi = white[1];
  const float white_lo = white[1] > white[0] ? white[0] : white_hi;
  const F4 zero{};
  const F4 one = zero + 1.0f;
  const F4 b_lo = zero + black_lo;
  const F4 b_hi = zero + black_hi;
  const F4 b_span = zero + (black_hi > black_lo ? black_hi - black_lo : 1.0f);
  const F4 w_lo = zero + white_lo;
  const F4 w_hi = zero + white_hi;
  const F4 w_span = zero + (white_hi > white_lo ? white_hi - white_lo : 1.0f);
  const std::size_t n = values.size();
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    F4 x;
    std::memcpy(&x, values.data() + i, sizeof x);
    const F4 black_ramp = (x - b_lo) / b_span;
    const F4 from_black = x >= b_hi ? one : (x > b_lo ? black_ramp : zero);
    const F4 white_ramp = (w_hi - x) / w_span;
    const F4 from_white = x <= w_lo ? one : (x < w_hi ? white_ramp : zero);
    const F4 w = from_black * from_white;
    std::memcpy(out.data() + i, &w, sizeof w);
  }
  for (; i < n; ++i) {
    out[i] = weight(values[i]);
  }
}

BlendRangePair BlendIf::get(std::size_t channel) const {
  return channel < ranges.size() ? ranges[channel] : FULL_PAIR;
}

bool BlendIf::set(std::size_t channel, const BlendRangePair& pair) {
  if (channel >= MAX_BLEND_IF_CHANNELS) {
    return false;
  }
  if (channel >= ranges.size()) {
    ranges.resize(channel + 1, FULL_PAIR);
  }
  ranges[channel] = pair;
  while (!ranges.empty() && ranges.back() == FULL_PAIR) {
    ranges.pop_back();
  }
  return true;
}

bool BlendIf::is_default() const {
  return std::all_of(ranges.begin(), ranges.end(),
                     [](const BlendRangePair& pair) { return pair == FULL_PAIR; });
}

std::uint64_t fold_hash(std::uint64_t state, const BlendRange& range) {
  for (std::uint8_t byte : range.to_bytes()) {
    state = (state ^ byte) * 0x100000001b3ull;
  }
  return state;
}

std::uint64_t fold_hash(std::uint64_t state, const BlendRangePair& pair) {
  return fold_hash(fold_hash(state, pair[0]), pair[1]);
}

}  // namespace ostrel::doc::blend_if
