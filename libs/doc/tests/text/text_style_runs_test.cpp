// Run normalisation: runs cut to cover a UTF-8 text exactly, on character boundaries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "doc/style_runs.hpp"

namespace {

using ostrel::doc::normalize_runs;
using Run = ostrel::doc::StyleRun<char>;
using Runs = std::vector<Run>;

// The same runs with a style that is not a plain block of bytes.
std::vector<ostrel::doc::StyleRun<std::string>> as_strings(const Runs& runs) {
  std::vector<ostrel::doc::StyleRun<std::string>> out;
  for (const auto& run : runs) {
    out.push_back({run.len, std::string(20, run.style)});
  }
  return out;
}

constexpr std::uint64_t HUGE_LEN = std::numeric_limits<std::uint64_t>::max();

TEST(TextStyleRuns, NormalisedRunsCoverTheTextExactly) {
  struct Case {
    const char* name;
    std::string text;
    Runs stored;
    Runs expected;
  };
  const std::string five = "abcde";
  const Case cases[] = {
      {"empty text, no runs", "", {}, {{0, 'F'}}},
      {"empty text keeps only the first style", "", {{5, 'A'}, {3, 'B'}}, {{0, 'A'}}},
      {"empty text, empty first run", "", {{0, 'A'}}, {{0, 'A'}}},
      {"no runs", five, {}, {{5, 'F'}}},
      {"short run is stretched", five, {{2, 'A'}}, {{5, 'A'}}},
      {"overrun clipped, later runs dropped",
       five,
       {{2, 'A'}, {9, 'B'}, {4, 'C'}},
       {{2, 'A'}, {3, 'B'}}},
      {"only empty runs give the fallback", five, {{0, 'A'}, {0, 'B'}}, {{5, 'F'}}},
      {"empty run dropped", five, {{0, 'A'}, {5, 'B'}}, {{5, 'B'}}},
      {"equal neighbours stay apart", five, {{2, 'A'}, {3, 'A'}}, {{2, 'A'}, {3, 'A'}}},
      {"exact fit unchanged", five, {{1, 'A'}, {1, 'B'}, {3, 'C'}}, {{1, 'A'}, {1, 'B'}, {3, 'C'}}},
      {"huge length saturates",
       five,
       {{1, 'A'}, {HUGE_LEN, 'B'}, {HUGE_LEN, 'C'}},
       {{1, 'A'}, {4, 'B'}}},
      // é is C3 A9: a boundary inside it moves to its end, never back to its start.
      {"boundary inside a character moves forward",
       "\xC3\xA9!",
       {{1, 'A'}, {2, 'B'}},
       {{2, 'A'}, {1, 'B'}}},
      {"a moved boundary shifts the next run",
       "\xC3\xA9!",
       {{1, 'A'}, {1, 'B'}, {1, 'C'}},
       {{2, 'A'}, {1, 'B'}}},
      // A four-byte character (U+1F600) split at every inner byte.
      {"four-byte character",
       "a\xF0\x9F\x98\x80z",
       {{2, 'A'}, {1, 'B'}, {1, 'C'}, {2, 'D'}},
       {{5, 'A'}, {1, 'B'}}},
      {"run ending inside the last character", "a\xC3\xA9", {{2, 'A'}}, {{3, 'A'}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(normalize_runs(c.text, c.stored, 'F'), c.expected) << c.name;
    EXPECT_EQ(ostrel::doc::normalized_copy(c.text, c.stored, 'F'), c.expected) << c.name;
    EXPECT_EQ(ostrel::doc::normalized_copy(c.text, as_strings(c.stored), std::string(20, 'F')),
              as_strings(c.expected))
        << c.name;
  }
}

TEST(TextStyleRuns, BoundariesLandOnCharacterStarts) {
  // Every split of a mixed text, with runs of every small length, gives covering runs whose
  // boundaries are never continuation bytes.
  const std::string text = "x\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80y";
  for (std::uint64_t a = 0; a <= text.size() + 1; ++a) {
    for (std::uint64_t b = 0; b <= text.size() + 1; ++b) {
      const Runs stored{{a, 'A'}, {b, 'B'}, {1, 'C'}};
      auto runs = normalize_runs<char>(text, stored, 'F');
      EXPECT_EQ(ostrel::doc::normalized_copy<char>(text, stored, 'F'), runs);
      std::uint64_t at = 0;
      for (const auto& run : runs) {
        ASSERT_GT(run.len, 0u);
        ASSERT_FALSE(ostrel::doc::is_utf8_continuation(text[at])) << a << "," << b;
        at += run.len;
      }
      EXPECT_EQ(at, text.size()) << a << "," << b;
    }
  }
}

// The cuts by their plain definition: each end is the previous kept end plus the stored length,
// clipped to the text and moved past continuation bytes; runs left empty are dropped and the last
// one is stretched to the end.
Runs reference_cuts(const std::string& text, const Runs& stored) {
  Runs out;
  std::uint64_t begin = 0;
  for (const auto& run : stored) {
    if (begin >= text.size()) {
      break;
    }
    std::uint64_t end = run.len > HUGE_LEN - begin ? text.size() : begin + run.len;
    end = std::min<std::uint64_t>(end, text.size());
    while (end < text.size() && ostrel::doc::is_utf8_continuation(text[end])) {
      ++end;
    }
    if (end > begin) {
      out.push_back({end - begin, run.style});
      begin = end;
    }
  }
  if (out.empty()) {
    out.push_back({text.size(), 'F'});
  } else {
    out.back().len += text.size() - begin;
  }
  return out;
}

TEST(TextStyleRuns, LongRunListsMatchThePlainCuts) {
  // Long lists switch between their ways of snapping as runs on and off boundaries come and go;
  // the text has stray continuation bytes too (malformed characters of five bytes and more).
  const std::string pieces[] = {
      "a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\x80\x80\x80\x80\x80", " "};
  std::string text;
  std::uint32_t seed = 1;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 24;
  };
  while (text.size() < 6000) {
    text += pieces[next() % 6];
  }
  struct Case {
    const char* name;
    std::uint32_t inside_every;  // one run in this many ends anywhere; the rest on boundaries
  };
  const Case cases[] = {
      {"all on boundaries", 0}, {"all anywhere", 1}, {"mostly on", 20}, {"half and half", 2}};
  for (const auto& c : cases) {
    Runs stored;
    std::uint64_t at = 0;
    for (int i = 0; i < 1500; ++i) {
      std::uint64_t len = next() % 9;
      if (c.inside_every == 0 || next() % c.inside_every != 0) {
        while (at + len < text.size() && ostrel::doc::is_utf8_continuation(text[at + len])) {
          ++len;
        }
      }
      at += len;
      stored.push_back({len, static_cast<char>('A' + i % 26)});
    }
    const Runs expected = reference_cuts(text, stored);
    EXPECT_EQ(normalize_runs(text, stored, 'F'), expected) << c.name;
    EXPECT_EQ(ostrel::doc::normalized_copy(text, as_strings(stored), std::string(20, 'F')),
              as_strings(expected))
        << c.name;
    // Ending inside the text's last characters.
    const std::string tail = text.substr(0, 5997);
    EXPECT_EQ(normalize_runs(tail, stored, 'F'), reference_cuts(tail, stored)) << c.name;
  }
}

}  // namespace
