// A layer's style: the master switch, the ordered list of its effects, and two values kept from a
// PSD file so that the style can be written back as it was read. Every layer holds one.
//
// The list keeps the order effects were placed in and may hold any number of effects of any kind.
// The preserved PSD block is immutable and shared by every copy of the style; equality does not
// read its bytes when both sides share the buffer.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "doc/effects/effect.hpp"
#include "doc/shared_bytes.hpp"

namespace ostrel::doc {

struct Effects {
  // While false no effect is drawn, whatever the effects' own switches say; the list stays.
  bool enabled = true;
  std::vector<effects::Effect> items;
  // The layer's effects block exactly as read from PSD (kept even when it could not be parsed);
  // absent for styles that did not come from PSD.
  std::optional<SharedBytes> psd_raw;
  // The effects reference point of a PSD layer, x then y.
  std::optional<std::pair<double, double>> reference;

  // Whether the style draws anything: switched on, with at least one effect switched on.
  bool draws_anything() const;

  // In order: the switch, the lists element by element, the preserved bytes (absent on both
  // sides, or equal bytes), the reference point.
  friend bool operator==(const Effects&, const Effects&) = default;
};

}  // namespace ostrel::doc
