#pragma once
// The combined table of `cmake --build <dir> --target bench`: the target
// names a file in ORVIX_BENCH_SUMMARY, every benchmark appends its headline
// figures to it, and orvix_bench_summary prints them side by side at the end.
// Run alone, a benchmark prints only its own table.
#include <cstdio>
#include <cstdlib>
#include <string>

// One row: what was measured, orvix's figure, the baseline's (0: none), the
// unit of both and what the baseline is.
inline void Headline(const std::string& what, double orvix, double baseline, const std::string& unit,
                     const std::string& baselineName) {
  const char* file = std::getenv("ORVIX_BENCH_SUMMARY");
  if (!file || !*file) return;
  if (std::FILE* f = std::fopen(file, "a")) {
    std::fprintf(f, "%s\t%.6g\t%.6g\t%s\t%s\n", what.c_str(), orvix, baseline, unit.c_str(), baselineName.c_str());
    std::fclose(f);
  }
}
