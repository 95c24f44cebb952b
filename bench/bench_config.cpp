// How long Config construction takes on this machine: Data/Config.dat, the
// version note and the machine fingerprint, in a temporary program folder.
//
//   orvix_bench_config [runs]     (default 20)
//
// Prints min / median / max in milliseconds for the whole construction (first
// run, writing the file, and a later run, reading it) and for its parts.
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/Headline.h"
#include "bench/Measure.h"
#include "config/ProgramPaths.h"
#include "config/U_Config.h"
#include "config/U_HDS.h"
#include "config/U_RomCtrl.h"

namespace fs = std::filesystem;

namespace {

// A Config.dat of about `bytes` bytes: the five keys at the end of a [System]
// section that many other keys come before.
std::string LargeConfig(std::size_t bytes) {
  std::string text = "[System]\n";
  text.reserve(bytes + 256);
  for (int i = 0; text.size() < bytes; ++i) text += "Other" + std::to_string(i) + "=some value of a key\n";
  text += "SoftName=Box\nUpdatePath=\nHomePage=about:blank\nReportURL=about:blank\nCheckURL=\n";
  return text;
}

// The peak resident memory of a child process that runs `work`, in MiB.
double PeakMemoryOf(const std::function<void()>& work) {
  pid_t pid = fork();
  if (pid == 0) {
    work();
    _exit(0);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return -1;
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void Print(const char* what, const Figures& f) {
  std::printf("  %-44s min %9.3f ms   median %9.3f ms   max %9.3f ms\n", what, f.min, f.median, f.max);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 20;
  if (runs < 1) runs = 1;

  std::string tmpl = (fs::temp_directory_path() / "orvix-bench-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path root = tmpl;
  const fs::path program = root / "orvix";
  const fs::path config = root / "Data" / "Config.dat";
  int rc = 0;
  try {
    // This program carries the version note: its copy is the program file.
    fs::copy_file(ProgramFile(), program);
    fs::create_directory(root / "Data");

    auto nothing = [] {};
    auto removeConfig = [&] { fs::remove(config); };
    auto construct = [&] { TConfig c(program.string()); };

    TConfig sample(program.string());
    std::printf("orvix_bench_config: TConfig construction, %d runs, program folder %s\n", runs, root.c_str());
    std::printf("  Version %s, MachineID %zu bytes (\"%s\")\n", sample.Version.c_str(), sample.MachineID.size(),
                sample.MachineID.c_str());
    Print("TConfig, first run (writes Config.dat)", Measure(runs, removeConfig, construct));
    Print("TConfig, later run (reads Config.dat)", Measure(runs, nothing, construct));
    {
      std::ofstream(config, std::ios::binary) << LargeConfig(48u << 20);
      const Figures t = Measure(std::min(runs, 5), nothing, construct);
      Print("TConfig, 48 MB Config.dat", t);
      std::printf("  %-44s %9.1f MiB peak, in a process that does only that\n", "", PeakMemoryOf(construct));
      Headline("TConfig with a 48 MB Config.dat", t.median, 0, "ms", "");
      fs::remove(config);
    }
    Print("  GetFileVersionText (program file)", Measure(runs, nothing, [&] { GetFileVersionText(program.string()); }));
    Print("  GetMacAddress", Measure(runs, nothing, [] { GetMacAddress(); }));
    Print("  THDS (disk serial)", Measure(runs, nothing, [] { THDS h; }));
    Print("  TRomCtrl (BIOS text)", Measure(runs, nothing, [] { TRomCtrl r; }));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "orvix_bench_config: %s\n", e.what());
    rc = 1;
  }
  std::error_code ec;
  fs::remove_all(root, ec);
  return rc;
}
