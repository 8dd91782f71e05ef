// Benchmarks report each target as a ratio to a baseline timed in the same run.
//
//   OSTREL_RATIO("write 100k records", "BM_Write", "BM_DumpOrdered", 1.5);
//   OSTREL_BENCH_MAIN();
//
// After the benchmarks ran, every ratio is printed with its limit and whether the run met it.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace ostrel::bench {

struct Ratio {
  std::string label;
  std::string measured;
  std::string baseline;
  double limit;
};

inline std::vector<Ratio>& ratios() {
  static std::vector<Ratio> all;
  return all;
}

inline bool add_ratio(std::string label, std::string measured, std::string baseline, double limit) {
  ratios().push_back({std::move(label), std::move(measured), std::move(baseline), limit});
  return true;
}

class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type == Run::RT_Iteration || run.aggregate_name == "min") {
        auto& best = seconds_[run.benchmark_name()];
        // In seconds, whatever unit each benchmark displays.
        double t = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        if (best == 0 || t < best) {
          best = t;
        }
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Ratios of the fastest repetition of each benchmark.
  int print_ratios() const {
    int missed = 0;
    std::printf("\n%-48s %10s %8s  %s\n", "target", "ratio", "limit", "result");
    for (const auto& r : ratios()) {
      auto m = find(r.measured);
      auto b = find(r.baseline);
      if (m <= 0 || b <= 0) {
        std::printf("%-48s %10s %8.2f  not run\n", r.label.c_str(), "-", r.limit);
        continue;
      }
      double ratio = m / b;
      bool ok = ratio <= r.limit;
      missed += ok ? 0 : 1;
      std::printf("%-48s %10.3f %8.2f  %s\n", r.label.c_str(), ratio, r.limit,
                  ok ? "met" : "MISSED");
    }
    return missed;
  }

 private:
  double find(const std::string& prefix) const {
    double best = 0;
    for (const auto& [name, t] : seconds_) {
      if (name == prefix || name.rfind(prefix + "/", 0) == 0) {
        if (best == 0 || t < best) {
          best = t;
        }
      }
    }
    return best;
  }
  std::map<std::string, double> seconds_;
};

}  // namespace ostrel::bench

#define OSTREL_RATIO_CONCAT2(a, b) a##b
#define OSTREL_RATIO_CONCAT(a, b) OSTREL_RATIO_CONCAT2(a, b)
#define OSTREL_RATIO(label, measured, baseline, limit)                              \
  static const bool OSTREL_RATIO_CONCAT(ostrel_ratio_, __LINE__) [[maybe_unused]] = \
      ::ostrel::bench::add_ratio(label, measured, baseline, limit)

#define OSTREL_BENCH_MAIN()                         \
  int main(int argc, char** argv) {                 \
    ::benchmark::Initialize(&argc, argv);           \
    ::ostrel::bench::RecordingReporter reporter;    \
    ::benchmark::RunSpecifiedBenchmarks(&reporter); \
    ::benchmark::Shutdown();                        \
    reporter.print_ratios();                        \
    return 0;                                       \
  }
