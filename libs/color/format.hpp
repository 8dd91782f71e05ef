// Colour modes, sample types and pixel formats: how every raster plane stores its pixels.
//
// A pixel is interleaved: the colour channels of its mode in their fixed order, then one alpha
// sample when the format has alpha. Channel c of pixel p is sample p * channels + c; samples are
// little-endian (see color/sample.hpp for the codec). The text and JSON forms of these types feed
// user messages, document manifests and cache keys, so both are fixed to the character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/json/schema.hpp"

namespace ostrel::color {

// What the colour channels mean. The numeric value is the variant's position.
enum class ColorMode : std::uint8_t {
  Bitmap,        // grey level
  Grayscale,     // grey level
  Indexed,       // red, green, blue (the colour table is a document record)
  Rgb,           // red, green, blue
  Cmyk,          // cyan, magenta, yellow, black ink amounts (1 = full ink)
  Lab,           // L* / 100, (a* + 128) / 255, (b* + 128) / 255
  Multichannel,  // three channels shown as red, green, blue
  Duotone,       // grey level, coloured by the document's inks
};

// How one channel value is stored.
enum class SampleType : std::uint8_t {
  U8,   // code / 255
  U16,  // code / 65535, little-endian
  F32,  // IEEE single precision, little-endian, unbounded
};

inline constexpr std::size_t COLOR_MODE_COUNT = 8;
inline constexpr std::size_t SAMPLE_TYPE_COUNT = 3;

constexpr std::size_t color_channels(ColorMode mode) {
  constexpr std::uint8_t table[COLOR_MODE_COUNT] = {1, 1, 3, 3, 4, 3, 3, 1};
  return table[static_cast<std::size_t>(mode) % COLOR_MODE_COUNT];
}

constexpr std::uint32_t bits(SampleType sample) {
  constexpr std::uint8_t table[SAMPLE_TYPE_COUNT] = {8, 16, 32};
  return table[static_cast<std::size_t>(sample) % SAMPLE_TYPE_COUNT];
}

constexpr std::size_t bytes(SampleType sample) { return bits(sample) / 8; }

// A colour mode, a sample type and whether one straight alpha sample follows the colour samples.
struct PixelFormat {
  ColorMode mode = ColorMode::Bitmap;
  SampleType sample = SampleType::U8;
  bool alpha = false;

  // Samples per pixel.
  constexpr std::size_t channels() const { return color_channels(mode) + (alpha ? 1 : 0); }
  constexpr std::size_t bytes_per_pixel() const { return channels() * bytes(sample); }
  constexpr PixelFormat with_sample(SampleType s) const { return {mode, s, alpha}; }

  friend constexpr bool operator==(const PixelFormat&, const PixelFormat&) = default;
};

// Text forms: a mode or sample type reads as its variant name ("Rgb", "U16"); a pixel format as
// PixelFormat { mode: Rgb, sample: U8, alpha: true }.
std::string_view to_string(ColorMode mode);
std::string_view to_string(SampleType sample);
std::string to_string(const PixelFormat& format);

// JSON forms: the variant names exactly (initial capital included); a pixel format is an object
// with "mode", "sample" and "alpha", or the array of the three.
constexpr auto json_schema(std::type_identity<ColorMode>) {
  using base::json::enumeration;
  return enumeration<ColorMode>("ColorMode", {{ColorMode::Bitmap, "Bitmap"},
                                              {ColorMode::Grayscale, "Grayscale"},
                                              {ColorMode::Indexed, "Indexed"},
                                              {ColorMode::Rgb, "Rgb"},
                                              {ColorMode::Cmyk, "Cmyk"},
                                              {ColorMode::Lab, "Lab"},
                                              {ColorMode::Multichannel, "Multichannel"},
                                              {ColorMode::Duotone, "Duotone"}});
}

constexpr auto json_schema(std::type_identity<SampleType>) {
  using base::json::enumeration;
  return enumeration<SampleType>(
      "SampleType", {{SampleType::U8, "U8"}, {SampleType::U16, "U16"}, {SampleType::F32, "F32"}});
}

constexpr auto json_schema(std::type_identity<PixelFormat>) {
  using base::json::field;
  return base::json::record<PixelFormat>("PixelFormat", field("mode", &PixelFormat::mode),
                                         field("sample", &PixelFormat::sample),
                                         field("alpha", &PixelFormat::alpha));
}

}  // namespace ostrel::color
