// JSON text writer and in-memory value builder.
#include "base/json/writer.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "base/json/number.hpp"

namespace ostrel::base::json {
namespace {

constexpr char HEX[] = "0123456789abcdef";

// Printable ASCII other than the quote and the backslash: written as it is.
constexpr std::array<bool, 256> PLAIN = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x80; ++c) {
    plain[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
  }
  return plain;
}();

// Length of the well-formed UTF-8 sequence starting at p, or 0 when it is not well formed.
std::size_t utf8_sequence(const unsigned char* p, const unsigned char* end) {
  unsigned char c = p[0];
  std::size_t n = 0;
  std::uint32_t min = 0;
  std::uint32_t cp = 0;
  if (c < 0x80) {
    return 1;
  } else if ((c & 0xE0) == 0xC0) {
    n = 2;
    min = 0x80;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3;
    min = 0x800;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4;
    min = 0x10000;
    cp = c & 0x07;
  } else {
    return 0;
  }
  if (static_cast<std::size_t>(end - p) < n) {
    return 0;
  }
  for (std::size_t i = 1; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) {
      return 0;
    }
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    return 0;
  }
  return n;
}

}  // namespace

void append_escaped(std::string& out, std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  const auto* run = p;
  auto flush = [&](const unsigned char* upto) {
    out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(upto - run));
  };
  while (p < end) {
    unsigned char c = *p;
    if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
      ++p;
      continue;
    }
    if (c >= 0x80) {
      std::size_t n = utf8_sequence(p, end);
      if (n > 0) {
        p += n;
        continue;
      }
      flush(p);
      out += "\xEF\xBF\xBD";
      ++p;
      run = p;
      continue;
    }
    flush(p);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += "\\u00";
        out += HEX[c >> 4];
        out += HEX[c & 15];
    }
    ++p;
    run = p;
  }
  flush(p);
}

namespace {

bool is_plain(std::string_view text) {
  for (char c : text) {
    if (!PLAIN[static_cast<unsigned char>(c)]) {
      return false;
    }
  }
  return true;
}

// Appends `before`, the text in quotes, and `after` in one step; the text must be plain.
void append_plain_quoted(std::string& out, std::string_view before, std::string_view text,
                         std::string_view after) {
  const std::size_t at = out.size();
  const std::size_t size = before.size() + text.size() + after.size() + 2;
  // An empty view may have no data pointer, which memcpy must never see, even for no bytes.
  auto put = [](char* p, std::string_view part) {
    if (!part.empty()) {
      std::memcpy(p, part.data(), part.size());
    }
    return p + part.size();
  };
  out.resize_and_overwrite(at + size, [&](char* d, std::size_t) {
    char* p = put(d + at, before);
    *p++ = '"';
    p = put(p, text);
    *p++ = '"';
    put(p, after);
    return at + size;
  });
}

// Quotes and escapes a text; most texts (keys, names) need no escape and go out in one piece.
void append_quoted(std::string& out, std::string_view text) {
  if (is_plain(text)) {
    append_plain_quoted(out, {}, text, {});
    return;
  }
  out += '"';
  append_escaped(out, text);
  out += '"';
}

}  // namespace

bool TextWriter::i64(std::int64_t v) {
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  (void)ec;
  out_.append(buffer, end);
  return true;
}

bool TextWriter::u64(std::uint64_t v) {
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  (void)ec;
  out_.append(buffer, end);
  return true;
}

bool TextWriter::f32(float v) {
  if (!std::isfinite(v)) {
    return null_value();
  }
  append_f32(out_, v);
  return true;
}

bool TextWriter::f64(double v) {
  if (!std::isfinite(v)) {
    return null_value();
  }
  append_f64(out_, v);
  return true;
}

bool TextWriter::string(std::string_view v) {
  append_quoted(out_, v);
  return true;
}

bool TextWriter::entry_key(std::string_view key) {
  const std::string_view separator = indented_ ? ": " : ":";
  if (!indented_ && is_plain(key)) {
    // The comma, the key and the colon of a compact entry at once.
    const bool first = has_entries_.back() == 0;
    has_entries_.back() = 1;
    append_plain_quoted(out_, first ? std::string_view() : std::string_view(","), key, separator);
    return true;
  }
  entry();
  append_quoted(out_, key);
  out_ += separator;
  return true;
}

void TextWriter::newline_indent(std::size_t level) {
  out_ += '\n';
  out_.append(level * 2, ' ');
}

bool ValueBuilder::f32(float v) {
  return std::isfinite(v) ? put(static_cast<double>(v)) : put(nullptr);
}

bool ValueBuilder::f64(double v) { return std::isfinite(v) ? put(v) : put(nullptr); }

bool ValueBuilder::begin_field(std::string_view key) {
  Value& container = *containers_.back();
  slots_.push_back(&container[std::string(key)]);
  return true;
}

bool ValueBuilder::begin_element() {
  Value& container = *containers_.back();
  container.push_back(nullptr);
  slots_.push_back(&container.back());
  return true;
}

}  // namespace ostrel::base::json
