// Colour lookup tables of Color Lookup adjustments: the lookup file a table was made from, kept
// byte for byte so that it travels with the document, and the sample count of a 3-D table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>

#include "base/json/schema.hpp"
#include "doc/shared_bytes.hpp"

namespace ostrel::doc::adjust {

// Saved as "cube", "3dl", "look".
enum class LutFormat : std::uint8_t { Cube, ThreeDl, Look };

constexpr auto json_schema(std::type_identity<LutFormat>) {
  using namespace base::json;
  return enumeration<LutFormat>("LutFormat", {{LutFormat::Cube, "cube", "Cube"},
                                              {LutFormat::ThreeDl, "3dl", "ThreeDl"},
                                              {LutFormat::Look, "look", "Look"}});
}

// An embedded lookup file: its format and its bytes as read, shared between copies.
struct LutSource {
  LutFormat format = LutFormat::Cube;
  SharedBytes bytes;
  friend bool operator==(const LutSource&, const LutSource&) = default;
};

constexpr auto json_schema(std::type_identity<LutSource>) {
  using namespace base::json;
  return record<LutSource>("LutSource", field("format", &LutSource::format),
                           field("bytes", &LutSource::bytes));
}

// 3 x size^3 samples of a table with `size` grid points per axis; none below 2 or on overflow.
std::optional<std::size_t> lut3d_len(std::uint32_t size);

}  // namespace ostrel::doc::adjust
