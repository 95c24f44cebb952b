#pragma once
// Timing for the benchmarks: min, median and max of repeated runs.
#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

struct Figures {
  double min, median, max;  // milliseconds
};

// Runs `before` (not timed) and `work` (timed) `runs` times.
inline Figures Measure(int runs, const std::function<void()>& before, const std::function<void()>& work) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    before();
    auto t0 = std::chrono::steady_clock::now();
    work();
    auto t1 = std::chrono::steady_clock::now();
    ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  const std::size_t n = ms.size();
  return {ms.front(), n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2, ms.back()};
}
