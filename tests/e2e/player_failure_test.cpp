// When the player cannot start, the local player page says so in words
// instead of leaving the tab blank: without WebAssembly in the engine, and
// with the player's own files missing from the program folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "tests/e2e/FindElement.h"
#include "tests/e2e/ProgramFolder.h"
#include "tests/support/Swf.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// One way to break the player, paired with the exact words the page must then show; neither
// message contains the other, so the cases cannot be confused.
struct BrokenPlayer {
  const char* what;
  const char* message;
  // Gets both the program folder and the launch options, since one case deletes files and the
  // other sets an environment variable.
  std::function<void(ProgramFolder&, ProcessOptions&)> breakIt;
};

}  // namespace

TEST(PlayerFailure, TheLocalPlayerTellsWhyItCannotStart) {
  const BrokenPlayer cases[] = {
      {"no WebAssembly", "无法打开这个游戏：网页引擎不支持 WebAssembly，Flash 播放器无法启动。",
       [](ProgramFolder&, ProcessOptions& o) { o.env["JSC_useWasm"] = "false"; }},
      {"the player's WebAssembly files missing", "无法打开这个游戏：Flash 播放器无法启动。",
       [](ProgramFolder& p, ProcessOptions&) {
         for (auto& e : fs::directory_iterator(p.data("ruffle")))
           if (e.path().extension() == ".wasm") fs::remove(e.path());
       }},
  };
  for (const BrokenPlayer& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh folder for each case, so files deleted in one are not missing in another.
    ProgramFolder program;
    program.WriteConfig("about:blank", "OrvixPlayer");
    WriteFile(program.data("Flash/20240101000000.swf"), MakeSwf(0x33, 0x66, 0xCC, 400, 300));
    // The url must name the movie file written above.
    WriteFile(program.data("gamelocal.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<games><item><txt>离线小游戏</txt>"
              "<url>20240101000000.swf</url></item></games>\n");
    ScopedAccessibilityBus bus;
    ProcessOptions o = bus.Options();
    o.workingDir = program.dir().string();
    o.stderrFile = (program.dir() / "stderr.txt").string();
    // Must come after the options are filled in and before the process starts with them.
    c.breakIt(program, o);
    Process orvix({(program.dir() / "orvix").string()}, o);
    ASSERT_NE(WaitForWindow("OrvixPlayer", 60s), 0u) << program.Stderr();

    auto entry = FindElement(bus, "OrvixPlayer", ElementBy::Text, "离线小游戏", 60s);
    ASSERT_TRUE(entry) << program.Stderr();
    ASSERT_TRUE(ClickAt(*entry));
    // Kept in a variable so that the screenshot is taken even when the message never appears.
    bool told = FindElement(bus, "OrvixPlayer", ElementBy::Text, c.message, 60s).has_value();
    // c refers into the array, so the pointer difference is its index: the first case gives 0 + 1,
    // "player-failure-1".
    Screenshot("player-failure-" + std::to_string(&c - cases + 1));
    EXPECT_TRUE(told) << program.Stderr();
  }
}
