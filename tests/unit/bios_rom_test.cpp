/*
 * Tests reading the BIOS segment into a RomImage and taking the BIOS text from it. The dump has
 * two routes: a memory device, played here by an ordinary file, and a DOS program run by an
 * interpreter, played by shell scripts that log their arguments. Tests fill the image with a known
 * byte before many calls, so that they can tell an untouched image from a cleared or a filled one.
 * The DOS tests also check which work folders are left behind.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <thread>

#include "config/U_RomCtrl.h"
#include "config/U_RomSAPI.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/Process.h"
#include "tests/support/RomDumpFixture.h"

namespace {

// Checks from index `from` to the end; the bytes before it are ignored.
bool AllBytes(const RomImage& image, std::uint8_t value, std::size_t from = 0) {
  return std::all_of(image.begin() + static_cast<std::ptrdiff_t>(from), image.end(),
                     [&](std::uint8_t b) { return b == value; });
}

// The interpreter's body that writes `size` bytes 'R' as the program's output.
std::string WritesBytes(long size) {
  // The script's fourth argument is the output path: it is called with /C, the program, ">" and
  // the file, so ">" arrives as plain text. A size of 0 still creates an empty file.
  return "head -c " + std::to_string(size) + " /dev/zero | tr '\\0' R > \"$4\"";
}

}  // namespace

TEST(BiosText, FromEC7CToTheFirstZeroCutTo99) {
  auto image = std::make_unique<RomImage>();
  auto put = [&](const std::string& text) {
    // Clearing first supplies the zero that ends the text.
    image->fill(0);
    std::memcpy(image->data() + 0xEC7C, text.data(), text.size());
  };
  // 140 + 5 + 5 bytes. The literal is split before the B's because a hex escape would take them as
  // further digits.
  const std::string text150 = std::string(140, 'A') +
                              "\xB0\xA1\xFF\x01\x7F"
                              "BBBBB";

  put(text150);
  EXPECT_EQ(ExtractBiosText(*image), text150);  // bytes kept as they are
  EXPECT_EQ(CutBiosText(ExtractBiosText(*image)), text150.substr(0, 99));

  put("Award BIOS v6");
  (*image)[0xEC7B] = 'x';  // the byte before the text is not part of it
  EXPECT_EQ(CutBiosText(ExtractBiosText(*image)), "Award BIOS v6");

  // A zero at the very first position gives an empty text, whatever follows it.
  image->fill(0x41);
  (*image)[0xEC7C] = 0;
  EXPECT_EQ(ExtractBiosText(*image), "");

  image->fill(0x42);  // no zero up to the end
  // The text runs to the end of the segment: 65536 - 0xEC7C (60540) = 4996.
  EXPECT_EQ(ExtractBiosText(*image), std::string(4996, 'B'));
  EXPECT_EQ(CutBiosText(ExtractBiosText(*image)), std::string(99, 'B'));
}

TEST(DumpBiosRom, MethodsWithoutACounterpartFailAndLeaveTheImage) {
  auto image = std::make_unique<RomImage>();
  struct Case {
    int method;
    int error;
  } cases[] = {{-1, 87}, {4, 87}, {99, 87}, {rmDirect, 120}};
  for (auto& c : cases) {
    image->fill(0x77);
    // Reset for each case, so that a code left by the previous one cannot pass.
    SetRomLastError(0);
    EXPECT_FALSE(DumpBiosRom(*image, static_cast<RomDumpMethod>(c.method), 1000)) << c.method;
    EXPECT_EQ(GetRomLastError(), c.error) << c.method;
    EXPECT_TRUE(AllBytes(*image, 0x77)) << c.method;
  }
}

// The failing call runs in another thread and sets 87 there; after the join this thread must still
// read its own 0.
TEST(DumpBiosRom, LastErrorBelongsToTheCallingThread) {
  SetRomLastError(0);
  std::thread([] {
    RomImage image{};
    DumpBiosRom(image, static_cast<RomDumpMethod>(5), 0);
    EXPECT_EQ(GetRomLastError(), 87);
  }).join();
  EXPECT_EQ(GetRomLastError(), 0);
}

TEST(DumpBiosRom, MemoryDeviceIsMappedAtF0000) {
  TempDir dir;
  std::string memory(0xF0000 + RomImageSize, '\x11');
  // The pattern starts 3, 10, 17 and runs through all 256 byte values before repeating, so a copy
  // from a slightly wrong offset would not compare equal.
  for (std::size_t i = 0; i < RomImageSize; ++i) memory[0xF0000 + i] = static_cast<char>(i * 7 + 3);
  WriteFile(dir / "mem", memory);
  auto image = std::make_unique<RomImage>();
  ASSERT_TRUE(DumpViaMemoryDevice(*image, 1000, (dir / "mem").string()));
  EXPECT_EQ(std::memcmp(image->data(), memory.data() + 0xF0000, RomImageSize), 0);

  struct Case {
    std::string device;
    int error;
  } failures[] = {{(dir / "missing").string(), RomErrorFileNotFound}, {dir.str(), RomErrorFileNotFound}};
  // A folder gives the same error as a missing file. On this route a failure leaves the image as
  // it was, unlike the DOS route, which clears it.
  for (auto& c : failures) {
    image->fill(0x77);
    SetRomLastError(0);
    EXPECT_FALSE(DumpViaMemoryDevice(*image, 1000, c.device)) << c.device;
    EXPECT_EQ(GetRomLastError(), c.error) << c.device;
    EXPECT_TRUE(AllBytes(*image, 0x77)) << c.device;
  }
}

using DosDump = RomDumpFixture;

TEST_F(DosDump, FillsTheImageFromTheProgramsOutput) {
  // The output starts with the program file it was given, so the image shows
  // that the interpreter got the right one.
  UseInterpreter("{ cat \"$2\"; head -c 65490 /dev/zero | tr '\\0' R; } > \"$4\"");
  // With or without a trailing slash, TMPDIR must lead to the same paths, with no doubled slash.
  for (std::string tmpdir : {temp.string(), temp.string() + "/"}) {
    ScopedEnv env("TMPDIR", tmpdir);
    image->fill(0);
    ASSERT_TRUE(DumpViaDosProgram(*image, 10000)) << tmpdir;
    EXPECT_EQ(std::memcmp(image->data(), RomDumpProgram.data(), RomDumpProgram.size()), 0);
    EXPECT_TRUE(AllBytes(*image, 'R', RomDumpProgram.size()));
    const std::string dir = temp.string() + "/~RomDmp1/";
    EXPECT_EQ(LoggedArgs(), (std::vector<std::string>{"/C", dir + "RomDump.com", ">", dir + "Rom.dmp"}));
    EXPECT_TRUE(Leftovers().empty());
  }
}

// One byte short fails, while surplus bytes are dropped. The interpreter's exit status does not
// count: exit 7 after a full output still succeeds.
TEST_F(DosDump, OutputMustHoldTheWholeSegment) {
  struct Case {
    std::string body;
    bool ok;
  } cases[] = {
      {"true", false},  // no output file
      {WritesBytes(0), false},
      {WritesBytes(1000), false},
      {WritesBytes(65535), false},
      {WritesBytes(65536), true},
      {WritesBytes(70000), true},
      {WritesBytes(65536) + "; exit 7", true},
  };
  for (auto& c : cases) {
    UseInterpreter(c.body);
    image->fill(0x77);
    EXPECT_EQ(DumpViaDosProgram(*image, 10000), c.ok) << c.body;
    // A failed run leaves a zero image, never a part of an output.
    EXPECT_TRUE(AllBytes(*image, c.ok ? 'R' : 0)) << c.body;
    EXPECT_TRUE(Leftovers().empty()) << c.body;
  }
}

TEST_F(DosDump, TimeOutKillsTheInterpreterAndWhatItStarted) {
  const auto child = root / "child", grandchild = root / "grandchild";
  // The whole output is written before the script starts waiting, so the failure comes from the
  // time limit and not from a short file. $! is the sleep's process id, $$ the script's own.
  UseInterpreter(WritesBytes(65536) + "; sleep 60 & echo $! > '" + grandchild.string() + "'; echo $$ > '" +
                 child.string() + "'; wait");
  EXPECT_FALSE(DumpViaDosProgram(*image, 2000));
  EXPECT_TRUE(AllBytes(*image, 0));
  EXPECT_TRUE(Leftovers().empty());
  ASSERT_TRUE(std::filesystem::exists(child) && std::filesystem::exists(grandchild));
  // The interpreter was reaped: its process id is gone.
  pid_t pid = std::stoi(ReadFile(child));
  // Signal 0 only tests whether the process exists. A zombie would still count as existing, so
  // ESRCH proves the reaping.
  EXPECT_EQ(kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
  // What it started was killed with it (at most a zombie waiting for init).
  pid_t sleeper = std::stoi(ReadFile(grandchild));
  EXPECT_TRUE(WaitUntil(
      [&] {
        std::ifstream stat("/proc/" + std::to_string(sleeper) + "/stat");
        std::string line;
        // In /proc, the state letter follows the name in brackets, so ") Z " marks a zombie; an
        // unreadable file means that the process is gone.
        return !std::getline(stat, line) || line.find(") Z ") != std::string::npos;
      },
      std::chrono::seconds(10)));
}

TEST_F(DosDump, TakesTheFirstNumberThatIsNotAFolderAndRemovesOnlyItsOwn) {
  std::filesystem::create_directories(temp / "~RomDmp1");
  WriteFile(temp / "~RomDmp1" / "keep", "x");
  UseInterpreter(WritesBytes(65536));
  ASSERT_TRUE(DumpViaDosProgram(*image, 10000));
  // Folder 1 is taken, so number 2 is used and removed afterwards, while folder 1 keeps its file.
  EXPECT_EQ(LoggedArgs().at(1), temp.string() + "/~RomDmp2/RomDump.com");
  EXPECT_EQ(Leftovers(), std::vector<std::string>{"~RomDmp1"});
  EXPECT_EQ(ReadFile(temp / "~RomDmp1" / "keep"), "x");
}

// Unlike a folder, a plain file does not make the search go on to the next number. The empty log
// shows that the interpreter was not started.
TEST_F(DosDump, PlainFileInTheWayFailsWithoutRunning) {
  WriteFile(temp / "~RomDmp1", "not a folder");
  UseInterpreter(WritesBytes(65536));
  image->fill(0x77);
  EXPECT_FALSE(DumpViaDosProgram(*image, 10000));
  EXPECT_TRUE(AllBytes(*image, 0));
  EXPECT_TRUE(LoggedArgs().empty());
  EXPECT_EQ(Leftovers(), std::vector<std::string>{"~RomDmp1"});
  EXPECT_EQ(ReadFile(temp / "~RomDmp1"), "not a folder");
}

TEST_F(DosDump, NoUsableInterpreterFailsCleanly) {
  const std::optional<std::string> values[] = {std::nullopt, "", (root / "no such interpreter").string()};
  for (auto& v : values) {
    ScopedEnv env("ComSpec", v);
    image->fill(0x77);
    // Goes through DumpBiosRom, so the choice of method by number is covered too.
    EXPECT_FALSE(DumpBiosRom(*image, rmDosProgram, 10000)) << v.value_or("(unset)");
    EXPECT_TRUE(AllBytes(*image, 0));
    EXPECT_TRUE(Leftovers().empty()) << v.value_or("(unset)");
  }
}

TEST_F(DosDump, DeniedMemoryDeviceTakesTheDosProgram) {
  // Run as an ordinary user, so that the device's permissions apply.
  UseInterpreter(WritesBytes(65536));
  const auto device = root / "mem";
  WriteFile(device, std::string(0xF0000 + RomImageSize, '\x11'));
  // Taken away only after the file is written. Root would pass these permissions, hence the change
  // of user below.
  chmod(device.c_str(), 0);
  // The other user must be able to reach the interpreter, write its log and create the work
  // folder.
  for (const auto& p : {root.path(), temp, argsLog.parent_path() / "bin dir"}) chmod(p.c_str(), 0777);
  {
    ScopedOrdinaryUser user;
    image->fill(0x11);
    ASSERT_TRUE(DumpViaMemoryDevice(*image, 10000, device.string()));
    // The device holds 0x11, so 'R' can only have come from the interpreter.
    EXPECT_TRUE(AllBytes(*image, 'R'));
  }
  EXPECT_EQ(LoggedArgs().size(), 4u);
  EXPECT_TRUE(Leftovers().empty());
}
