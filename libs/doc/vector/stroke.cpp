// The limits of a usable stroke.
#include "doc/vector/stroke.hpp"

#include <cmath>

namespace ostrel::doc::vector {
namespace {

// Finite and within lo..hi; NaN fails every comparison.
bool within(float v, float lo, float hi) { return v >= lo && v <= hi; }

std::unexpected<Error> refuse(const char* message) { return std::unexpected(Error{message}); }

}  // namespace

std::expected<void, Error> ShapeStroke::validate() const {
  if (!within(width, 0.0f, 1000000.0f)) {
    return refuse("stroke width must be finite and between 0 and 1000000 px");
  }
  if (!within(opacity, 0.0f, 1.0f)) {
    return refuse("stroke opacity must be between 0 and 100%");
  }
  if (!within(miter_limit, 1.0f, 500.0f)) {
    return refuse("miter limit must be between 1 and 500");
  }
  if (!within(dash_offset, -1000000.0f, 1000000.0f)) {
    return refuse("dash offset must be finite and within ±1000000 widths");
  }
  if (dashes.empty()) {
    return {};
  }
  bool lengths_ok = dashes.size() <= 32;
  float total = 0.0f;
  for (float d : dashes) {
    lengths_ok = lengths_ok && within(d, 0.0f, 10000.0f);
    total += d;
  }
  if (!lengths_ok) {
    return refuse("dash pattern must contain at most 32 finite lengths between 0 and 10000 widths");
  }
  if (!(total >= 0.01f)) {
    return refuse("dash pattern total must be at least 0.01 widths");
  }
  return {};
}

}  // namespace ostrel::doc::vector
