// Lock flag setting and label colour spellings.
#include "doc/locks.hpp"

namespace ostrel::doc {

bool Locks::set(std::string_view name, bool on) {
  if (name == "transparency") {
    transparency = on && !pixels;
  } else if (name == "pixels") {
    pixels = on;
    if (on) {
      transparency = false;
    }
  } else if (name == "position") {
    position = on;
  } else if (name == "artboard") {
    artboard = on;
  } else if (name == "all") {
    all = on;
  } else {
    return false;
  }
  return true;
}

std::string_view id(LabelColor color) { return base::json::code_of(color); }

std::string_view label(LabelColor color) { return base::json::label_of(color); }

std::optional<LabelColor> label_color_from_id(std::string_view text) {
  for (const auto& entry : base::json::schema_of<LabelColor>.entries) {
    if (entry.code == text) {
      return entry.value;
    }
  }
  return std::nullopt;
}

}  // namespace ostrel::doc
