// The transfer between a document's stored (encoded) values and linear light, used by the
// adjustments that work in light (exposure, vibrance, photo filter) and by depth conversion.
#pragma once

#include <cstdint>

#include "color/format.hpp"

namespace ostrel::compose::adjust {

struct Transfer {
  enum class Kind : std::uint8_t { Srgb, Gamma };
  Kind kind = Kind::Srgb;
  float power = 1.0f;  // Gamma only; 1 is linear

  static constexpr Transfer srgb() { return {Kind::Srgb, 1.0f}; }
  static constexpr Transfer gamma(float power) { return {Kind::Gamma, power}; }

  // Float documents are linear; grey documents use gamma 1.732; every other mode the sRGB curve.
  static Transfer for_document(ostrel::color::ColorMode mode, ostrel::color::SampleType depth);
  // Exposure works under a pure power law: the document's own gamma, or 2.2 for sRGB.
  static Transfer for_exposure(Transfer transfer);

  // Both first take a negative or NaN value as 0.
  float decode(float x) const;
  float encode(float x) const;

  friend bool operator==(const Transfer&, const Transfer&) = default;
};

}  // namespace ostrel::compose::adjust
