// The status bar's links start the user's default web browser with the
// address as its only argument.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/ExternalBrowser.h"
#include "tests/support/Process.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

TEST(ExternalBrowser, StartsTheHttpHandlerWithTheAddressAlone) {
  // A browser of the test's own, registered as the handler of http.
  TempDir dir;
  auto apps = dir / "data" / "applications";
  std::filesystem::create_directories(apps);
  std::filesystem::create_directories(dir / "config");
  auto log = dir / "args.txt";
  WriteFile(dir / "browser.sh", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done >> '" + log.string() +
                                    "'\necho >> '" + log.string() + "'\n");
  std::filesystem::permissions(dir / "browser.sh", std::filesystem::perms::owner_all);
  WriteFile(apps / "testbrowser.desktop", "[Desktop Entry]\nType=Application\nName=Test Browser\nExec=" +
                                              (dir / "browser.sh").string() +
                                              " %u\nMimeType=x-scheme-handler/http;\n");
  WriteFile(dir / "config" / "mimeapps.list", "[Default Applications]\nx-scheme-handler/http=testbrowser.desktop\n");
  ScopedEnv data("XDG_DATA_HOME", (dir / "data").string());
  ScopedEnv config("XDG_CONFIG_HOME", (dir / "config").string());
  ScopedEnv dirs("XDG_DATA_DIRS", (dir / "data").string());

  ASSERT_TRUE(OpenInDefaultBrowser("about:blank"));
  ASSERT_TRUE(OpenInDefaultBrowser("http://127.0.0.1/a b?x=1&y=$(id)"));
  ASSERT_TRUE(OpenInDefaultBrowser(""));
  std::vector<std::string> lines;
  ASSERT_TRUE(WaitUntil(
      [&] {
        lines.clear();
        if (!std::filesystem::exists(log)) return false;
        std::string all = ReadFile(log), line;
        for (char c : all) {
          if (c == '\n') {
            lines.push_back(line);
            line.clear();
          } else {
            line += c;
          }
        }
        return lines.size() == 3;
      },
      std::chrono::seconds(10)));
  // Three quick starts may finish in any order; the address is one argument,
  // never split or run through a shell, and an empty one gives none.
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"", "[about:blank]", "[http://127.0.0.1/a b?x=1&y=$(id)]"}));
}
