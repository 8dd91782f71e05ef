// Forgiving text decoding and Unicode white space.
#include "cms/text.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

namespace ostrel::cms::text {
namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

// Decodes one character at bytes[i]; returns the number of bytes taken and sets `c`. An invalid
// sequence yields U+FFFD and the length of its longest valid prefix (at least 1).
std::size_t decode_one(std::span<const std::uint8_t> bytes, std::size_t i, char32_t& c) {
  std::uint8_t b = bytes[i];
  if (b < 0x80) {
    c = b;
    return 1;
  }
  std::size_t need = 0;
  std::uint8_t lo = 0x80;
  std::uint8_t hi = 0xBF;
  char32_t value = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    need = 1;
    value = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    need = 2;
    value = b & 0x0F;
    if (b == 0xE0) {
      lo = 0xA0;
    } else if (b == 0xED) {
      hi = 0x9F;
    }
  } else if (b >= 0xF0 && b <= 0xF4) {
    need = 3;
    value = b & 0x07;
    if (b == 0xF0) {
      lo = 0x90;
    } else if (b == 0xF4) {
      hi = 0x8F;
    }
  } else {
    c = REPLACEMENT;
    return 1;
  }
  std::size_t taken = 1;
  for (std::size_t k = 0; k < need; ++k) {
    if (i + taken >= bytes.size()) {
      c = REPLACEMENT;
      return taken;
    }
    std::uint8_t n = bytes[i + taken];
    if (n < lo || n > hi) {
      c = REPLACEMENT;
      return taken;
    }
    value = (value << 6) | (n & 0x3F);
    ++taken;
    lo = 0x80;
    hi = 0xBF;
  }
  c = value;
  return taken;
}

std::span<const std::uint8_t> as_bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string utf8_lossy(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (bytes[i] < 0x80) {
      out.push_back(static_cast<char>(bytes[i]));
      ++i;
      continue;
    }
    char32_t c = 0;
    std::size_t n = decode_one(bytes, i, c);
    if (c == REPLACEMENT) {
      append_utf8(out, c);
    } else {
      out.append(reinterpret_cast<const char*>(bytes.data() + i), n);
    }
    i += n;
  }
  return out;
}

bool is_valid_utf8(std::span<const std::uint8_t> bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (bytes[i] < 0x80) {
      ++i;
      continue;
    }
    char32_t c = 0;
    std::size_t n = decode_one(bytes, i, c);
    if (c == REPLACEMENT &&
        !(n == 3 && bytes[i] == 0xEF && bytes[i + 1] == 0xBF && bytes[i + 2] == 0xBD)) {
      return false;
    }
    i += n;
  }
  return true;
}

std::string utf16_lossy(std::span<const std::uint8_t> bytes, bool big_endian) {
  std::size_t units = bytes.size() / 2;
  auto unit = [&](std::size_t k) -> char32_t {
    std::uint8_t a = bytes[2 * k];
    std::uint8_t b = bytes[2 * k + 1];
    return big_endian ? static_cast<char32_t>((a << 8) | b) : static_cast<char32_t>((b << 8) | a);
  };
  std::string out;
  out.reserve(units);
  for (std::size_t k = 0; k < units; ++k) {
    char32_t u = unit(k);
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (k + 1 < units) {
        char32_t v = unit(k + 1);
        if (v >= 0xDC00 && v <= 0xDFFF) {
          append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
          ++k;
          continue;
        }
      }
      append_utf8(out, REPLACEMENT);
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      append_utf8(out, REPLACEMENT);
    } else {
      append_utf8(out, u);
    }
  }
  return out;
}

std::u16string to_utf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  auto bytes = as_bytes(utf8);
  std::size_t i = 0;
  while (i < bytes.size()) {
    char32_t c = 0;
    i += decode_one(bytes, i, c);
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

bool is_white_space(char32_t c) {
  if (c <= 0x20) {
    return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  }
  if (c < 0x85) {
    return false;
  }
  return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::size_t white_space_at(std::string_view s, std::size_t i) {
  auto b = static_cast<std::uint8_t>(s[i]);
  if (b < 0x80) {
    return is_white_space(b) ? 1 : 0;
  }
  char32_t c = 0;
  std::size_t n = decode_one(as_bytes(s), i, c);
  return (c != REPLACEMENT && is_white_space(c)) ? n : 0;
}

std::size_t white_space_before(std::string_view s, std::size_t end) {
  if (end == 0) {
    return 0;
  }
  auto b = static_cast<std::uint8_t>(s[end - 1]);
  if (b < 0x80) {
    return is_white_space(b) ? 1 : 0;
  }
  // Every non-ASCII white-space character is two or three bytes long.
  for (std::size_t n = 2; n <= 3 && n <= end; ++n) {
    char32_t c = 0;
    if (decode_one(as_bytes(s), end - n, c) == n && c != REPLACEMENT) {
      return is_white_space(c) ? n : 0;
    }
  }
  return 0;
}

std::string_view trim_start(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t n = white_space_at(s, i);
    if (n == 0) {
      break;
    }
    i += n;
  }
  return s.substr(i);
}

std::string_view trim_end(std::string_view s) {
  std::size_t end = s.size();
  while (end > 0) {
    std::size_t n = white_space_before(s, end);
    if (n == 0) {
      break;
    }
    end -= n;
  }
  return s.substr(0, end);
}

std::string debug_quote(std::string_view s) {
  std::string out = "\"";
  auto bytes = as_bytes(s);
  std::size_t i = 0;
  while (i < bytes.size()) {
    char32_t c = 0;
    std::size_t n = decode_one(bytes, i, c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case 0:
        out += "\\0";
        break;
      default:
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
          out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
        } else {
          append_utf8(out, c);
        }
    }
    i += n;
  }
  out += '"';
  return out;
}

namespace {

// Shortest digits of a finite non-zero magnitude in scientific form "d.ddde±x".
template <class T>
std::string number_form(T v) {
  if (std::isnan(v)) {
    return "NaN";
  }
  if (std::isinf(v)) {
    return v < 0 ? "-inf" : "inf";
  }
  std::string sign = std::signbit(v) ? "-" : "";
  T mag = std::fabs(v);
  if (mag == 0) {
    return sign + "0.0";
  }
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, mag, std::chars_format::scientific);
  std::string sci(buf, res.ptr);
  std::size_t e = sci.find('e');
  std::string digits;
  for (std::size_t i = 0; i < e; ++i) {
    if (sci[i] != '.') {
      digits.push_back(sci[i]);
    }
  }
  int exponent = std::atoi(sci.c_str() + e + 1);
  if (mag < static_cast<T>(1e-4) || mag >= static_cast<T>(1e16)) {
    std::string out = sign + digits.substr(0, 1);
    if (digits.size() > 1) {
      out += "." + digits.substr(1);
    }
    return out + "e" + std::to_string(exponent);
  }
  std::string out;
  if (exponent < 0) {
    out = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  } else {
    auto int_len = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= int_len) {
      out = digits + std::string(int_len - digits.size(), '0') + ".0";
    } else {
      out = digits.substr(0, int_len) + "." + digits.substr(int_len);
    }
  }
  return sign + out;
}

}  // namespace

std::string debug_number(double v) { return number_form(v); }
std::string debug_number(float v) { return number_form(v); }

}  // namespace ostrel::cms::text
