// The benchmarks' summary rows: what a benchmark writes of a figure, a
// contender that failed a run, or a benchmark that did not end, and what the
// summary table shows of it.
#include "bench/SummaryRow.h"

#include <gtest/gtest.h>

TEST(BenchSummary, AFailedContenderIsFailedInItsCellAndTheRatio) {
  struct Case {
    const char* what;
    std::string line;
    const char *orvix, *baseline, *ratio;
    bool failed;
  } cases[] = {
      {"both measured", HeadlineLine("start", 812.4, 535, "ms", "Chromium"), "812 ms", "535 ms", "1.52", false},
      {"no baseline", HeadlineLine("memory", 3.25, 0, "MiB", ""), "3.25 MiB", "", "", false},
      {"orvix failed", HeadlineLine("start", std::nullopt, 535, "ms", "Chromium"), "failed", "535 ms", "failed", true},
      {"the baseline failed", HeadlineLine("start", 812.4, std::nullopt, "ms", "Chromium"), "812 ms", "failed",
       "failed", true},
      {"a benchmark that did not end", "orvix_bench_download: did not end well (1)\tfailed\t0\t\tfailed", "failed", "",
       "failed", true},
  };
  for (const Case& c : cases) {
    auto r = ParseSummaryLine(c.line.substr(0, c.line.find('\n')));
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(r->orvix, c.orvix) << c.what;
    EXPECT_EQ(r->baseline, c.baseline) << c.what;
    EXPECT_EQ(r->ratio, c.ratio) << c.what;
    EXPECT_EQ(r->failed, c.failed) << c.what;
  }
  auto named = ParseSummaryLine("start (vs Chromium)\tfailed\t535\tms\tfailed");
  ASSERT_TRUE(named);
  EXPECT_EQ(named->what, "start (vs Chromium)");
}

TEST(BenchSummary, ALineThatIsNoRowIsLeftOut) {
  for (const char* line : {"", "start\t812\t535\tms", "start\tfast\t535\tms\t1.5", "start\t812\t\tms\t1.5"})
    EXPECT_FALSE(ParseSummaryLine(line)) << line;
}
