// Names and PSD values of the knockout depths.
#include "doc/advanced/advanced.hpp"

#include <string>

#include "base/json/codec.hpp"

namespace ostrel::doc::advanced {

std::string_view name(Knockout knockout) { return base::json::name_of(knockout); }

std::optional<Knockout> knockout_from_name(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return base::json::from_name<Knockout>(lowered);
}

std::uint8_t to_psd(Knockout knockout) { return static_cast<std::uint8_t>(knockout); }

Knockout knockout_from_psd(std::uint8_t value) {
  switch (value) {
    case 0:
      return Knockout::None;
    case 1:
      return Knockout::Shallow;
    default:
      return Knockout::Deep;
  }
}

}  // namespace ostrel::doc::advanced
