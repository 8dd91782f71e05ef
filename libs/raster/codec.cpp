// Pixel codecs and the per-mode RGBA mappings, as whole-row loops typed once per run.
#include "raster/codec.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "color/cmyk.hpp"
#include "color/convert.hpp"
#include "color/sample.hpp"

namespace ostrel::raster {

namespace cv = color::convert;
using color::ColorMode;
using color::SampleType;

namespace {

[[noreturn]] void too_short(const char* what, std::size_t given, std::size_t needed) {
  std::fprintf(stderr, "ostrel: %s: %zu values given where %zu are needed\n", what, given, needed);
  std::abort();
}

enum class Family : std::uint8_t { Gray, RgbLike, Lab, Cmyk };

Family family(ColorMode mode) {
  switch (mode) {
    case ColorMode::Bitmap:
    case ColorMode::Grayscale:
    case ColorMode::Duotone:
      return Family::Gray;
    case ColorMode::Lab:
      return Family::Lab;
    case ColorMode::Cmyk:
      return Family::Cmyk;
    case ColorMode::Indexed:
    case ColorMode::Rgb:
    case ColorMode::Multichannel:
      break;
  }
  return Family::RgbLike;
}

Rgba lab_samples_to_rgba(const float* s, float alpha) {
  float l = s[0] * 100.0f;
  float a = s[1] * 255.0f + -128.0f;
  float b = s[2] * 255.0f + -128.0f;
  cv::Rgb rgb = cv::lab_to_srgb({l, a, b});
  return {rgb[0], rgb[1], rgb[2], alpha};
}

void rgba_to_lab_samples(const Rgba& in, float* out) {
  cv::Vec3 lab = cv::srgb_to_lab({in[0], in[1], in[2]});
  out[0] = lab[0] / 100.0f;
  out[1] = (lab[1] + 128.0f) / 255.0f;
  out[2] = (lab[2] + 128.0f) / 255.0f;
}

}  // namespace

namespace detail {

void samples_to_rgba(const PixelFormat& format, const float* s, Rgba* out, std::size_t n) {
  const std::size_t ch = format.channels();
  const std::size_t cc = color::color_channels(format.mode);
  const bool alpha = format.alpha;
  auto a = [&](std::size_t i) { return alpha ? s[i * ch + cc] : 1.0f; };
  switch (family(format.mode)) {
    case Family::Gray:
      for (std::size_t i = 0; i < n; ++i) {
        float g = s[i * ch];
        out[i] = {g, g, g, a(i)};
      }
      return;
    case Family::RgbLike:
      for (std::size_t i = 0; i < n; ++i) {
        const float* p = s + i * ch;
        out[i] = {p[0], p[1], p[2], a(i)};
      }
      return;
    case Family::Lab:
      for (std::size_t i = 0; i < n; ++i) {
        out[i] = lab_samples_to_rgba(s + i * ch, a(i));
      }
      return;
    case Family::Cmyk:
      for (std::size_t i = 0; i < n; ++i) {
        const float* p = s + i * ch;
        cv::Rgb rgb = cv::cmyk_to_rgb({p[0], p[1], p[2], p[3]});
        out[i] = {rgb[0], rgb[1], rgb[2], a(i)};
      }
      return;
  }
}

void rgba_to_samples(const PixelFormat& format, const Rgba* in, float* out, std::size_t n) {
  const std::size_t ch = format.channels();
  const std::size_t cc = color::color_channels(format.mode);
  const bool alpha = format.alpha;
  switch (family(format.mode)) {
    case Family::Gray:
      for (std::size_t i = 0; i < n; ++i) {
        out[i * ch] = cv::rgb_to_gray({in[i][0], in[i][1], in[i][2]});
      }
      break;
    case Family::RgbLike:
      for (std::size_t i = 0; i < n; ++i) {
        float* p = out + i * ch;
        p[0] = in[i][0];
        p[1] = in[i][1];
        p[2] = in[i][2];
      }
      break;
    case Family::Lab:
      for (std::size_t i = 0; i < n; ++i) {
        rgba_to_lab_samples(in[i], out + i * ch);
      }
      break;
    case Family::Cmyk:
      for (std::size_t i = 0; i < n; ++i) {
        cv::Cmyk cmyk = cv::rgb_to_cmyk({in[i][0], in[i][1], in[i][2]});
        std::copy(cmyk.begin(), cmyk.end(), out + i * ch);
      }
      break;
  }
  if (alpha) {
    for (std::size_t i = 0; i < n; ++i) {
      out[i * ch + cc] = in[i][3];
    }
  }
}

}  // namespace detail

std::vector<float> decode_pixel(const PixelFormat& format, std::span<const std::uint8_t> bytes) {
  std::vector<float> out(format.channels());
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = color::read_sample(bytes, format.sample, i);
  }
  return out;
}

void encode_pixel(const PixelFormat& format, std::span<const float> samples,
                  std::span<std::uint8_t> bytes) {
  std::size_t n = std::min(format.channels(), samples.size());
  for (std::size_t i = 0; i < n; ++i) {
    color::write_sample(bytes, format.sample, i, samples[i]);
  }
}

Rgba to_rgba(const PixelFormat& format, std::span<const float> samples) {
  if (samples.size() < format.channels()) {
    too_short("to_rgba", samples.size(), format.channels());
  }
  Rgba out;
  detail::samples_to_rgba(format, samples.data(), &out, 1);
  return out;
}

std::size_t from_rgba_into(const PixelFormat& format, const Rgba& rgba, std::span<float> out) {
  std::size_t ch = format.channels();
  if (out.size() < ch) {
    too_short("from_rgba_into", out.size(), ch);
  }
  detail::rgba_to_samples(format, &rgba, out.data(), 1);
  return ch;
}

std::vector<float> from_rgba(const PixelFormat& format, const Rgba& rgba) {
  std::vector<float> out(format.channels());
  detail::rgba_to_samples(format, &rgba, out.data(), 1);
  return out;
}

std::vector<float> convert_pixel(const PixelFormat& source, const PixelFormat& target,
                                 std::span<const float> samples) {
  if (samples.size() < source.channels()) {
    too_short("convert_pixel", samples.size(), source.channels());
  }
  if (source.mode != target.mode) {
    return from_rgba(target, to_rgba(source, samples));
  }
  std::size_t cc = color::color_channels(source.mode);
  std::vector<float> out(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(cc));
  if (target.alpha) {
    out.push_back(source.alpha ? samples[cc] : 1.0f);
  }
  return out;
}

void decode_tile_row_rgba(const PixelFormat& format, std::span<const std::uint8_t> tile,
                          std::size_t first_sample, std::span<Rgba> out,
                          std::vector<float>& scratch) {
  const std::size_t ch = format.channels();
  const std::size_t n = out.size();
  const std::size_t sample_bytes = color::bytes(format.sample);
  const std::size_t limit = tile.size() / sample_bytes;
  if (first_sample > limit || n * ch > limit - first_sample) {
    too_short("decode_tile_row_rgba", limit, first_sample + n * ch);
  }
  if (n == 0) {
    return;
  }
  constexpr float D255 = 255.0f;
  const std::uint8_t* p = tile.data() + first_sample * sample_bytes;
  if (format.sample == SampleType::U8 && format.mode == ColorMode::Grayscale && format.alpha) {
    for (std::size_t i = 0; i < n; ++i) {
      float g = static_cast<float>(p[2 * i]) / D255;
      out[i] = {g, g, g, static_cast<float>(p[2 * i + 1]) / D255};
    }
    return;
  }
  if (format.sample == SampleType::U8 && format.mode == ColorMode::Rgb && format.alpha) {
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint8_t* q = p + 4 * i;
      out[i] = {static_cast<float>(q[0]) / D255, static_cast<float>(q[1]) / D255,
                static_cast<float>(q[2]) / D255, static_cast<float>(q[3]) / D255};
    }
    return;
  }
  if (format.sample == SampleType::U8 && format.mode == ColorMode::Cmyk) {
    // Runs of one ink colour convert once.
    cv::Rgb rgb{};
    const std::uint8_t* previous = nullptr;
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint8_t* q = p + ch * i;
      if (!previous || std::memcmp(previous, q, 4) != 0) {
        rgb = cv::cmyk_to_rgb({static_cast<float>(q[0]) / D255, static_cast<float>(q[1]) / D255,
                               static_cast<float>(q[2]) / D255, static_cast<float>(q[3]) / D255});
        previous = q;
      }
      out[i] = {rgb[0], rgb[1], rgb[2], format.alpha ? static_cast<float>(q[4]) / D255 : 1.0f};
    }
    return;
  }
  scratch.resize(n * ch);
  color::read_samples(tile, format.sample, first_sample, scratch);
  detail::samples_to_rgba(format, scratch.data(), out.data(), n);
}

}  // namespace ostrel::raster
