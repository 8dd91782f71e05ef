// Style runs over UTF-8 text and their normalisation.
//
// A run list gives each stretch of a text one style: run i covers `len` bytes starting where run
// i - 1 ends, the first at byte 0. Stored lists may not fit their text (an edited text, a file
// from elsewhere); `normalize_runs` (consuming a list) and `normalized_copy` (leaving it as it
// is) turn any list into one that covers the text exactly, with every boundary on a character
// boundary. They repair rather than refuse: a document keeps the runs it was given, and every
// reader sees a fitting list.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>
#include <type_traits>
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

namespace detail {

// Walks the stored runs over the text and calls keep(i, len) for each run i that survives, in
// order, with its new length; returns where the last kept run ends.
//
// Each run's end is read in the text where the previous run ended, so the reads form a chain.
// Two measures keep it from stalling: the text where a run further on will end is fetched early,
// and the snap to a character boundary takes the form that suits the runs at hand. Where stored
// runs end on boundaries (as edits keep them) it is a branch that predicts well, and the next run
// need not wait for the text; where they often end inside characters it is branch-free
// arithmetic, which never mispredicts. Each block of runs takes the form the last block called
// for; both give the same cuts.
template <class Style, class Keep>
std::uint64_t cut_runs(std::string_view text, const std::vector<StyleRun<Style>>& runs,
                       Keep&& keep) {
  const std::uint64_t length = text.size();
  // Where run i + AHEAD - 1 ends is nearly known from the stored lengths (snapping adds at most a
  // few bytes a run). `window` holds the stored lengths of runs i to i + AHEAD - 1, wrapping; a
  // poor guess costs a wasted fetch, never a different result.
  constexpr std::size_t AHEAD = 16;
  constexpr std::size_t BLOCK = 64;
  const std::size_t count = runs.size();
  std::uint64_t window = 0;
  for (std::size_t k = 0; k < AHEAD && k < count; ++k) {
    window += runs[k].len;
  }
  std::uint64_t begin = 0;
  bool predicted = true;
  std::size_t snaps = 0;  // in the current block
  for (std::size_t i = 0; i < count && begin < length; ++i) {
    if (i % BLOCK == 0) {
      // Predicted while fewer than one run in eight of the last block needed a snap.
      predicted = snaps * 8 < BLOCK;
      snaps = 0;
    }
    const std::uint64_t guess = begin + window;
    __builtin_prefetch(text.data() + (guess < length ? guess : length - 1));
    window -= runs[i].len;
    if (i + AHEAD < count) {
      window += runs[i + AHEAD].len;
    }
    // Large records lie far apart: fetch the one the window reads next time round ahead of time,
    // or its read holds up everything behind it.
    if (i + 2 * AHEAD < count) {
      __builtin_prefetch(&runs[i + 2 * AHEAD].len);
    }
    // No stored length is cut to more than the text, so the sum cannot overflow; clipping it
    // stays out of the chain of cuts (the test is nearly always false and predicts well).
    std::uint64_t cut = begin + std::min(runs[i].len, length);
    if (cut + 3 >= length) [[unlikely]] {
      cut = std::min(cut, length);
      while (cut < length && is_utf8_continuation(text[cut])) {
        ++cut;
      }
    } else if (predicted) {
      if (is_utf8_continuation(text[cut])) [[unlikely]] {
        ++snaps;
        ++cut;
        while (cut < length && is_utf8_continuation(text[cut])) {
          ++cut;
        }
      }
    } else {
      // Up to three continuation bytes (the most a well-formed character has) by arithmetic;
      // only a fourth one (malformed text) needs a further look.
      // Continuation bytes are 0x80 to 0xBF: as signed bytes, those below -64. The additions go
      // one at a time so that each waits only for its own test.
      const auto* at = reinterpret_cast<const signed char*>(text.data() + cut);
      const std::uint64_t c0 = at[0] < -64;
      const std::uint64_t c1 = c0 & static_cast<std::uint64_t>(at[1] < -64);
      const std::uint64_t c2 = c1 & static_cast<std::uint64_t>(at[2] < -64);
      snaps += c0;
      cut += c0;
      cut += c1;
      cut += c2;
      if (c2 != 0) [[unlikely]] {
        while (cut < length && is_utf8_continuation(text[cut])) {
          ++cut;
        }
      }
    }
    if (cut > begin) {
      keep(i, cut - begin);
      begin = cut;
    }
  }
  return begin;
}

// Stretches the last kept run to the end of the text, or covers the text with the fallback.
template <class Style>
void cover_rest(std::uint64_t length, std::uint64_t covered, std::vector<StyleRun<Style>>& out,
                Style&& fallback) {
  if (covered < length) {
    if (out.empty()) {
      out.push_back({length, std::move(fallback)});
    } else {
      out.back().len += length - covered;
    }
  }
}

}  // namespace detail

// The runs cut to the text: runs past its end are dropped, a run reaching past it is clipped, a
// boundary inside a character moves forward to that character's end, runs left empty are
// dropped and the last run is stretched to the end of the text. The fallback style covers a text
// no run reaches. An empty text gets one empty run (the first stored style, else the fallback).
// Equal neighbours are not merged. Styles are moved, never copied; the fallback only when used.
template <class Style>
std::vector<StyleRun<Style>> normalize_runs(std::string_view text,
                                            std::vector<StyleRun<Style>> runs, Style fallback) {
  if (text.empty()) {
    if (runs.empty()) {
      runs.push_back({0, std::move(fallback)});
    } else {
      runs.erase(runs.begin() + 1, runs.end());
      runs.front().len = 0;
    }
    return runs;
  }
  std::size_t kept = 0;
  std::uint64_t covered = detail::cut_runs(text, runs, [&](std::size_t i, std::uint64_t len) {
    runs[i].len = len;
    if (kept != i) {
      runs[kept] = std::move(runs[i]);
    }
    ++kept;
  });
  runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(kept), runs.end());
  detail::cover_rest(text.size(), covered, runs, std::move(fallback));
  return runs;
}

// The same result from runs that stay where they are: each kept style is copied once, dropped
// ones not at all.
template <class Style>
std::vector<StyleRun<Style>> normalized_copy(std::string_view text,
                                             const std::vector<StyleRun<Style>>& runs,
                                             Style fallback) {
  if constexpr (std::is_trivially_copyable_v<Style>) {
    // A plain block copy and a pass over it beat copying run by run.
    return normalize_runs(text, runs, std::move(fallback));
  } else {
    std::vector<StyleRun<Style>> out;
    if (text.empty()) {
      out.push_back({0, runs.empty() ? std::move(fallback) : runs.front().style});
      return out;
    }
    // Every kept run covers at least one byte; one more slot for a run the caller may append.
    out.reserve(std::min<std::uint64_t>(runs.size(), text.size()) + 1);
    std::uint64_t covered = detail::cut_runs(text, runs, [&](std::size_t i, std::uint64_t len) {
      out.emplace_back(len, runs[i].style);
    });
    detail::cover_rest(text.size(), covered, out, std::move(fallback));
    return out;
  }
}

}  // namespace ostrel::doc
