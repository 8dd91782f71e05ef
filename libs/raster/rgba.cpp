// Sizing 8-bit RGBA images with checked byte counts.
#include "raster/rgba.hpp"

#include <limits>
#include <new>

#include "raster/memory.hpp"

namespace ostrel::raster {

namespace {

bool image_bytes(std::uint32_t width, std::uint32_t height, std::size_t& bytes) {
  return !__builtin_mul_overflow(std::size_t{width}, std::size_t{height}, &bytes) &&
         !__builtin_mul_overflow(bytes, std::size_t{4}, &bytes);
}

}  // namespace

Rgba8Image Rgba8Image::make(std::uint32_t width, std::uint32_t height) {
  std::size_t bytes = 0;
  if (!image_bytes(width, height, bytes)) {
    out_of_memory(std::numeric_limits<std::size_t>::max());
  }
  return {width, height, or_out_of_memory(bytes, [&] { return std::vector<std::uint8_t>(bytes); })};
}

Result<Rgba8Image> Rgba8Image::try_make(std::uint32_t width, std::uint32_t height) {
  std::size_t bytes = 0;
  if (!image_bytes(width, height, bytes)) {
    return std::unexpected(Error::too_large());
  }
  if (auto admitted = admit_reservation(bytes); !admitted) {
    return std::unexpected(admitted.error());
  }
  try {
    return Rgba8Image{width, height, std::vector<std::uint8_t>(bytes)};
  } catch (const std::bad_alloc&) {
    return std::unexpected(Error::out_of_memory(bytes));
  }
}

}  // namespace ostrel::raster
