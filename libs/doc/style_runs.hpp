// Style runs over UTF-8 text and their normalisation.
//
// A run list gives each stretch of a text one style: run i covers `len` bytes starting where run
// i - 1 ends, the first at byte 0. Stored lists may not fit their text (an edited text, a file
// from elsewhere); `normalize_runs` turns any list into one that covers the text exactly, with
// every boundary on a character boundary. It repairs rather than refuses: a document keeps the
// runs it was given, and every reader sees a fitting list.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel::doc {

template <class Style>
struct StyleRun {
  std::uint64_t len = 0;  // bytes of the text's UTF-8 encoding
  Style style;

  friend bool operator==(const StyleRun&, const StyleRun&) = default;
};

inline bool is_utf8_continuation(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The runs cut to the text: runs past its end are dropped, a run reaching past it is clipped, a
// boundary inside a character moves forward to that character's end, runs left empty are
// dropped and the last run is stretched to the end of the text. The fallback style covers a text
// no run reaches. An empty text gets one empty run (the first stored style, else the fallback).
// Equal neighbours are not merged. Styles are moved, never copied; the fallback only when used.
template <class Style>
std::vector<StyleRun<Style>> normalize_runs(std::string_view text,
                                            std::vector<StyleRun<Style>> runs, Style fallback) {
  const std::uint64_t length = text.size();
  if (length == 0) {
    if (runs.empty()) {
      runs.push_back({0, std::move(fallback)});
    } else {
      runs.erase(runs.begin() + 1, runs.end());
      runs.front().len = 0;
    }
    return runs;
  }
  constexpr std::uint64_t MAX = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t begin = 0;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < runs.size() && begin < length; ++i) {
    std::uint64_t end = runs[i].len > MAX - begin ? MAX : begin + runs[i].len;
    std::uint64_t cut = std::min(end, length);
    while (cut < length && is_utf8_continuation(text[cut])) {
      ++cut;
    }
    if (cut <= begin) {
      continue;
    }
    runs[i].len = cut - begin;
    if (kept != i) {
      runs[kept] = std::move(runs[i]);
    }
    ++kept;
    begin = cut;
  }
  runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(kept), runs.end());
  if (begin < length) {
    if (runs.empty()) {
      runs.push_back({length, std::move(fallback)});
    } else {
      runs.back().len += length - begin;
    }
  }
  return runs;
}

}  // namespace ostrel::doc
