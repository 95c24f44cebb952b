/*
 * Sets up a private TMPDIR and a scripted ComSpec, then reads back what a run left behind.
 * UseInterpreter writes the script, which fills argsLog; LoggedArgs returns those lines.
 */
#include "tests/support/RomDumpFixture.h"

#include <sys/stat.h>

#include <algorithm>
#include <sstream>

RomDumpFixture::RomDumpFixture() : temp(root / "temp dir"), argsLog(root / "args") {
  std::filesystem::create_directories(temp);
  tmpEnv.emplace("TMPDIR", temp.string());
}

void RomDumpFixture::UseInterpreter(const std::string& body) {
  auto script = root / "bin dir" / "comspec.sh";
  std::filesystem::create_directories(script.parent_path());
  const std::string record = "printf '%s\\n' \"$@\" > '" + argsLog.string() + "'\n";
  // Recording comes before this check, so the arguments of a refused call can be read too.
  const std::string check = "[ $# -eq 4 ] && [ \"$1\" = /C ] && [ \"$3\" = '>' ] || exit 3\n";
  WriteFile(script, "#!/bin/sh\n" + record + check + body + "\n");
  chmod(script.c_str(), 0755);
  // Undoes an earlier script's setting first, so the value saved for restoring is the one from
  // before the fixture.
  comSpecEnv.reset();
  comSpecEnv.emplace("ComSpec", script.string());
}

std::vector<std::string> RomDumpFixture::Leftovers() const {
  std::vector<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(temp)) names.push_back(e.path().filename().string());
  // Directory iteration has no set order; sorting lets tests compare with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> RomDumpFixture::LoggedArgs() const {
  std::vector<std::string> lines;
  if (!std::filesystem::exists(argsLog)) return lines;
  std::istringstream in(ReadFile(argsLog));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}
