#pragma once
// One headline row of the benchmarks' combined table: the line a benchmark
// appends to the summary file, and the cells the summary prints of it.
//   what (vs baseline) <TAB> orvix <TAB> baseline <TAB> unit <TAB> ratio
// A figure is a number, or "failed" where its contender failed a run; the
// baseline is 0 where there is none. The ratio is orvix / baseline, nan
// without a baseline, "failed" where either side failed.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// A figure, or nothing where its contender failed a run.
using HeadlineFigure = std::optional<double>;

inline constexpr const char* kFailedFigure = "failed";

inline std::string HeadlineLine(const std::string& what, HeadlineFigure orvix, HeadlineFigure baseline,
                                const std::string& unit, const std::string& baselineName) {
  auto figure = [](HeadlineFigure f) {
    if (!f) return std::string(kFailedFigure);
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", *f);
    return std::string(text);
  };
  std::string ratio = kFailedFigure;
  if (orvix && baseline) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", *baseline > 0 ? *orvix / *baseline : std::nan(""));
    ratio = text;
  }
  const std::string named = baselineName.empty() ? what : what + " (vs " + baselineName + ")";
  return named + "\t" + figure(orvix) + "\t" + figure(baseline) + "\t" + unit + "\t" + ratio + "\n";
}

struct SummaryRow {
  std::string what, orvix, baseline, ratio;
  bool failed = false;  // a contender of it failed
};

// "812 ms", "10.5 fps", "0.123 s": as many digits as the size calls for.
inline std::string SummaryFigure(double v, const std::string& unit) {
  char text[64];
  std::snprintf(text, sizeof text, v >= 100 ? "%.0f %s" : v >= 10 ? "%.1f %s" : "%.3g %s", v, unit.c_str());
  return text;
}

// The cells of one line of the summary file; nothing for a line that is none.
inline std::optional<SummaryRow> ParseSummaryLine(const std::string& line) {
  std::vector<std::string> f;
  std::istringstream cells(line);
  for (std::string c; std::getline(cells, c, '\t');) f.push_back(c);
  if (f.size() < 5) return std::nullopt;
  // A number, or nothing where the contender failed.
  auto number = [](const std::string& s, bool& ok) -> HeadlineFigure {
    if (s == kFailedFigure) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    ok = ok && !s.empty() && end && !*end;
    return v;
  };
  bool ok = true;
  const HeadlineFigure a = number(f[1], ok), b = number(f[2], ok), q = number(f[4], ok);
  if (!ok) return std::nullopt;
  SummaryRow r{f[0], a ? SummaryFigure(*a, f[3]) : kFailedFigure, "", ""};
  r.failed = !a || !b || !q;
  if (!b) r.baseline = kFailedFigure;
  else if (*b > 0) r.baseline = SummaryFigure(*b, f[3]);
  if (r.failed) {
    r.ratio = kFailedFigure;
  } else if (*b > 0 && *q == *q) {
    char ratio[32];
    std::snprintf(ratio, sizeof ratio, *q >= 0.01 ? "%.2f" : "%.5f", *q);
    r.ratio = ratio;
  }
  return r;
}
