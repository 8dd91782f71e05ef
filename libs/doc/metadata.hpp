// Metadata a document carries unchanged: XMP, EXIF, text entries and PSD image resources and
// global tagged blocks, the payloads held in shared buffers so that copies never copy them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "doc/shared_bytes.hpp"

namespace ostrel::doc {

struct PsdResource {
  std::uint16_t id = 0;
  std::string name;
  SharedBytes data;
  friend bool operator==(const PsdResource&, const PsdResource&) = default;
};

struct PsdGlobalBlock {
  std::array<std::uint8_t, 4> signature{};
  std::array<std::uint8_t, 4> key{};
  SharedBytes data;
  friend bool operator==(const PsdGlobalBlock&, const PsdGlobalBlock&) = default;
};

struct Metadata {
  std::optional<SharedText> xmp;
  std::optional<SharedBytes> exif;
  std::vector<std::pair<std::string, std::string>> text;  // key and value, in order
  std::vector<PsdResource> psd_resources;
  std::vector<PsdGlobalBlock> psd_global_blocks;

  friend bool operator==(const Metadata&, const Metadata&) = default;
};

}  // namespace ostrel::doc
