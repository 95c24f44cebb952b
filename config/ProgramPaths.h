#pragma once
// Every path of the program comes from here: the folder of the running
// program file and its Data/ folder.
//
// A program folder as the build lays it out is portable: everything, the
// user's files included, is in <program folder>/Data/. An installed program
// (`cmake --install` marks its Data/ with the file `installed`) keeps its
// shipped files there, read-only, and the user's files in
// $XDG_DATA_HOME/orvix/Data/ (by default ~/.local/share/orvix/Data/).
#include <string>
#include <string_view>

// Full path of the running program file (/proc/self/exe, links resolved).
std::string ProgramFile();
// Folder of the running program file, with its trailing '/'.
std::string ProgramDir();
// The folder part of a path, with its trailing '/' ("" when it has none).
std::string DirOf(std::string_view path);

// The name of the mark that an install leaves in its Data/ folder.
inline constexpr std::string_view kInstalledMark = "installed";

struct DataRoots {
  // Pages, Ruffle, the player page Flash/swf.htm, the empty lists.
  std::string shipped;
  // Config.dat, the two lists, the downloaded movies of Flash/, Log.dat.
  std::string user;
  bool installed = false;
};

// Where the two roots are (each with its trailing '/'), from the facts: the
// program folder (with its '/'), whether its Data/ carries the install mark,
// and the environment's XDG_DATA_HOME and home folder ("" when unset). A
// relative XDG_DATA_HOME is ignored, as the XDG base directory rules ask.
// An installed program without any absolute home keeps the shipped root as
// its user root, so that writing there fails and says where.
DataRoots ChooseDataRoots(std::string_view programDir, bool installedMark, std::string_view xdgDataHome,
                          std::string_view home);

// The roots of the program file at `programFile`, from its folder and the
// process's environment (HOME, else the password entry's home folder). For
// an installed program this readies the user root: it is created (0700) with
// Flash/ when missing, and each list missing there is seeded from its shipped
// empty copy; an existing file is never touched. Failures are left to the
// first write, which names its path.
DataRoots DataRootsOf(const std::string& programFile);

// Where the web engine keeps its website data (localStorage, IndexedDB,
// cookies) and its cache, each with its trailing '/'. A program whose user
// root is its own Data/ keeps them in Data/WebData/ and Data/WebData/cache/,
// so a portable folder carries its saves; an installed one in the folder of
// its user root ($XDG_DATA_HOME/orvix/) and in $XDG_CACHE_HOME/orvix/ (by
// default ~/.cache/orvix/; a relative XDG_CACHE_HOME is ignored).
struct WebDataRoots {
  std::string data, cache;
};
WebDataRoots ChooseWebDataRoots(const DataRoots& roots, std::string_view xdgCacheHome, std::string_view home);
// The running program's (from its roots and the process's environment).
WebDataRoots RunningWebDataRoots();

// The running program's roots (DataRootsOf(ProgramFile()), worked out once).
std::string ShippedDataPath(std::string_view relative);
std::string UserDataPath(std::string_view relative);
// The user's files: the lists, Flash/ movies, Log.dat (the same as
// UserDataPath, the name most of the program uses).
std::string DataPath(std::string_view relative);
