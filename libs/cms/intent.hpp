// The four ICC rendering intents, numbered as in the profile header, and their texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ostrel::cms {

enum class Intent : std::uint8_t {
  Perceptual = 0,
  RelativeColorimetric = 1,
  Saturation = 2,
  AbsoluteColorimetric = 3,
};

namespace intent {

// "perceptual", "relative", "saturation", "absolute".
std::string_view id(Intent i);
std::optional<Intent> from_u32(std::uint32_t v);
// User or settings text: lower-cased, everything but ASCII letters and digits dropped, then one
// of the accepted names or digits.
std::optional<Intent> parse(std::string_view text);
// The A2Bx / B2Ax tag number serving the intent (absolute colorimetric uses tag 1).
std::size_t tag_index(Intent i);

}  // namespace intent

// Lower-cases ASCII and keeps only ASCII letters and digits; the identifier normalisation shared
// by intents and built-in profile names.
std::string normalize_id(std::string_view text);

}  // namespace ostrel::cms
