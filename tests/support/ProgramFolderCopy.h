#pragma once
// Program folders of the tests' own. The program finds its Data/ beside its
// own file (/proc/self/exe), so a test that must not touch the build's Data/
// runs from a copy.
#include <filesystem>
#include <optional>

// Copies `program` into `folder` with Data/ beside it as the build lays it
// out: the shipped pages and empty lists, and Ruffle.
void CopyProgramFolder(const std::filesystem::path& program, const std::filesystem::path& folder);

// For the test mains, before anything else: runs this test program again
// from a temporary program folder with the same arguments and returns its
// exit status (the folder is gone by then). Returns nothing in that copy, and
// when the program is only asked for its list of tests.
std::optional<int> RunFromOwnProgramFolder(int argc, char** argv);
