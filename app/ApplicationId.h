#pragma once
// The application id under which one program per data root registers on the
// session bus: two program folders, or an installed program and a portable
// folder, are different programs and run side by side.
#include <string>

// A valid GApplication id derived from the data root folder `dataRoot`
// (resolved to its real path by the caller where it can be).
std::string ApplicationIdFor(const std::string& dataRoot);

// The data root as one name for every way of writing it (its real path, or
// itself when it has none).
std::string RealDataRoot(const std::string& path);

// Whether a session bus is there to be found. Without its address or the
// user's bus socket GDBus would start a bus of its own for the display
// (dbus-launch), which nobody ends.
bool SessionBusKnown();
