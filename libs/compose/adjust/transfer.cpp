// Transfer curves between stored values and linear light.
#include "compose/adjust/transfer.hpp"

#include <cmath>

namespace ostrel::compose::adjust {

Transfer Transfer::for_document(ostrel::color::ColorMode mode, ostrel::color::SampleType depth) {
  using ostrel::color::ColorMode;
  if (depth == ostrel::color::SampleType::F32) {
    return gamma(1.0f);
  }
  switch (mode) {
    case ColorMode::Bitmap:
    case ColorMode::Grayscale:
    case ColorMode::Duotone:
      return gamma(1.732f);
    default:
      return srgb();
  }
}

Transfer Transfer::for_exposure(Transfer transfer) {
  return transfer.kind == Kind::Gamma ? gamma(transfer.power) : gamma(2.2f);
}

float Transfer::decode(float x) const {
  x = x > 0.0f ? x : 0.0f;
  if (kind == Kind::Gamma) {
    return power == 1.0f ? x : std::pow(x, power);
  }
  return x > 0.04045f ? std::pow((x + 0.055f) / 1.055f, 2.4f) : x / 12.92f;
}

float Transfer::encode(float x) const {
  x = x > 0.0f ? x : 0.0f;
  if (kind == Kind::Gamma) {
    return power == 1.0f ? x : std::pow(x, 1.0f / power);
  }
  return x > 0.0031308f ? 1.055f * std::pow(x, 0.41666666f) - 0.055f : 12.92f * x;
}

}  // namespace ostrel::compose::adjust
