// Pixel codecs: one pixel's stored bytes to normalised floats and back, conversion of one pixel
// between formats, the mapping of every colour mode to and from straight RGBA, and the row
// decoder of the RGBA readers.
//
// RGBA is the common ground: grey modes repeat their sample, Indexed, Rgb and Multichannel pass
// their three samples through, Lab and Cmyk go through sRGB (Cmyk through the CMYK space active on
// the calling thread). Nothing is clamped except by the integer encodings and by RGB to CMYK.
//
// Spans shorter than a pixel of the format are programming errors: the call stops the program with
// a bounds report rather than touching memory it does not own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "color/format.hpp"

namespace ostrel::raster {

using color::PixelFormat;
using Rgba = std::array<float, 4>;

// Sample i of the pixel's bytes for every channel.
std::vector<float> decode_pixel(const PixelFormat& format, std::span<const std::uint8_t> bytes);
// Writes the first min(channels, samples) samples; other bytes are left alone.
void encode_pixel(const PixelFormat& format, std::span<const float> samples,
                  std::span<std::uint8_t> bytes);
// The same colour in another format: the same mode copies its colour samples (alpha copied,
// added as 1 or dropped); other modes go through RGBA.
std::vector<float> convert_pixel(const PixelFormat& source, const PixelFormat& target,
                                 std::span<const float> samples);
Rgba to_rgba(const PixelFormat& format, std::span<const float> samples);
std::vector<float> from_rgba(const PixelFormat& format, const Rgba& rgba);
// Writes the format's samples to the start of `out` (eight floats hold any format) and returns
// their count; allocates nothing.
std::size_t from_rgba_into(const PixelFormat& format, const Rgba& rgba, std::span<float> out);

// RGBA of out.size() consecutive pixels of a tile, starting at sample index `first_sample`.
// `scratch` is reused from call to call.
void decode_tile_row_rgba(const PixelFormat& format, std::span<const std::uint8_t> tile,
                          std::size_t first_sample, std::span<Rgba> out,
                          std::vector<float>& scratch);

namespace detail {
// Row forms of `to_rgba` and `from_rgba_into`, the mode chosen once for the whole run: `n` pixels
// of `format.channels()` samples each.
void samples_to_rgba(const PixelFormat& format, const float* samples, Rgba* out, std::size_t n);
void rgba_to_samples(const PixelFormat& format, const Rgba* rgba, float* out, std::size_t n);
}  // namespace detail

}  // namespace ostrel::raster
