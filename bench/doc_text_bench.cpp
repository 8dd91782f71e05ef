// Reading a text layer's normalised character and paragraph runs against a plain deep copy of
// the stored run lists: 1 MB of mixed UTF-8 text under 10,000 runs of each kind.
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

const TextLayer& layer() {
  static const TextLayer built = [] {
    TextLayer l;
    // One-, two-, three- and four-byte characters, with a line break now and then.
    const std::string pieces[] = {"a", "b", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                                  " ", "\n"};
    std::uint32_t seed = 7;
    while (l.text.size() < TEXT_BYTES) {
      seed = seed * 1664525u + 1013904223u;
      l.text += pieces[(seed >> 24) % 7];
    }
    // Runs of about the same length whose ends fall anywhere, inside characters too; the last
    // run of each list reaches past the text.
    const std::uint64_t step = l.text.size() / RUNS;
    for (std::size_t i = 0; i < RUNS; ++i) {
      TextRun run{step, {}};
      run.style.font_family = "Family number " + std::to_string(i % 97);
      run.style.size_pt = 8.0f + static_cast<float>(i % 31);
      if (i % 5 == 0) {
        run.style.features = {{"liga", 0}, {"ss02", 1}};
      }
      l.runs.push_back(std::move(run));
      ParagraphRun paragraph{step + (i % 3), {}};
      paragraph.style.first_line_indent_pt = static_cast<float>(i % 17);
      l.paragraphs.push_back(paragraph);
    }
    l.runs.back().len += 1000;
    l.paragraphs.back().len += 1000;
    return l;
  }();
  return built;
}

void BM_CopyStoredRuns(benchmark::State& state) {
  const auto& l = layer();
  for (auto _ : state) {
    std::vector<TextRun> runs = l.runs;
    std::vector<ParagraphRun> paragraphs = l.paragraphs;
    benchmark::DoNotOptimize(runs.data());
    benchmark::DoNotOptimize(paragraphs.data());
  }
}

void BM_NormalisedRuns(benchmark::State& state) {
  const auto& l = layer();
  for (auto _ : state) {
    auto runs = l.char_runs();
    auto paragraphs = l.paragraph_runs();
    benchmark::DoNotOptimize(runs.data());
    benchmark::DoNotOptimize(paragraphs.data());
  }
}

}  // namespace

BENCHMARK(BM_CopyStoredRuns)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_NormalisedRuns)->Unit(benchmark::kMicrosecond)->Repetitions(5);
OSTREL_RATIO("char and paragraph runs vs deep copy", "BM_NormalisedRuns", "BM_CopyStoredRuns", 1.3);
OSTREL_BENCH_MAIN();
