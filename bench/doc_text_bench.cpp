// Reading a text layer's normalised character and paragraph runs against a plain deep copy of
// the stored run lists: 1 MB of mixed UTF-8 text under 10,000 runs of each kind, once with runs
// stored on character boundaries (as edits store them) and once with every end anywhere, inside
// characters too (runs from elsewhere, which normalisation has to snap).
#include <cstdint>
#include <string>
#include <vector>

#include "common/ratio.hpp"
#include "doc/text_layer.hpp"

namespace {

using ostrel::doc::ParagraphRun;
using ostrel::doc::TextLayer;
using ostrel::doc::TextRun;

constexpr std::size_t TEXT_BYTES = 1 << 20;
constexpr std::size_t RUNS = 10000;

TextLayer build(bool on_boundaries) {
  TextLayer l;
  // One-, two-, three- and four-byte characters, with a line break now and then.
  const std::string pieces[] = {"a", "b", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                                " ", "\n"};
  std::uint32_t seed = 7;
  while (l.text.size() < TEXT_BYTES) {
    seed = seed * 1664525u + 1013904223u;
    l.text += pieces[(seed >> 24) % 7];
  }
  const std::uint64_t step = l.text.size() / RUNS;
  std::uint64_t at = 0;
  for (std::size_t i = 0; i < RUNS; ++i) {
    std::uint64_t len = step;
    if (on_boundaries) {
      while (at + len < l.text.size() && ostrel::doc::is_utf8_continuation(l.text[at + len])) {
        ++len;
      }
      at += len;
    }
    TextRun run{len, {}};
    run.style.font_family = "Family number " + std::to_string(i % 97);
    run.style.size_pt = 8.0f + static_cast<float>(i % 31);
    if (i % 5 == 0) {
      run.style.features = {{"liga", 0}, {"ss02", 1}};
    }
    l.runs.push_back(std::move(run));
    ParagraphRun paragraph{on_boundaries ? len : len + (i % 3), {}};
    paragraph.style.first_line_indent_pt = static_cast<float>(i % 17);
    l.paragraphs.push_back(paragraph);
  }
  // The last run of each list reaches past the text.
  l.runs.back().len += 1000;
  l.paragraphs.back().len += 1000;
  return l;
}

const TextLayer& layer(bool on_boundaries) {
  static const TextLayer aligned = build(true);
  static const TextLayer anywhere = build(false);
  return on_boundaries ? aligned : anywhere;
}

void BM_CopyStoredRuns(benchmark::State& state) {
  const auto& l = layer(state.range(0) != 0);
  for (auto _ : state) {
    std::vector<TextRun> runs = l.runs;
    std::vector<ParagraphRun> paragraphs = l.paragraphs;
    benchmark::DoNotOptimize(runs.data());
    benchmark::DoNotOptimize(paragraphs.data());
  }
}

void BM_NormalisedRuns(benchmark::State& state) {
  const auto& l = layer(state.range(0) != 0);
  for (auto _ : state) {
    auto runs = l.char_runs();
    auto paragraphs = l.paragraph_runs();
    benchmark::DoNotOptimize(runs.data());
    benchmark::DoNotOptimize(paragraphs.data());
  }
}

}  // namespace

BENCHMARK(BM_CopyStoredRuns)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->Repetitions(10);
BENCHMARK(BM_NormalisedRuns)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->Repetitions(10);
OSTREL_RATIO("runs on boundaries vs deep copy", "BM_NormalisedRuns/1", "BM_CopyStoredRuns/1", 1.3);
OSTREL_RATIO("runs cut anywhere vs deep copy", "BM_NormalisedRuns/0", "BM_CopyStoredRuns/0", 1.3);
OSTREL_BENCH_MAIN();
