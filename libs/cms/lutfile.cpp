// The LUT-file value, its validation, format detection and text decoding.
#include "cms/lutfile.hpp"

#include <bit>
#include <cmath>
#include <cstring>
#include <new>

#include "cms/text.hpp"

namespace ostrel::cms::lutfile {
namespace {

bool ends_with_ignoring_case(std::string_view name, std::string_view suffix) {
  if (name.size() < suffix.size()) {
    return false;
  }
  std::string_view tail = name.substr(name.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    char c = tail[i];
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
    if (c != suffix[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace

LutResult<LutFile> LutFile::check(LutFile lut) {
  std::size_t n = lut.size;
  if (n < 2 || n > 129) {
    return err("unsupported LUT size " + std::to_string(n));
  }
  std::size_t expected = n * n * n;
  if (lut.data.size() != 3 * expected) {
    return err("expected " + std::to_string(expected) + " entries, found " +
               std::to_string(lut.data.size() / 3));
  }
  for (float v : lut.data) {
    if ((std::bit_cast<std::uint32_t>(v) & 0x7F800000u) == 0x7F800000u) {
      return err("non-finite LUT value");
    }
  }
  return lut;
}

bool LutFile::domain_is_default() const {
  return domain_min[0] == 0.0f && domain_min[1] == 0.0f && domain_min[2] == 0.0f &&
         domain_max[0] == 1.0f && domain_max[1] == 1.0f && domain_max[2] == 1.0f;
}

LutFile LutFile::from_fn(std::string_view title, std::size_t size,
                         const std::function<Rgb(const Rgb&)>& fn) {
  LutFile lut;
  lut.title = std::string(title);
  lut.size = size;
  float d = static_cast<float>(std::max<std::size_t>(size, 2) - 1);
  lut.data.reserve(3 * size * size * size);
  auto clamp = [](float v) {
    if (v < 0.0f) {
      v = 0.0f;
    }
    if (v > 1.0f) {
      v = 1.0f;
    }
    return v;
  };
  for (std::size_t b = 0; b < size; ++b) {
    for (std::size_t g = 0; g < size; ++g) {
      for (std::size_t r = 0; r < size; ++r) {
        Rgb out =
            fn({static_cast<float>(r) / d, static_cast<float>(g) / d, static_cast<float>(b) / d});
        lut.data.push_back(clamp(out[0]));
        lut.data.push_back(clamp(out[1]));
        lut.data.push_back(clamp(out[2]));
      }
    }
  }
  return lut;
}

LutFile LutFile::identity(std::size_t size) {
  return from_fn("Identity", size, [](const Rgb& c) { return c; });
}

namespace format {

std::string_view extension(Format f) {
  switch (f) {
    case Format::Cube:
      return "cube";
    case Format::ThreeDl:
      return "3dl";
    case Format::Look:
      return "look";
  }
  return "cube";
}

Format detect(std::string_view name, std::span<const std::uint8_t> bytes) {
  if (ends_with_ignoring_case(name, ".3dl")) {
    return Format::ThreeDl;
  }
  if (ends_with_ignoring_case(name, ".look")) {
    return Format::Look;
  }
  bool utf16 = bytes.size() >= 2 &&
               ((bytes[0] == 0xFE && bytes[1] == 0xFF) || (bytes[0] == 0xFF && bytes[1] == 0xFE));
  std::string decoded;
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (utf16) {
    decoded = decode_text(bytes);
    text = decoded;
  }
  // Invalid UTF-8 decodes to U+FFFD, which is no white space: looking at the raw bytes gives the
  // same first character.
  std::string_view rest = text::trim_start(text);
  if (!rest.empty() && rest[0] == '<') {
    return Format::Look;
  }
  return Format::Cube;
}

}  // namespace format

std::string decode_text(std::span<const std::uint8_t> bytes) {
  if (bytes.size() >= 2) {
    if (bytes[0] == 0xFE && bytes[1] == 0xFF) {
      return text::utf16_lossy(bytes.subspan(2), true);
    }
    if (bytes[0] == 0xFF && bytes[1] == 0xFE) {
      return text::utf16_lossy(bytes.subspan(2), false);
    }
  }
  if (text::is_valid_utf8(bytes)) {
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  return text::utf8_lossy(bytes);
}

LutResult<LutFile> parse_as(Format f, std::span<const std::uint8_t> bytes) {
  try {
    std::string text = decode_text(bytes);
    switch (f) {
      case Format::ThreeDl:
        return parse_3dl(text);
      case Format::Look:
        return parse_look(text);
      default:
        return parse_cube(text);
    }
  } catch (const std::bad_alloc&) {
    return err("not enough memory to read the LUT file");
  }
}

LutResult<LutFile> parse(std::string_view name, std::span<const std::uint8_t> bytes) {
  return parse_as(format::detect(name, bytes), bytes);
}

}  // namespace ostrel::cms::lutfile
