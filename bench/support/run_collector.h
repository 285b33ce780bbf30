// A console reporter that also keeps the figures of each run by name
// ("BM_Name/args"): seconds per iteration and items per second, the
// median's when the runs are repeated.
#pragma once
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class RunCollector : public benchmark::ConsoleReporter {
 public:
  struct Figures {
    double seconds = 0;         // per iteration
    double itemsPerSecond = 0;  // 0 unless the run set its items
    std::map<std::string, double> counters;  // the run's user counters
  };
  std::map<std::string, Figures> runs;

  // Seconds per iteration of the run of that name, 0 when it did not run.
  double Seconds(const std::string& name) const {
    auto it = runs.find(name);
    return it == runs.end() ? 0.0 : it->second.seconds;
  }

  void ReportRuns(const std::vector<Run>& reported) override {
    for (const Run& r : reported) {
      if (r.error_occurred || r.iterations == 0) continue;
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (r.run_type == Run::RT_Aggregate && !median) continue;
      const std::string name = r.run_name.function_name + "/" + r.run_name.args;
      if (!median && runs.count(name)) continue;
      Figures f;
      f.seconds = r.real_accumulated_time / double(r.iterations);
      if (auto it = r.counters.find("items_per_second"); it != r.counters.end()) f.itemsPerSecond = it->second;
      for (const auto& [key, c] : r.counters) f.counters[key] = c.value;
      runs[name] = f;
    }
    ConsoleReporter::ReportRuns(reported);
  }
};
