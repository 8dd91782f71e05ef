// Rendering-intent texts.
#include "cms/intent.hpp"

#include <string>

namespace ostrel::cms {

std::string normalize_id(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c >= 'A' && c <= 'Z') {
      out.push_back(static_cast<char>(c - 'A' + 'a'));
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      out.push_back(c);
    }
  }
  return out;
}

namespace intent {

std::string_view id(Intent i) {
  switch (i) {
    case Intent::Perceptual:
      return "perceptual";
    case Intent::RelativeColorimetric:
      return "relative";
    case Intent::Saturation:
      return "saturation";
    case Intent::AbsoluteColorimetric:
      return "absolute";
  }
  return "perceptual";
}

std::optional<Intent> from_u32(std::uint32_t v) {
  if (v > 3) {
    return std::nullopt;
  }
  return static_cast<Intent>(v);
}

std::optional<Intent> parse(std::string_view text) {
  std::string n = normalize_id(text);
  if (n == "0" || n == "perceptual") {
    return Intent::Perceptual;
  }
  if (n == "1" || n == "relative" || n == "colorimetric" || n == "relativecolorimetric") {
    return Intent::RelativeColorimetric;
  }
  if (n == "2" || n == "saturation") {
    return Intent::Saturation;
  }
  if (n == "3" || n == "absolute" || n == "absolutecolorimetric") {
    return Intent::AbsoluteColorimetric;
  }
  return std::nullopt;
}

std::size_t tag_index(Intent i) {
  switch (i) {
    case Intent::Perceptual:
      return 0;
    case Intent::Saturation:
      return 2;
    default:
      return 1;
  }
}

}  // namespace intent
}  // namespace ostrel::cms
