#pragma once
// The combined table of `cmake --build <dir> --target bench`: the target
// names a file in ORVIX_BENCH_SUMMARY, every benchmark appends its headline
// figures to it, and orvix_bench_summary prints them side by side at the end.
// Run alone, a benchmark prints only its own table.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

// One row: what was measured, orvix's figure, the baseline's (0: none), the
// unit of both and what the baseline is. The file's line is
//   what (vs baseline) <TAB> orvix <TAB> baseline <TAB> unit <TAB> ratio
// with the ratio orvix / baseline as a number (nan without a baseline).
inline void Headline(const std::string& what, double orvix, double baseline, const std::string& unit,
                     const std::string& baselineName) {
  const char* file = std::getenv("ORVIX_BENCH_SUMMARY");
  if (!file || !*file) return;
  if (std::FILE* f = std::fopen(file, "a")) {
    const std::string named = baselineName.empty() ? what : what + " (vs " + baselineName + ")";
    std::fprintf(f, "%s\t%.6g\t%.6g\t%s\t%.4g\n", named.c_str(), orvix, baseline, unit.c_str(),
                 baseline > 0 ? orvix / baseline : std::nan(""));
    std::fclose(f);
  }
}
