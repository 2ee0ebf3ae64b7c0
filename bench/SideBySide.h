// Two measurements taken in turn, A, B, A, B, ...: each round runs both sides once, so that a change in the
// machine's load between rounds reaches both alike. Reported: the median of each side and the median of the
// rounds' ratios A / B, as counters of the benchmark (printed in its row).
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

class SideBySide {
 public:
  void add(double a, double b) {
    as.push_back(a);
    bs.push_back(b);
    if (b > 0) ratios.push_back(a / b);
  }
  static double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  }
  double medianA() const { return median(as); }
  double medianB() const { return median(bs); }
  double medianRatio() const { return median(ratios); }
  size_t rounds() const { return as.size(); }

  // Counters `nameA` and `nameB` (the sides' medians) and `ratioName` (the median ratio).
  void report(benchmark::State& state, const std::string& nameA, const std::string& nameB,
              const std::string& ratioName) const {
    state.counters[nameA] = medianA();
    state.counters[nameB] = medianB();
    state.counters[ratioName] = medianRatio();
    state.counters["rounds"] = static_cast<double>(rounds());
  }

 private:
  std::vector<double> as, bs, ratios;
};
