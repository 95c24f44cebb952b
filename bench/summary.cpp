// Prints the headline rows the benchmarks appended to the file named on the
// command line (what, orvix, baseline, unit, ratio; see Headline.h) as one
// table.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Cells are kept as finished text, because the column widths can only be set once every row is
// known.
struct Row {
  std::string what, orvix, baseline, ratio;
};

std::string Figure(double v, const std::string& unit) {
  char text[64];
  // Fewer decimals as the value grows: 250.4 prints as 250, 12.34 as 12.3 and 0.1234 as 0.123.
  std::snprintf(text, sizeof text, v >= 100 ? "%.0f %s" : v >= 10 ? "%.1f %s" : "%.3g %s", v, unit.c_str());
  return text;
}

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
  std::vector<Row> rows{{"", "orvix", "baseline", "ratio"}};
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::istringstream cells(line);
    for (std::string c; std::getline(cells, c, '\t');) f.push_back(c);
    if (f.size() < 5) continue;
    const double a = std::stod(f[1]), b = std::stod(f[2]), q = std::stod(f[4]);
    Row r{f[0], Figure(a, f[3]), b > 0 ? Figure(b, f[3]) : "", ""};
    // `q == q` is false for NaN, so a ratio that is not a number leaves the cell blank.
    if (b > 0 && q == q) {
      char ratio[32];
      // Two decimals would show a ratio such as 0.00412 as 0.00.
      std::snprintf(ratio, sizeof ratio, q >= 0.01 ? "%.2f" : "%.5f", q);
      r.ratio = ratio;
    }
    rows.push_back(r);
  }
  // The heading row is always there, so a single row means no figure was read.
  if (rows.size() == 1) {
    std::fprintf(stderr, "no figures in %s\n", argv[1]);
    return 1;
  }
  std::size_t w[4] = {0, 0, 0, 0};
  for (const Row& r : rows) {
    w[0] = std::max(w[0], Width(r.what));
    w[1] = std::max(w[1], Width(r.orvix));
    w[2] = std::max(w[2], Width(r.baseline));
  }
  std::printf("\nAll figures on %s (ratio = orvix / baseline)\n", Machine().c_str());
  for (const Row& r : rows) {
    Cell(r.what, w[0]);
    Cell(r.orvix, w[1]);
    Cell(r.baseline, w[2]);
    std::printf("%s\n", r.ratio.c_str());
  }
  return 0;
}
