/*
 * Works out where shipped and user files live, and readies the user's place when it is a separate
 * one. DataRootsOf gathers the facts from disk and environment, ChooseDataRoots turns them into
 * two roots without touching the system, and ReadyUserRoot creates folders and seeds lists only
 * when the roots differ. RunningRoots does this once, at the first path asked for, so a later
 * change of environment does not move the roots.
 */
#include "config/ProgramPaths.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace {

// The user's files that ship with a first, empty copy.
const char* const kSeededLists[] = {"gamefavorites.xml", "gamelocal.xml"};

std::string WithSlash(std::string_view dir) {
  std::string s(dir);
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

bool IsAbsolute(std::string_view p) { return !p.empty() && p.front() == '/'; }

std::string HomeFolder() {
  // A HOME that is set but empty counts as unset.
  if (const char* h = std::getenv("HOME"); h && *h) return h;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "";
}

// Creates `dir` and its missing parents, each 0700; errors are left to the
// first write below it.
void MakeFolders(const std::string& dir) {
  // Starting at 1 skips the leading '/': "/a/b" makes "/a", then "/a/b". For a folder that exists,
  // mkdir just fails and the walk goes on.
  for (std::size_t at = dir.find('/', 1); at != std::string::npos; at = dir.find('/', at + 1))
    ::mkdir(dir.substr(0, at).c_str(), 0700);
  ::mkdir(dir.c_str(), 0700);
}

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // An interrupted write is retried, and a short one continues from where it stopped.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return ::fsync(fd) == 0;
}

// Copies `from` to `to` only when `to` does not exist: the copy is written
// whole under a temporary name and linked into place, which never replaces a
// file, so a list is either absent or complete.
void SeedFile(const std::string& from, const std::string& to) {
  struct stat st {};
  // lstat does not follow links, so even a dangling symbolic link counts as an existing list.
  if (::lstat(to.c_str(), &st) == 0) return;
  std::ifstream in(from, std::ios::binary);
  if (!in) return;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return;
  // The temporary file shares the target's folder because a hard link cannot cross file systems;
  // mkstemp replaces the X's in tmp itself.
  std::string tmp = DirOf(to) + ".seed-XXXXXX";
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) return;
  const bool written = WriteAll(fd, bytes);
  ::close(fd);
  // If another process has created the list meanwhile, link fails and that file stays. Removing
  // the temporary name afterwards leaves the linked file whole.
  if (written) ::link(tmp.c_str(), to.c_str());
  ::unlink(tmp.c_str());
}

void ReadyUserRoot(const DataRoots& roots) {
  MakeFolders(roots.user + "Flash");
  for (const char* list : kSeededLists) SeedFile(roots.shipped + list, roots.user + list);
}

const DataRoots& RunningRoots() {
  static const DataRoots roots = DataRootsOf(ProgramFile());
  return roots;
}

}  // namespace

std::string ProgramFile() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

std::string DirOf(std::string_view path) {
  // "/a/b" gives "/a/", and "/a/" gives itself.
  auto slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string ProgramDir() {
  static const std::string dir = DirOf(ProgramFile());
  return dir;
}

DataRoots ChooseDataRoots(std::string_view programDir, bool installedMark, std::string_view xdgDataHome,
                          std::string_view home) {
  DataRoots r;
  r.shipped = std::string(programDir) + "Data/";
  r.installed = installedMark;
  if (!installedMark) {
    r.user = r.shipped;
  } else if (IsAbsolute(xdgDataHome)) {
    r.user = WithSlash(xdgDataHome) + "orvix/Data/";
  } else if (IsAbsolute(home)) {
    r.user = WithSlash(home) + ".local/share/orvix/Data/";
  } else {
    r.user = r.shipped;
  }
  return r;
}

DataRoots DataRootsOf(const std::string& programFile) {
  const std::string dir = DirOf(programFile);
  struct stat st {};
  const bool installed = ::stat((dir + "Data/" + std::string(kInstalledMark)).c_str(), &st) == 0;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // The home folder is looked up only for an installed program; a portable one does not need it.
  DataRoots roots = ChooseDataRoots(dir, installed, xdg ? xdg : "", installed ? HomeFolder() : "");
  if (roots.user != roots.shipped) ReadyUserRoot(roots);
  return roots;
}

// With the user root "/h/.local/share/orvix/Data/", dropping the last '/' makes DirOf cut before
// "Data", so data is "/h/.local/share/orvix/".
WebDataRoots ChooseWebDataRoots(const DataRoots& roots, std::string_view xdgCacheHome, std::string_view home) {
  WebDataRoots w;
  if (roots.user == roots.shipped) {
    w.data = roots.user + "WebData/";
    w.cache = w.data + "cache/";
    return w;
  }
  // The user root is <folder>/orvix/Data/: the engine's data goes to <folder>/orvix/.
  w.data = DirOf(std::string_view(roots.user).substr(0, roots.user.size() - 1));
  if (IsAbsolute(xdgCacheHome))
    w.cache = WithSlash(xdgCacheHome) + "orvix/";
  else if (IsAbsolute(home))
    w.cache = WithSlash(home) + ".cache/orvix/";
  else
    w.cache = w.data + "cache/";
  return w;
}

WebDataRoots RunningWebDataRoots() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  // The cache variable and home are read at each call, while the roots stay as first worked out.
  return ChooseWebDataRoots(RunningRoots(), cache ? cache : "", HomeFolder());
}

// The root already ends in '/', so `relative` needs no leading one.
std::string ShippedDataPath(std::string_view relative) { return RunningRoots().shipped + std::string(relative); }

std::string UserDataPath(std::string_view relative) { return RunningRoots().user + std::string(relative); }

std::string DataPath(std::string_view relative) { return UserDataPath(relative); }
