#pragma once
// Every path of the program comes from here: the folder of the running
// program file and its Data/ folder.
#include <string>
#include <string_view>

// Full path of the running program file (/proc/self/exe, links resolved).
std::string ProgramFile();
// Folder of the running program file, with its trailing '/'.
std::string ProgramDir();
// ProgramDir() + "Data/" + relative.
std::string DataPath(std::string_view relative);
// The folder part of a path, with its trailing '/' ("" when it has none).
std::string DirOf(std::string_view path);
