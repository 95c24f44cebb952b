// The built program in a fresh copy of its program folder: the first run
// writes Data/Config.dat, a second leaves it alone, a missing Data/ stops
// start-up with "Unable to write to <path>" and exit status 1.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>

#include "app/DataRootLock.h"
#include "config/U_Config.h"
#include "tests/support/Process.h"
#include "tests/support/ProgramFolderCopy.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string kFirstRun =
    "[System]\n"
    "SoftName=游戏盒子\n"
    "UpdatePath=\n"
    "HomePage=about:blank\n"
    "ReportURL=about:blank\n"
    "CheckURL=\n";

// A copy (not a link: /proc/self/exe resolves links) of the built program and
// its Data/ folder, without Data/Config.dat.
struct ProgramCopy {
  TempDir dir;
  fs::path root = fs::canonical(dir.path());
  fs::path program = root / "orvix";
  fs::path data = root / "Data";
  fs::path config = data / "Config.dat";

  ProgramCopy() { CopyProgramFolder(ORVIX_PROGRAM, root); }
};

// The ids of the visible windows of process `pid` (xdotool reads _NET_WM_PID).
std::string VisibleWindows(pid_t pid) {
  auto r = ::Run({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)}, {}, 10s);
  return r.status == 0 ? r.out : std::string();
}

std::string FirstLine(const std::string& s) { return s.substr(0, s.find('\n')); }

// Runs the program to its end with no display at all.
RunResult RunWithoutDisplay(const ProgramCopy& copy) {
  ProcessOptions o;
  o.env["DISPLAY"] = std::nullopt;
  o.env["WAYLAND_DISPLAY"] = std::nullopt;
  return ::Run({copy.program.string()}, o, 30s);
}

// Waits until the program shows a window; false when it ended first.
bool WaitForAWindow(Process& p, std::string& windows) {
  return WaitUntil([&] { return !p.running() || !(windows = VisibleWindows(p.pid())).empty(); }, 60s) &&
         p.running();
}

// Starts the program, waits for Config.dat and the main window, then stops it.
void RunUntilWindowShows(const ProgramCopy& copy) {
  Process p({copy.program.string()}, ProcessOptions{{}, copy.root.string(), {}, (copy.root / "err").string()});
  const bool up = WaitUntil([&] { return !p.running() || (fs::exists(copy.config) && !VisibleWindows(p.pid()).empty()); },
                            60s);
  ASSERT_TRUE(up) << "no window within 60 s";
  ASSERT_TRUE(p.running()) << "the program ended: " << ReadFile(copy.root / "err");
  p.kill(SIGTERM);
  EXPECT_TRUE(p.wait(10s).has_value());
}

}  // namespace

TEST(FirstRun, WritesExactlyTheSixLinesThenLeavesTheFileAlone) {
  ProgramCopy copy;
  ASSERT_FALSE(fs::exists(copy.config));
  RunUntilWindowShows(copy);
  ASSERT_TRUE(fs::exists(copy.config));
  const std::string first = ReadFile(copy.config);
  EXPECT_EQ(first, kFirstRun);

  const auto stamp = fs::last_write_time(copy.config);
  RunUntilWindowShows(copy);
  EXPECT_EQ(ReadFile(copy.config), first);
  EXPECT_EQ(fs::last_write_time(copy.config), stamp);
}

TEST(FirstRun, MissingDataFolderWithoutDisplayExitsOneWithThePath) {
  ProgramCopy copy;
  fs::remove_all(copy.data);
  auto r = RunWithoutDisplay(copy);
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Unable to write to " + copy.config.string()), std::string::npos) << r.err;
  EXPECT_EQ(FirstLine(r.err), "Unable to write to " + copy.config.string());
  EXPECT_FALSE(fs::exists(copy.data));
}

TEST(FirstRun, MissingDataFolderWithDisplayShowsTheErrorDialog) {
  ProgramCopy copy;
  fs::remove_all(copy.data);
  const fs::path err = copy.root / "err";
  Process p({copy.program.string()}, ProcessOptions{{}, copy.root.string(), {}, err.string()});
  std::string windows;
  ASSERT_TRUE(WaitUntil([&] { return !p.running() || !(windows = VisibleWindows(p.pid())).empty(); }, 60s));
  ASSERT_TRUE(p.running()) << "ended without a dialog: " << ReadFile(err);
  // Only the dialog: no main window exists on this path.
  const std::string id = FirstLine(windows);
  EXPECT_EQ(windows, id + "\n");
  // Titled as the program's boxes are.
  EXPECT_EQ(::Run({"xdotool", "getwindowname", id}, {}, 10s).out, "Tamsu游戏盒\n");
  EXPECT_EQ(FirstLine(ReadFile(err)), "Unable to write to " + copy.config.string());
  // Close it with a key, as a user would.
  ::Run({"xdotool", "windowfocus", "--sync", id}, {}, 10s);
  ::Run({"xdotool", "key", "--clearmodifiers", "Return"}, {}, 10s);
  auto status = p.wait(20s);
  ASSERT_TRUE(status.has_value()) << "the dialog did not close";
  EXPECT_EQ(*status, 1);
  EXPECT_FALSE(fs::exists(copy.data));
}

TEST(FirstRun, VersionOfTheBuiltProgramIsTheProjectVersion) {
  EXPECT_EQ(GetFileVersionText(ORVIX_PROGRAM), ORVIX_VERSION);
  // A copy carries it too; the program's own Version field reads it.
  ProgramCopy copy;
  EXPECT_EQ(GetFileVersionText(copy.program.string()), ORVIX_VERSION);
}

// One program per data folder: a second start says so and ends with status
// 1, with a display (in the error dialog) or without; the leftovers of an
// interrupted run go when the first starts, the files of its live transfers
// stay when a second start is refused.
TEST(FirstRun, ASecondProgramOnTheSameDataFolderSaysSoAndEnds) {
  ProgramCopy copy;
  fs::create_directories(copy.data / "Flash" / ".orvix-download-Ab12Cd");
  WriteFile(copy.data / "Flash" / ".orvix-download-Ab12Cd" / "movie", "cut off");
  WriteFile(copy.data / ".gamelocal.xml.tmp-Ab12Cd", "<games>");
  WriteFile(copy.data / "Flash" / ".orvix-download-Ab12C", "another form");
  const fs::path err = copy.root / "err";
  Process first({copy.program.string()}, ProcessOptions{{}, copy.root.string(), {}, err.string()});
  std::string windows;
  ASSERT_TRUE(WaitForAWindow(first, windows)) << ReadFile(err);
  EXPECT_FALSE(fs::exists(copy.data / "Flash" / ".orvix-download-Ab12Cd"));
  EXPECT_FALSE(fs::exists(copy.data / ".gamelocal.xml.tmp-Ab12Cd"));
  EXPECT_TRUE(fs::exists(copy.data / "Flash" / ".orvix-download-Ab12C"));

  // What the running program is writing now.
  fs::create_directories(copy.data / "Flash" / ".orvix-download-Live00");
  WriteFile(copy.data / "Flash" / ".orvix-download-Live00" / "movie", "arriving");
  WriteFile(copy.data / ".gamefavorites.xml.tmp-Live00", "<games>");
  const std::string said = DataRootTakenMessage(copy.data.string() + "/");

  auto r = RunWithoutDisplay(copy);
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(FirstLine(r.err), said);

  const fs::path err2 = copy.root / "err2";
  // Without a session bus (whoever runs the tests may have one) the lock is
  // what keeps the second program out.
  ProcessOptions noBus{{{"DBUS_SESSION_BUS_ADDRESS", std::nullopt}, {"XDG_RUNTIME_DIR", std::nullopt}},
                       copy.root.string(), {}, err2.string()};
  Process second({copy.program.string()}, noBus);
  ASSERT_TRUE(WaitForAWindow(second, windows)) << "ended without a dialog: " << ReadFile(err2);
  const std::string id = FirstLine(windows);
  EXPECT_EQ(windows, id + "\n") << "more than the dialog";
  EXPECT_EQ(FirstLine(ReadFile(err2)), said);
  ::Run({"xdotool", "windowfocus", "--sync", id}, {}, 10s);
  ::Run({"xdotool", "key", "--clearmodifiers", "Return"}, {}, 10s);
  auto status = second.wait(20s);
  ASSERT_TRUE(status.has_value()) << "the dialog did not close";
  EXPECT_EQ(*status, 1);

  EXPECT_EQ(ReadFile(copy.data / "Flash" / ".orvix-download-Live00" / "movie"), "arriving");
  EXPECT_TRUE(fs::exists(copy.data / ".gamefavorites.xml.tmp-Live00"));
  EXPECT_TRUE(first.running());
  first.kill(SIGTERM);
  EXPECT_TRUE(first.wait(10s).has_value());
}
