#pragma once
// What the tests of starting Orvix from the desktop share.
#include <filesystem>
#include <string>
#include <vector>

#include <sys/types.h>

// The running processes whose program file is `program`.
std::vector<pid_t> ProcessesOf(const std::filesystem::path& program);
// Types `keys` (xdotool's names, e.g. "ctrl+w") into the focused window.
bool TypeKeys(const std::string& keys);
// Types `text` character by character into the focused window.
bool TypeText(const std::string& text);
