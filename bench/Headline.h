#pragma once
// The combined table of `cmake --build <dir> --target bench`: the target
// names a file in ORVIX_BENCH_SUMMARY, every benchmark appends its headline
// figures to it, and orvix_bench_summary prints them side by side at the end.
// Run alone, a benchmark prints only its own table.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/SummaryRow.h"

// One row: what was measured, orvix's figure, the baseline's (0: none), the
// unit of both and what the baseline is; a figure left out (nullopt) is one
// whose contender failed a run (see SummaryRow.h for the line).
inline void Headline(const std::string& what, HeadlineFigure orvix, HeadlineFigure baseline, const std::string& unit,
                     const std::string& baselineName) {
  const char* file = std::getenv("ORVIX_BENCH_SUMMARY");
  if (!file || !*file) return;
  if (std::FILE* f = std::fopen(file, "a")) {
    std::fputs(HeadlineLine(what, orvix, baseline, unit, baselineName).c_str(), f);
    std::fclose(f);
  }
}
