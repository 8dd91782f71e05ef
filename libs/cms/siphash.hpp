// SipHash-1-3 with both keys zero: the content hash of profile bytes.
#pragma once

#include <cstdint>
#include <span>

namespace ostrel::cms {

// SipHash-1-3 (keys 0, 0) over the byte count as an 8-byte little-endian number followed by
// the bytes.
std::uint64_t content_hash(std::span<const std::uint8_t> bytes);

// Plain SipHash-1-3 (keys 0, 0) of the bytes.
std::uint64_t siphash13(std::span<const std::uint8_t> bytes);

}  // namespace ostrel::cms
