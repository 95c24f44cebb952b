// The status bar's links start the user's default web browser, as its
// desktop entry says, with the address as one argument.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/ExternalBrowser.h"
#include "tests/support/Process.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

TEST(ExternalBrowser, StartsTheHttpHandlerWithTheAddressAlone) {
  // A browser of the test's own, registered as the handler of http; it
  // writes one line per start: FOO's value, then its arguments.
  TempDir dir;
  const auto apps = dir / "data" / "applications";
  fs::create_directories(apps);
  fs::create_directories(dir / "config");
  const auto log = dir / "args.txt";
  const auto browser = dir / "browser.sh";
  // Each start writes its line at once: three starts run side by side.
  WriteFile(browser, "#!/bin/sh\nline=\"FOO=$FOO \"; for a in \"$@\"; do line=\"$line[$a]\"; done\n"
                     "printf '%s\\n' \"$line\" >> '" + log.string() + "'\n");
  fs::permissions(browser, fs::perms::owner_all);
  const std::string mimeapps = "[Default Applications]\nx-scheme-handler/http=testbrowser.desktop\n";
  WriteFile(dir / "config" / "mimeapps.list", mimeapps);
  WriteFile(apps / "mimeapps.list", mimeapps);
  ScopedEnv data("XDG_DATA_HOME", (dir / "data").string());
  ScopedEnv config("XDG_CONFIG_HOME", (dir / "config").string());
  ScopedEnv dirs("XDG_DATA_DIRS", (dir / "data").string());
  ScopedEnv foo("FOO", std::nullopt);

  const std::string tricky = "http://127.0.0.1/a b?x=1&y=$(id)'\"";
  struct Case {
    std::string exec;
    std::vector<std::string> lines;  // sorted
  } cases[] = {
      {browser.string() + " %u", {"FOO= ", "FOO= [about:blank]", "FOO= [" + tricky + "]"}},
      // Wrappers: everything before the address is the entry's own.
      {"env FOO=1 " + browser.string() + " %u", {"FOO=1 ", "FOO=1 [about:blank]", "FOO=1 [" + tricky + "]"}},
      {"env \"FOO=a b\" " + browser.string() + " --new-window %u",
       {"FOO=a b [--new-window]", "FOO=a b [--new-window][about:blank]", "FOO=a b [--new-window][" + tricky + "]"}},
  };
  for (const auto& c : cases) {
    WriteFile(apps / "testbrowser.desktop", "[Desktop Entry]\nType=Application\nName=Test Browser\nExec=" + c.exec +
                                                "\nMimeType=x-scheme-handler/http;\n");
    fs::remove(log);
    ASSERT_TRUE(OpenInDefaultBrowser("about:blank")) << c.exec;
    ASSERT_TRUE(OpenInDefaultBrowser(tricky)) << c.exec;
    ASSERT_TRUE(OpenInDefaultBrowser("")) << c.exec;
    std::vector<std::string> lines;
    ASSERT_TRUE(WaitUntil(
        [&] {
          lines.clear();
          if (!fs::exists(log)) return false;
          std::string all = ReadFile(log);
          for (std::size_t at = 0, end; (end = all.find('\n', at)) != std::string::npos; at = end + 1)
            lines.push_back(all.substr(at, end - at));
          return lines.size() == 3;
        },
        std::chrono::seconds(10)))
        << c.exec;
    // Three quick starts may finish in any order; the address is one
    // argument, never split or run through a shell, and an empty one gives
    // none.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, c.lines) << c.exec;
  }
}
