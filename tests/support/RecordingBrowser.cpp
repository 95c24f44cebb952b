/*
 * Registers a shell script as the XDG handler for http and https links, so that opening one leaves
 * a record in a log file. The constructor writes the script, its desktop entry and the defaults
 * that name it; Launches reads the log.
 */
#include "tests/support/RecordingBrowser.h"

#include <filesystem>

namespace fs = std::filesystem;

// dir_ is declared before both variables, so it exists when their values are built from it.
RecordingBrowser::RecordingBrowser()
    : config_("XDG_CONFIG_HOME", (dir_ / "config").string()), data_("XDG_DATA_HOME", (dir_ / "share").string()) {
  fs::create_directories(dir_ / "config");
  fs::create_directories(dir_ / "share" / "applications");
  const fs::path script = dir_ / "browser.sh";
  // The braces put all the lines under one appending redirection, so later launches add to the
  // log.
  WriteFile(script, "#!/bin/sh\n{ echo \"argc=$#\"; for a in \"$@\"; do echo \"arg=$a\"; done; } >> '" +
                        (dir_ / "launches.txt").string() + "'\n");
  fs::permissions(script, fs::perms::owner_all);
  WriteFile(dir_ / "share" / "applications" / "orvix-test-browser.desktop",
            "[Desktop Entry]\nType=Application\nName=Test browser\nExec=" + script.string() +
                " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n");
  WriteFile(dir_ / "config" / "mimeapps.list",
            "[Default Applications]\nx-scheme-handler/http=orvix-test-browser.desktop\n"
            "x-scheme-handler/https=orvix-test-browser.desktop\n");
}

std::string RecordingBrowser::Launches() const {
  const fs::path log = dir_ / "launches.txt";
  // The script creates the log, so an empty string means no launch yet.
  return fs::exists(log) ? ReadFile(log) : "";
}
