// Encoder settings remembered from the flat file a document was opened from, and what an alpha
// channel's overlay colour indicates.
#pragma once

#include <cstdint>
#include <optional>
#include <type_traits>

#include "base/json/schema.hpp"

namespace ostrel::doc {

struct FileEncoding {
  std::optional<std::uint8_t> jpeg_quality;
  std::optional<bool> webp_lossless;
  std::optional<std::uint8_t> webp_quality;
  std::optional<std::uint8_t> png_stereo;

  bool is_empty() const { return !jpeg_quality && !webp_lossless && !webp_quality && !png_stereo; }

  friend bool operator==(const FileEncoding&, const FileEncoding&) = default;
};

// Only the fields that are set are written; absent or null reads as not set.
constexpr auto json_schema(std::type_identity<FileEncoding>) {
  using namespace base::json;
  return record<FileEncoding>("FileEncoding",
                              field("jpegQuality", &FileEncoding::jpeg_quality).skip_if_empty(),
                              field("webpLossless", &FileEncoding::webp_lossless).skip_if_empty(),
                              field("webpQuality", &FileEncoding::webp_quality).skip_if_empty(),
                              field("pngStereo", &FileEncoding::png_stereo).skip_if_empty());
}

enum class ColorIndicates : std::uint8_t { MaskedAreas, SelectedAreas };

constexpr auto json_schema(std::type_identity<ColorIndicates>) {
  using base::json::enumeration;
  return enumeration<ColorIndicates>("ColorIndicates",
                                     {{ColorIndicates::MaskedAreas, "maskedAreas"},
                                      {ColorIndicates::SelectedAreas, "selectedAreas"}});
}

}  // namespace ostrel::doc
