// Prints the headline rows the benchmarks appended to the file named on the
// command line (what, orvix, baseline, unit, ratio; see SummaryRow.h) as one
// table, a row whose contender failed a run marked failed.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/SummaryRow.h"

namespace {

// Display width of UTF-8 text, counting wide (CJK) characters twice.
std::size_t Width(const std::string& s) {
  std::size_t w = 0;
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    // The lead byte alone gives the sequence length, and three bytes or more count as two columns:
    // 小游戏 is 9 bytes and 6 columns.
    std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    w += len >= 3 ? 2 : 1;
    i += len;
  }
  return w;
}

void Cell(const std::string& s, std::size_t width) {
  // Pads by hand because printf field widths count bytes, not columns. `width` must be at least
  // Width(s), as the subtraction is unsigned; main passes the column's maximum.
  std::printf("%s%*s  ", s.c_str(), static_cast<int>(width - Width(s)), "");
}

// "<cores> cores, <processor>" from the kernel's view of this machine.
std::string Machine() {
  std::ifstream cpu("/proc/cpuinfo");
  std::string line, model;
  int cores = 0;
  while (std::getline(cpu, line)) {
    if (line.rfind("processor", 0) == 0) ++cores;
    // Keeps the first model name only; the +2 steps over the colon and the space after it.
    if (model.empty() && line.rfind("model name", 0) == 0) model = line.substr(line.find(':') + 2);
  }
  return std::to_string(cores) + " cores" + (model.empty() ? "" : ", " + model);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::ifstream in(argv[1]);
  std::vector<SummaryRow> rows{{"", "orvix", "baseline", "ratio"}};
  std::size_t failed = 0;
  std::string line;
  while (std::getline(in, line)) {
    if (auto r = ParseSummaryLine(line)) {
      failed += r->failed;
      rows.push_back(*r);
    }
  }
  if (rows.size() == 1) {
    std::fprintf(stderr, "no figures in %s\n", argv[1]);
    return 1;
  }
  std::size_t w[4] = {0, 0, 0, 0};
  for (const SummaryRow& r : rows) {
    w[0] = std::max(w[0], Width(r.what));
    w[1] = std::max(w[1], Width(r.orvix));
    w[2] = std::max(w[2], Width(r.baseline));
  }
  std::printf("\nAll figures on %s (ratio = orvix / baseline)\n", Machine().c_str());
  for (const SummaryRow& r : rows) {
    Cell(r.what, w[0]);
    Cell(r.orvix, w[1]);
    Cell(r.baseline, w[2]);
    std::printf("%s\n", r.ratio.c_str());
  }
  if (failed) std::printf("Failed rows: %zu (see the output of their benchmark above)\n", failed);
  return 0;
}
