// Reading a 65-point .cube file (274,625 rows) against a plain strtod pass over the same text.
#include <cstdlib>
#include <span>
#include <string>

#include "cms/lutfile.hpp"
#include "common/ratio.hpp"

namespace {

using namespace ostrel::cms::lutfile;

const std::string& cube_text() {
  static const std::string text = [] {
    LutFile lut = LutFile::from_fn("bench", 65, [](const Rgb& c) {
      return Rgb{c[0] * 0.9f + 0.05f, c[1] * c[1], 1.0f - c[2] * 0.7f};
    });
    return write_cube(lut);
  }();
  return text;
}

void BM_StrtodPass(benchmark::State& state) {
  const std::string& text = cube_text();
  for (auto _ : state) {
    const char* p = text.c_str();
    double sum = 0.0;
    while (*p != '\0') {
      char* end = nullptr;
      double v = std::strtod(p, &end);
      if (end == p) {
        ++p;
      } else {
        sum += v;
        p = end;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
}

void BM_ParseCube(benchmark::State& state) {
  const std::string& text = cube_text();
  std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                      text.size());
  for (auto _ : state) {
    auto lut = parse("bench.cube", bytes);
    if (!lut) {
      state.SkipWithError("parse failed");
    }
    benchmark::DoNotOptimize(lut);
  }
}

BENCHMARK(BM_StrtodPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseCube)->Unit(benchmark::kMillisecond);

OSTREL_RATIO("parse a 65-point .cube (1.5x a strtod pass)", "BM_ParseCube", "BM_StrtodPass", 1.5);

}  // namespace

OSTREL_BENCH_MAIN();
