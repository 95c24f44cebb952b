/*
 * Finds running processes through /proc and produces keyboard input by running xdotool, whose exit
 * status 0 is reported as true.
 */
#include "tests/e2e/DesktopStart.h"

#include <system_error>

#include "tests/support/Process.h"

namespace fs = std::filesystem;

std::vector<pid_t> ProcessesOf(const fs::path& program) {
  std::vector<pid_t> pids;
  const fs::path wanted = fs::canonical(program);
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code ec;
    // A process that has just ended, or whose link may not be read, sets ec and is skipped instead
    // of throwing.
    fs::path exe = fs::read_symlink(e.path() / "exe", ec);
    if (!ec && exe == wanted) pids.push_back(std::stoi(name));
  }
  return pids;
}

bool TypeKeys(const std::string& keys) { return Run({"xdotool", "key", "--clearmodifiers", keys}).status == 0; }

bool TypeText(const std::string& text) {
  return Run({"xdotool", "type", "--clearmodifiers", "--delay", "40", text}).status == 0;
}
