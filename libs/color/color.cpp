// Conversions and debug text of colour values.
#include "color/color.hpp"

#include <cmath>

#include "base/json/number.hpp"
#include "color/cmyk.hpp"
#include "color/sample.hpp"

namespace ostrel::color {

namespace {

bool rgb_like(ColorMode mode) {
  return mode == ColorMode::Indexed || mode == ColorMode::Rgb || mode == ColorMode::Multichannel;
}

void append_float(std::string& out, float v) {
  if (std::isnan(v)) {
    out += "NaN";
  } else if (std::isinf(v)) {
    out += v < 0 ? "-inf" : "inf";
  } else {
    base::json::append_f32(out, v);
  }
}

}  // namespace

convert::Rgb Color::to_rgb() const {
  switch (mode) {
    case ColorMode::Bitmap:
    case ColorMode::Grayscale:
    case ColorMode::Duotone:
      return {c[0], c[0], c[0]};
    case ColorMode::Cmyk:
      return convert::cmyk_to_rgb({c[0], c[1], c[2], c[3]});
    case ColorMode::Lab:
      return convert::lab_to_srgb({100.0f * c[0], 255.0f * c[1] - 128.0f, 255.0f * c[2] - 128.0f});
    case ColorMode::Indexed:
    case ColorMode::Rgb:
    case ColorMode::Multichannel:
      break;
  }
  return {c[0], c[1], c[2]};
}

Color Color::in_mode(ColorMode target) const {
  if (target == mode || (rgb_like(target) && rgb_like(mode))) {
    return *this;
  }
  convert::Rgb rgb = to_rgb();
  switch (target) {
    case ColorMode::Bitmap:
    case ColorMode::Grayscale:
    case ColorMode::Duotone:
      return {target, {convert::rgb_to_gray(rgb), 0.0f, 0.0f, 0.0f}, alpha};
    case ColorMode::Cmyk: {
      convert::Cmyk cmyk = convert::rgb_to_cmyk(rgb);
      return {ColorMode::Cmyk, {cmyk[0], cmyk[1], cmyk[2], cmyk[3]}, alpha};
    }
    case ColorMode::Lab: {
      convert::Vec3 lab = convert::srgb_to_lab(rgb);
      return {ColorMode::Lab,
              {lab[0] / 100.0f, (lab[1] + 128.0f) / 255.0f, (lab[2] + 128.0f) / 255.0f, 0.0f},
              alpha};
    }
    case ColorMode::Indexed:
    case ColorMode::Rgb:
    case ColorMode::Multichannel:
      break;
  }
  return {ColorMode::Rgb, {rgb[0], rgb[1], rgb[2], 0.0f}, alpha};
}

std::array<std::uint8_t, 4> Color::to_rgba8() const {
  convert::Rgb rgb = to_rgb();
  return {static_cast<std::uint8_t>(encode_code<255>(rgb[0])),
          static_cast<std::uint8_t>(encode_code<255>(rgb[1])),
          static_cast<std::uint8_t>(encode_code<255>(rgb[2])),
          static_cast<std::uint8_t>(encode_code<255>(alpha))};
}

std::string to_string(const Color& color) {
  std::string out = "Color { mode: ";
  out += to_string(color.mode);
  out += ", c: [";
  for (std::size_t i = 0; i < 4; ++i) {
    if (i > 0) {
      out += ", ";
    }
    append_float(out, color.c[i]);
  }
  out += "], alpha: ";
  append_float(out, color.alpha);
  out += " }";
  return out;
}

}  // namespace ostrel::color
