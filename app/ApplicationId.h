#pragma once
// The application id under which one program per data root registers on the
// session bus: two program folders, or an installed program and a portable
// folder, are different programs and run side by side.
#include <string>

// A valid GApplication id derived from the data root folder `dataRoot`
// (resolved to its real path by the caller where it can be).
std::string ApplicationIdFor(const std::string& dataRoot);
