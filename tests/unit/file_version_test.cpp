// GetFileVersionText on small ELF files that the test builds itself.
#include <gtest/gtest.h>

#include <filesystem>

#include "config/U_Config.h"
#include "tests/support/ElfFixture.h"
#include "tests/support/TempDir.h"

namespace {

std::string VersionOf(const TempDir& dir, const std::string& bytes, const std::string& name = "prog") {
  const auto path = dir / name;
  WriteFile(path, bytes);
  return GetFileVersionText(path.string());
}

}  // namespace

TEST(FileVersion, NumbersWithoutLeadingZeros) {
  TempDir dir;
  EXPECT_EQ(VersionOf(dir, MakeVersionedElf({2, 10, 0, 7})), "2.10.0.7");
  EXPECT_EQ(VersionOf(dir, MakeVersionedElf({1, 0, 0, 19})), "1.0.0.19");
  EXPECT_EQ(VersionOf(dir, MakeVersionedElf({0, 0, 0, 0})), "0.0.0.0");
  EXPECT_EQ(VersionOf(dir, MakeVersionedElf({65535, 65535, 65535, 65535})), "65535.65535.65535.65535");
}

TEST(FileVersion, EveryClassAndByteOrder) {
  TempDir dir;
  for (bool is64 : {false, true})
    for (bool big : {false, true}) {
      ElfOptions o;
      o.is64 = is64;
      o.bigEndian = big;
      EXPECT_EQ(VersionOf(dir, MakeVersionedElf({2, 10, 0, 7}, o)), "2.10.0.7") << is64 << big;
      EXPECT_EQ(VersionOf(dir, MakeVersionedElf({258, 1, 65280, 3}, o)), "258.1.65280.3") << is64 << big;
    }
}

TEST(FileVersion, ThroughTheProgramHeadersWhenTheSectionHeadersAreGone) {
  TempDir dir;
  ElfOptions stripped;
  stripped.noteSegments = true;
  stripped.sectionHeaders = false;
  for (bool is64 : {false, true})
    for (bool big : {false, true}) {
      ElfOptions o = stripped;
      o.is64 = is64;
      o.bigEndian = big;
      EXPECT_EQ(VersionOf(dir, MakeVersionedElf({2, 10, 0, 7}, o)), "2.10.0.7") << is64 << big;
      o.sectionHeaders = true;
      EXPECT_EQ(VersionOf(dir, MakeVersionedElf({258, 1, 65280, 3}, o)), "258.1.65280.3") << is64 << big;
    }
  // An eight-byte aligned segment, the note after another one.
  ElfSection aligned8{".note.gnu.property", 7,
                      NoteBytes({{std::string("GNU", 4), 5, std::string(4, '\x02')}, VersionNote({5, 6, 7, 8})},
                                false, 8),
                      8, {}, {}};
  EXPECT_EQ(VersionOf(dir, MakeElf({aligned8}, stripped)), "5.6.7.8");
  // Note segments without the version note.
  ElfSection gnu{".note.gnu.build-id", 7, NoteBytes({{std::string("GNU", 4), 3, std::string(20, '\x11')}}), 4,
                 {}, {}};
  EXPECT_EQ(VersionOf(dir, MakeElf({gnu}, stripped)), "");
}

TEST(FileVersion, TheNoteAmongOthersInOneSection) {
  TempDir dir;
  ElfSection notes{".note", 7,
                   NoteBytes({{std::string("GNU", 4), 1, std::string(16, '\x01')},
                              {std::string("Orvix", 6), 2, Words({9, 9, 9, 9})},  // another type
                              {std::string("Orvi", 5), 1, Words({8, 8, 8, 8})},   // another name
                              VersionNote({3, 1, 4, 15})}),
                   4, {}, {}};
  EXPECT_EQ(VersionOf(dir, MakeElf({notes})), "3.1.4.15");
  // Eight-byte aligned note sections (as GNU property notes are).
  ElfSection aligned8{".note.gnu.property", 7,
                      NoteBytes({{std::string("GNU", 4), 5, std::string(4, '\x02')}, VersionNote({5, 6, 7, 8})},
                                false, 8),
                      8, {}, {}};
  EXPECT_EQ(VersionOf(dir, MakeElf({aligned8})), "5.6.7.8");
}

TEST(FileVersion, TheFirstNoteWins) {
  TempDir dir;
  ElfSection a{".note.a", 7, NoteBytes({VersionNote({1, 2, 3, 4})}), 4, {}, {}};
  ElfSection b{".note.b", 7, NoteBytes({VersionNote({5, 6, 7, 8})}), 4, {}, {}};
  EXPECT_EQ(VersionOf(dir, MakeElf({a, b})), "1.2.3.4");
}

TEST(FileVersion, EmptyWithoutVersionInformation) {
  TempDir dir;
  // An ELF file without the note, or with the note bytes outside a note section.
  ElfSection gnu{".note.gnu.build-id", 7, NoteBytes({{std::string("GNU", 4), 3, std::string(20, '\x11')}}), 4,
                 {}, {}};
  EXPECT_EQ(VersionOf(dir, MakeElf({gnu})), "");
  ElfSection data{".data", 1, NoteBytes({VersionNote({1, 2, 3, 4})}), 4, {}, {}};
  EXPECT_EQ(VersionOf(dir, MakeElf({data})), "");
  EXPECT_EQ(VersionOf(dir, MakeElf({})), "");
  // No section header table at all.
  ElfOptions noTable;
  noTable.shoffOverride = 0;
  EXPECT_EQ(VersionOf(dir, MakeVersionedElf({1, 2, 3, 4}, noTable)), "");
  // Not ELF files.
  EXPECT_EQ(VersionOf(dir, "#!/bin/sh\necho hello\n"), "");
  EXPECT_EQ(VersionOf(dir, ""), "");
  EXPECT_EQ(VersionOf(dir, "\x7F" "EL"), "");
  std::string unknownClass = MakeVersionedElf({1, 2, 3, 4});
  unknownClass[4] = 3;
  EXPECT_EQ(VersionOf(dir, unknownClass), "");
  // A missing file and a folder.
  EXPECT_EQ(GetFileVersionText((dir / "no-such-file").string()), "");
  EXPECT_EQ(GetFileVersionText(dir.str()), "");
  EXPECT_EQ(GetFileVersionText(""), "");
}

TEST(FileVersion, MinusOneWhenReadingFails) {
  TempDir dir;
  const std::string good = MakeVersionedElf({1, 2, 3, 4});
  // Cut anywhere inside the headers and tables: reading raises.
  EXPECT_EQ(VersionOf(dir, good.substr(0, 8)), "-1");   // identification cut short
  EXPECT_EQ(VersionOf(dir, good.substr(0, 20)), "-1");  // ELF header cut short
  EXPECT_EQ(VersionOf(dir, good.substr(0, good.size() - 10)), "-1");  // section header table

  auto withSection = [&](ElfSection s) { return VersionOf(dir, MakeElf({s})); };
  const std::string note = NoteBytes({VersionNote({1, 2, 3, 4})});
  // A note section whose offset or size runs past the end of the file.
  EXPECT_EQ(withSection({".note", 7, note, 4, std::uint64_t{1} << 40, {}}), "-1");
  EXPECT_EQ(withSection({".note", 7, note, 4, {}, std::uint64_t{1} << 20}), "-1");
  EXPECT_EQ(withSection({".note", 7, note, 4, {}, ~std::uint64_t{0}}), "-1");
  // A truncated note: header, name or desc past the end of its section.
  EXPECT_EQ(withSection({".note", 7, note.substr(0, 8), 4, {}, {}}), "-1");
  EXPECT_EQ(withSection({".note", 7, note.substr(0, 16), 4, {}, {}}), "-1");
  EXPECT_EQ(withSection({".note", 7, note.substr(0, note.size() - 4), 4, {}, {}}), "-1");
  // The version note with a desc of the wrong size.
  EXPECT_EQ(withSection({".note", 7, NoteBytes({{std::string("Orvix", 6), 1, std::string(12, '\0')}}), 4, {}, {}}),
            "-1");
  // A number that no 16-bit word holds.
  EXPECT_EQ(VersionOf(dir, MakeVersionedElf({1, 65536, 0, 0})), "-1");
  // Impossible section header fields.
  ElfOptions smallEntries;
  smallEntries.shentsizeOverride = 8;
  EXPECT_EQ(VersionOf(dir, MakeVersionedElf({1, 2, 3, 4}, smallEntries)), "-1");
  ElfOptions tooMany;
  tooMany.shnumOverride = 60000;
  EXPECT_EQ(VersionOf(dir, MakeVersionedElf({1, 2, 3, 4}, tooMany)), "-1");
  // Program headers past the end of the file, or a note segment that is.
  ElfOptions stripped;
  stripped.noteSegments = true;
  stripped.sectionHeaders = false;
  EXPECT_EQ(VersionOf(dir, MakeVersionedElf({1, 2, 3, 4}, stripped).substr(0, 64 + 56 + 20)), "-1");
  stripped.segmentSizeOverride = std::uint64_t{1} << 20;
  EXPECT_EQ(VersionOf(dir, MakeVersionedElf({1, 2, 3, 4}, stripped)), "-1");
  ElfOptions farTable;
  farTable.shoffOverride = std::uint64_t{1} << 33;
  EXPECT_EQ(VersionOf(dir, MakeVersionedElf({1, 2, 3, 4}, farTable)), "-1");
}

TEST(FileVersion, ExtendedSectionCountInSectionZero) {
  TempDir dir;
  std::string elf = MakeVersionedElf({4, 3, 2, 1});
  // e_shnum 0: the count is sh_size of section 0 (64-bit little-endian here).
  const std::size_t shoff = static_cast<unsigned char>(elf[0x28]) | static_cast<unsigned char>(elf[0x29]) << 8;
  const unsigned char shnum = static_cast<unsigned char>(elf[0x3C]);
  elf[0x3C] = 0;
  elf[shoff + 0x20] = static_cast<char>(shnum);
  EXPECT_EQ(VersionOf(dir, elf), "4.3.2.1");
}
