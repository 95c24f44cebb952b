#pragma once
// Small ELF files for tests of the version note: an ELF header, the sections
// asked for, a .shstrtab and the section header table, and if asked a
// program header table. 32- or 64-bit, either byte order.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ElfNote {
  std::string name;  // stored with namesz = name.size() (include the NUL yourself)
  std::uint32_t type = 0;
  std::string desc;
};

// The notes as the bytes of a note section: header words in the given byte
// order, name and desc each padded to `align`.
std::string NoteBytes(const std::vector<ElfNote>& notes, bool bigEndian = false, unsigned align = 4);
// Four uint32 in the given byte order.
std::string Words(const std::array<std::uint32_t, 4>& w, bool bigEndian = false);
// The note the build writes: "Orvix\0", type 1, four numbers.
ElfNote VersionNote(const std::array<std::uint32_t, 4>& version, bool bigEndian = false);

struct ElfSection {
  std::string name = ".note.test";
  std::uint32_t type = 7;  // SHT_NOTE
  std::string bytes;
  std::uint64_t align = 4;
  // For corrupt files: header fields that do not match the bytes.
  std::optional<std::uint64_t> offsetOverride, sizeOverride;
};

struct ElfOptions {
  bool is64 = true;
  bool bigEndian = false;
  std::optional<std::uint16_t> shentsizeOverride;
  std::optional<std::uint16_t> shnumOverride;
  std::optional<std::uint64_t> shoffOverride;
  // A program header table after the ELF header: a PT_LOAD over the whole
  // file, then a PT_NOTE for each note section, as a linked program has.
  bool noteSegments = false;
  // False: no section header table and no .shstrtab, as
  // `llvm-objcopy --strip-sections` leaves a program.
  bool sectionHeaders = true;
  // For corrupt files: the PT_NOTE entries' size field.
  std::optional<std::uint64_t> segmentSizeOverride;
};

std::string MakeElf(const std::vector<ElfSection>& sections, const ElfOptions& options = {});
// An ELF file with the version note of the given numbers (and a text section
// before it, so the note is not the first section).
std::string MakeVersionedElf(const std::array<std::uint32_t, 4>& version, const ElfOptions& options = {});
