#pragma once
// Timing for the benchmarks: min, median and max of repeated runs.
#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

struct Figures {
  double min, median, max;  // milliseconds
};

inline Figures Summarise(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  const std::size_t n = ms.size();
  return {ms.front(), n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2, ms.back()};
}

// Runs every one of `works` `runs` times, taking turns, each after `before`
// (not timed): works compared with each other then see the same state of the
// machine, which on a shared one drifts from second to second.
inline std::vector<Figures> MeasureTogether(int runs, const std::function<void()>& before,
                                            const std::vector<std::function<void()>>& works) {
  std::vector<std::vector<double>> ms(works.size());
  for (int i = 0; i < runs; ++i)
    for (std::size_t w = 0; w < works.size(); ++w) {
      before();
      auto t0 = std::chrono::steady_clock::now();
      works[w]();
      auto t1 = std::chrono::steady_clock::now();
      ms[w].push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
  std::vector<Figures> out;
  for (auto& m : ms) out.push_back(Summarise(std::move(m)));
  return out;
}

// Runs `before` (not timed) and `work` (timed) `runs` times.
inline Figures Measure(int runs, const std::function<void()>& before, const std::function<void()>& work) {
  return MeasureTogether(runs, before, {work})[0];
}
