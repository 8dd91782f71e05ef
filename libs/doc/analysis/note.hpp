// Notes attached to a document: an icon at a position with an author, a text, a colour and a
// pop-up window rectangle.
#pragma once

#include <array>
#include <string>
#include <type_traits>

#include "base/json/schema.hpp"
#include "color/color.hpp"

namespace ostrel::doc::analysis {

struct Note {
  std::string author;
  color::Color color = color::Color::rgb(1.0f, 1.0f, 0.51f);
  std::string text;
  std::array<double, 2> position{};  // the icon, in document pixels
  // Left, top, right, bottom of the pop-up in document pixels (absolute); all zero: not placed.
  std::array<double, 4> popup{};
  bool open = false;
  // Time of the last change as a PDF date text, "D:YYYYMMDDHHMMSSZ" in UTC.
  std::string modified;

  friend bool operator==(const Note&, const Note&) = default;
};

constexpr auto json_schema(std::type_identity<Note>) {
  using namespace base::json;
  return record<Note>(
      "Note", field("author", &Note::author).or_default(),
      field("color", &Note::color).or_default(), field("text", &Note::text).or_default(),
      field("position", &Note::position).or_default(), field("popup", &Note::popup).or_default(),
      field("open", &Note::open).or_default(), field("modified", &Note::modified).or_default());
}

}  // namespace ostrel::doc::analysis
