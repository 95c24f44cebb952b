#include "config/ProgramPaths.h"

#include <filesystem>
#include <system_error>

std::string ProgramFile() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

std::string DirOf(std::string_view path) {
  auto slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string ProgramDir() {
  static const std::string dir = DirOf(ProgramFile());
  return dir;
}

std::string DataPath(std::string_view relative) {
  std::string p = ProgramDir();
  p += "Data/";
  p += relative;
  return p;
}
