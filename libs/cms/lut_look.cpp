// Reading .look files: an XML text whose size, data and title elements are found by their
// literal tags; the data holds little-endian single-precision floats as hexadecimal digits.
#include <bit>
#include <cstring>

#include "cms/lut_text.hpp"
#include "cms/lutfile.hpp"
#include "cms/text.hpp"

namespace ostrel::cms::lutfile {
namespace {

std::string without_comments(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t open = text.find("<!--", pos);
    if (open == std::string_view::npos) {
      out.append(text.substr(pos));
      break;
    }
    out.append(text.substr(pos, open - pos));
    std::size_t close = text.find("-->", open + 4);
    if (close == std::string_view::npos) {
      break;
    }
    pos = close + 3;
  }
  return out;
}

std::optional<std::string_view> element(std::string_view text, std::string_view name) {
  std::string open = "<" + std::string(name) + ">";
  std::string close = "</" + std::string(name) + ">";
  std::size_t start = text.find(open);
  if (start == std::string_view::npos) {
    return std::nullopt;
  }
  start += open.size();
  std::size_t end = text.find(close, start);
  if (end == std::string_view::npos) {
    return std::nullopt;
  }
  std::string_view content = text::trim(text.substr(start, end - start));
  while (!content.empty() && content.front() == '"') {
    content.remove_prefix(1);
  }
  while (!content.empty() && content.back() == '"') {
    content.remove_suffix(1);
  }
  return text::trim(content);
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

}  // namespace

LutResult<LutFile> parse_look(std::string_view input) {
  std::string text = without_comments(input);
  auto size_text = element(text, "size");
  std::optional<std::uint64_t> size;
  if (size_text) {
    size = unsigned_u64(*size_text);
  }
  if (!size) {
    return err("no <size> in .look");
  }
  if (*size < 2 || *size > 129) {
    return err("unsupported LUT size " + std::to_string(*size));
  }
  auto data = element(text, "data");
  if (!data) {
    return err("no <data> in .look");
  }
  std::string digits;
  digits.reserve(data->size());
  bool bad = false;
  for (char c : *data) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r') {
      continue;
    }
    if (hex_value(c) < 0) {
      bad = true;
    }
    digits.push_back(c);
  }
  if (bad) {
    return err("invalid hexadecimal <data> in .look");
  }
  if (digits.size() % 8 != 0) {
    return err("incomplete float in .look <data>");
  }
  std::size_t floats = digits.size() / 8;
  std::vector<float> values(floats);
  for (std::size_t i = 0; i < floats; ++i) {
    std::uint32_t bits = 0;
    for (std::size_t b = 0; b < 4; ++b) {
      auto byte = static_cast<std::uint32_t>(hex_value(digits[8 * i + 2 * b]) * 16 +
                                             hex_value(digits[8 * i + 2 * b + 1]));
      bits |= byte << (8 * b);
    }
    values[i] = std::bit_cast<float>(bits);
  }
  std::size_t n = static_cast<std::size_t>(*size);
  std::size_t points = n * n * n;
  LutFile lut;
  if (floats == 4 * points) {
    lut.data.reserve(3 * points);
    for (std::size_t p = 0; p < points; ++p) {
      lut.data.insert(lut.data.end(), values.begin() + static_cast<std::ptrdiff_t>(4 * p),
                      values.begin() + static_cast<std::ptrdiff_t>(4 * p + 3));
    }
  } else {
    lut.data = std::move(values);
  }
  if (auto title = element(text, "title")) {
    lut.title = std::string(*title);
  }
  lut.size = n;
  return LutFile::check(std::move(lut));
}

}  // namespace ostrel::cms::lutfile
