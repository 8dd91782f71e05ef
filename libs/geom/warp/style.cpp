// Listing and forgiving parsing of warp styles.
#include "geom/warp/style.hpp"

#include <ostream>
#include <string>

namespace ostrel::geom::warp {

namespace {

constexpr std::array<WarpStyle, 17> OFFERED = {
    WarpStyle::None,       WarpStyle::Custom,  WarpStyle::Arc,     WarpStyle::ArcLower,
    WarpStyle::ArcUpper,   WarpStyle::Arch,    WarpStyle::Bulge,   WarpStyle::ShellLower,
    WarpStyle::ShellUpper, WarpStyle::Flag,    WarpStyle::Wave,    WarpStyle::Fish,
    WarpStyle::Rise,       WarpStyle::Fisheye, WarpStyle::Inflate, WarpStyle::Squeeze,
    WarpStyle::Twist,
};

// Byte length of the Unicode White_Space character starting at text[i], or 0 when there is none
// there. Only lead bytes can start a match, so scanning byte by byte never splits a character.
std::size_t white_space_at(std::string_view text, std::size_t i) {
  auto byte = [&](std::size_t k) -> unsigned {
    return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0x100u;
  };
  unsigned b0 = byte(0);
  if ((b0 >= 0x09 && b0 <= 0x0d) || b0 == 0x20) {
    return 1;
  }
  if (b0 == 0xc2 && (byte(1) == 0x85 || byte(1) == 0xa0)) {
    return 2;
  }
  if (b0 == 0xe1 && byte(1) == 0x9a && byte(2) == 0x80) {
    return 3;  // U+1680
  }
  if (b0 == 0xe2 && byte(1) == 0x80) {
    unsigned b2 = byte(2);
    // U+2000..U+200A, U+2028, U+2029, U+202F
    if ((b2 >= 0x80 && b2 <= 0x8a) || b2 == 0xa8 || b2 == 0xa9 || b2 == 0xaf) {
      return 3;
    }
  }
  if (b0 == 0xe2 && byte(1) == 0x81 && byte(2) == 0x9f) {
    return 3;  // U+205F
  }
  if (b0 == 0xe3 && byte(1) == 0x80 && byte(2) == 0x80) {
    return 3;  // U+3000
  }
  return 0;
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_lowered(std::string_view normalised, std::string_view name) {
  if (normalised.size() != name.size()) {
    return false;
  }
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (normalised[i] != ascii_lower(name[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::span<const WarpStyle, 17> all_warp_styles() { return OFFERED; }

std::optional<WarpStyle> parse_warp_style(std::string_view text) {
  std::string normalised;
  normalised.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (std::size_t n = white_space_at(text, i); n > 0) {
      i += n;
      continue;
    }
    normalised += ascii_lower(text[i]);
    ++i;
  }
  for (const auto& entry : base::json::schema_of<WarpStyle>.entries) {
    if (equals_lowered(normalised, entry.name) || equals_lowered(normalised, entry.code)) {
      return entry.value;
    }
  }
  return std::nullopt;
}

std::ostream& operator<<(std::ostream& out, WarpStyle style) { return out << variant_name(style); }

}  // namespace ostrel::geom::warp
