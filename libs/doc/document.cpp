// Document construction and the storage format of layer pixels.
#include "doc/document.hpp"

#include <utility>

namespace ostrel::doc {
namespace {

// One pixel of `format` for a straight RGBA colour, as the samples `fill_rect` takes.
std::vector<float> pixel_from_rgba(const color::PixelFormat& format, const color::convert::Rgb& rgb,
                                   float alpha) {
  color::Color in_format = color::Color::rgba(rgb[0], rgb[1], rgb[2], alpha).in_mode(format.mode);
  std::vector<float> samples(in_format.c.begin(),
                             in_format.c.begin() + color::color_channels(format.mode));
  if (format.alpha) {
    samples.push_back(alpha);
  }
  return samples;
}

}  // namespace

Document::Document(std::string name_, std::uint32_t width_, std::uint32_t height_,
                   color::ColorMode mode_, color::SampleType depth_)
    : id(DocId::fresh()),
      name(std::move(name_)),
      width(width_),
      height(height_),
      mode(mode_),
      depth(depth_) {}

Document Document::with_background(std::string name, std::uint32_t width, std::uint32_t height,
                                   color::ColorMode mode, color::SampleType depth,
                                   const color::Color& background) {
  Document document(std::move(name), width, height, mode, depth);
  const color::PixelFormat format = document.pixel_format();
  raster::Surface surface(format);
  auto samples = pixel_from_rgba(format, background.to_rgb(), background.alpha);
  (void)surface.fill_rect(document.bounds(), samples);
  Layer layer("Background", LayerContent{std::move(surface)});
  layer.locks.transparency = true;
  layer.locks.position = true;
  document.layers.push_back(std::move(layer));
  return document;
}

color::PixelFormat Document::pixel_format_for(color::ColorMode mode, color::SampleType depth) {
  color::ColorMode storage = color::ColorMode::Rgb;
  switch (mode) {
    case color::ColorMode::Bitmap:
    case color::ColorMode::Grayscale:
    case color::ColorMode::Duotone:
      storage = color::ColorMode::Grayscale;
      break;
    case color::ColorMode::Cmyk:
      storage = color::ColorMode::Cmyk;
      break;
    case color::ColorMode::Lab:
      storage = color::ColorMode::Lab;
      break;
    case color::ColorMode::Indexed:
    case color::ColorMode::Rgb:
    case color::ColorMode::Multichannel:
      break;
  }
  return color::PixelFormat{storage, depth, true};
}

}  // namespace ostrel::doc
