// What one volume read costs the window: a GetVolume round trip (connect,
// read, disconnect) against a private PulseAudio daemon, with no server at
// all, and with a server that never answers (bounded by the time limit).
//
//   orvix_bench_volume [calls]     (default 50; a tenth of it, at least 2, for the silent server)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/Headline.h"
#include "sound/U_VolumeCtrl.h"
#include "tests/support/PulseServer.h"

namespace {

void Report(const char* setting, int calls) {
  std::vector<double> ms;
  for (int i = 0; i < calls; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    GetVolume(MixerLine::mlSpeakers);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  std::printf("  %-28s %4d calls   min %9.3f ms   median %9.3f ms   max %9.3f ms\n", setting, calls, ms.front(),
              ms[ms.size() / 2], ms.back());
  Headline(std::string("one volume read, ") + setting, ms[ms.size() / 2], 0, "ms", "");
}

}  // namespace

int main(int argc, char** argv) {
  int calls = std::max(argc > 1 ? std::atoi(argv[1]) : 50, 2);
  std::printf("orvix_bench_volume: GetVolume(mlSpeakers), one connection per call\n");
  try {
    {
      PulseServer server;
      Report("PulseAudio with a null sink", calls);
    }
    {
      NoPulseServer none;
      Report("no server", calls);
    }
    {
      NoPulseServer none;
      TempDir dir;
      auto path = (dir / "silent").string();
      SilentSocket silent(path);
      ScopedEnv server("PULSE_SERVER", "unix:" + path);
      Report("a server that never answers", std::max(calls / 10, 2));
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "orvix_bench_volume: %s\n", e.what());
    return 1;
  }
  return 0;
}
