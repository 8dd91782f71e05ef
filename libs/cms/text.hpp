// Text helpers shared by the profile reader, the profile writer and the LUT-file readers:
// forgiving UTF-8 and UTF-16 decoding, Unicode white space and quoted debug forms of raw bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ostrel::cms::text {

// UTF-8 with every invalid sequence (its longest valid prefix) replaced by U+FFFD.
std::string utf8_lossy(std::span<const std::uint8_t> bytes);
inline std::string utf8_lossy(std::string_view s) {
  return utf8_lossy({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()});
}
bool is_valid_utf8(std::span<const std::uint8_t> bytes);

// UTF-16 code units from byte pairs (an odd last byte is ignored); unpaired surrogates become
// U+FFFD.
std::string utf16_lossy(std::span<const std::uint8_t> bytes, bool big_endian);

// UTF-16 code units of UTF-8 text (invalid sequences as U+FFFD).
std::u16string to_utf16(std::string_view utf8);

void append_utf8(std::string& out, char32_t c);

// The characters with the Unicode White_Space property.
bool is_white_space(char32_t c);

// Byte length of the white-space character starting at s[i], or 0 when s[i] starts another one.
std::size_t white_space_at(std::string_view s, std::size_t i);
// Byte length of the white-space character ending just before s[end], or 0.
std::size_t white_space_before(std::string_view s, std::size_t end);

std::string_view trim_start(std::string_view s);
std::string_view trim_end(std::string_view s);
inline std::string_view trim(std::string_view s) { return trim_end(trim_start(s)); }

// The text in double quotes with quotes, backslashes and control characters escaped, the form
// error messages use for four-byte type signatures.
std::string debug_quote(std::string_view s);

// Shortest round-trip decimal with at least one digit after the point (1.0, 0.5, -1.0),
// exponent form below 1e-4 and from 1e16 up (1e-5, 2.5e16), NaN, inf and -inf.
std::string debug_number(double v);
std::string debug_number(float v);

}  // namespace ostrel::cms::text
