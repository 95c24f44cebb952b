// The DOS dump program itself, run by DOSBox (headless) as the interpreter.
#include <gtest/gtest.h>

#include <cstring>

#include "config/U_RomSAPI.h"
#include "tests/support/RomDumpFixture.h"

using RomDumpProgramInDos = RomDumpFixture;

TEST_F(RomDumpProgramInDos, WritesTheWholeF000SegmentAsDosBoxHasIt) {
  ASSERT_TRUE(std::filesystem::exists("/usr/bin/dosbox")) << "dosbox is installed by tools/setup";
  const auto home = root / "dosbox home";  // DOSBox's settings and whatever its libraries keep
  std::filesystem::create_directories(home);
  // "/C <program> > <output>": mount the program's folder as C: and let
  // DOSBox's own shell redirect the output, which it names in capitals.
  const std::string env = "HOME=$h TMPDIR=$h XDG_RUNTIME_DIR=$h SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy";
  UseInterpreter("dir=$(dirname \"$2\"); prog=$(basename \"$2\"); h='" + home.string() + "'\n" + env +
                 " /usr/bin/dosbox -c \"mount c \\\"$dir\\\"\" -c c: -c \"$prog > dosout.bin\" -c exit\n"
                 "mv \"$dir/DOSOUT.BIN\" \"$4\"");
  ASSERT_TRUE(DumpBiosRom(*image, rmDosProgram, 60000));  // exactly 65,536 bytes
  const auto& rom = *image;
  EXPECT_EQ(rom[0xFFF0], 0xEA);  // the reset vector: a far jump
  EXPECT_EQ(rom[0xFFFE], 0xFC);  // machine model byte: AT
  // DOSBox's BIOS date
  EXPECT_EQ(std::string(rom.begin() + 0xFFF5, rom.begin() + 0xFFFD), "01/01/92");
  EXPECT_TRUE(Leftovers().empty());
}
