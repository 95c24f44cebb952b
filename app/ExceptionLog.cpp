#include "app/ExceptionLog.h"

#include <cstdio>
#include <cstring>

#include "app/SilentAbort.h"
#include "config/ProgramPaths.h"

std::string FormatLogEntry(const std::tm& t, std::string_view message) {
  char stamp[96];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d ", t.tm_year + 1900, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  std::string line = stamp;
  line.append(message);
  line += "\r\n";
  return line;
}

void AppendLogEntry(const std::string& logPath, std::string_view message) noexcept {
  try {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::string line = FormatLogEntry(local, message);
    if (std::FILE* f = std::fopen(logPath.c_str(), "ab")) {
      bool ok = std::fwrite(line.data(), 1, line.size(), f) == line.size();
      ok = std::fclose(f) == 0 && ok;
      if (ok) return;
    }
    // The log is out of reach (no folder, read-only, full disk): keep the
    // entry visible rather than lose it.
    std::fprintf(stderr, "Orvix: cannot write %s: %s\n%s", logPath.c_str(), std::strerror(errno),
                 line.c_str());
  } catch (...) {
    // Out of memory while formatting: nothing sensible is left to do.
  }
}

void LogException(std::string_view message) noexcept {
  try {
    AppendLogEntry(DataPath("Log.dat"), message);
  } catch (...) {
  }
}

void appEventsException(const std::exception& e) noexcept {
  if (dynamic_cast<const SilentAbort*>(&e)) return;
  LogException(e.what());
}
