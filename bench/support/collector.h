// A console reporter that also keeps each run's adjusted real time by name,
// so that a benchmark can print its ratios to an anchor of the same run.
#pragma once
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class TimeCollector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (!r.error_occurred) times[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;  // in each benchmark's own unit
};

// Runs the benchmarks of the command line and gives their times by name.
inline std::map<std::string, double> RunAndCollectTimes(int* argc, char** argv) {
  benchmark::Initialize(argc, argv);
  TimeCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  return collector.times;
}
