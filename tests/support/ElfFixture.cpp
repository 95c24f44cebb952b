/*
 * Builds small ELF images in memory as byte strings. MakeElf lays out the ELF header, an optional
 * program header table, the section data, the section names and the section header table in that
 * order, and fills in the ELF header last, when all offsets are known. NoteBytes and Words produce
 * note contents through the same Put and Append helpers, so one byte-order flag has to be given to
 * both the notes and the file.
 */
#include "tests/support/ElfFixture.h"

namespace {

// Overwrites bytes that must already exist; Append grows the string first. For v = 0x01020304 and
// width 4, big-endian shifts run 24, 16, 8, 0 and store 01 02 03 04, little-endian stores 04 03 02
// 01.
void Put(std::string& out, std::size_t at, std::uint64_t v, int width, bool big) {
  for (int i = 0; i < width; ++i) {
    int shift = big ? 8 * (width - 1 - i) : 8 * i;
    out[at + i] = static_cast<char>((v >> shift) & 0xFF);
  }
}

void Append(std::string& out, std::uint64_t v, int width, bool big) {
  std::size_t at = out.size();
  out.resize(at + width);
  Put(out, at, v, width, big);
}

void Pad(std::string& s, std::size_t align) {
  while (s.size() % align) s += '\0';
}

}  // namespace

std::string Words(const std::array<std::uint32_t, 4>& w, bool bigEndian) {
  std::string s;
  for (auto v : w) Append(s, v, 4, bigEndian);
  return s;
}

ElfNote VersionNote(const std::array<std::uint32_t, 4>& version, bool bigEndian) {
  return ElfNote{std::string("Orvix", 6), 1, Words(version, bigEndian)};
}

// The size words hold the unpadded lengths. A version note at align 4 takes 12 header bytes plus a
// 6-byte name, padded from 18 to 20, plus 16 bytes of numbers: 36 in all. Padding counts from the
// start of the string, so each note starts aligned.
std::string NoteBytes(const std::vector<ElfNote>& notes, bool bigEndian, unsigned align) {
  std::string s;
  for (const auto& n : notes) {
    Append(s, n.name.size(), 4, bigEndian);
    Append(s, n.desc.size(), 4, bigEndian);
    Append(s, n.type, 4, bigEndian);
    s += n.name;
    Pad(s, align);
    s += n.desc;
    Pad(s, align);
  }
  return s;
}

std::string MakeElf(const std::vector<ElfSection>& sections, const ElfOptions& o) {
  const bool big = o.bigEndian, is64 = o.is64;
  const std::size_t ehsize = is64 ? 64 : 52, shentsize = is64 ? 64 : 40;
  const int aw = is64 ? 8 : 4;  // address-sized fields

  const std::size_t phentsize = is64 ? 56 : 32;
  // One PT_LOAD plus one entry per note section. This count must match the segments written
  // further down, because the room is reserved before any section data is placed.
  std::size_t phnum = 0;
  if (o.noteSegments) {
    phnum = 1;
    for (const auto& s : sections) phnum += s.type == 7 ? 1 : 0;
  }

  std::string out(ehsize + phnum * phentsize, '\0');
  // Section data, then .shstrtab.
  std::string shstrtab(1, '\0');
  struct Placed {
    std::uint64_t nameAt, offset, size;
  };
  std::vector<Placed> placed;
  for (const auto& s : sections) {
    Pad(out, 8);
    // Records where the name and data really land, before either is appended. The name table
    // starts with a NUL, so offset 0 is the empty name; ".text" would then sit at 1 and the next
    // name at 7.
    placed.push_back({shstrtab.size(), out.size(), s.bytes.size()});
    shstrtab += s.name + '\0';
    out += s.bytes;
  }
  const std::uint64_t shstrName = shstrtab.size();
  shstrtab += std::string(".shstrtab") + '\0';
  const std::uint64_t shstrOff = out.size();
  out += shstrtab;
  Pad(out, 8);
  const std::uint64_t shoff = out.size();

  auto header = [&](std::uint64_t name, std::uint32_t type, std::uint64_t offset, std::uint64_t size,
                    std::uint64_t align) {
    std::string h(shentsize, '\0');
    Put(h, 0, name, 4, big);
    Put(h, 4, type, 4, big);
    Put(h, is64 ? 0x18 : 0x10, offset, aw, big);
    Put(h, is64 ? 0x20 : 0x14, size, aw, big);
    Put(h, is64 ? 0x30 : 0x20, align, aw, big);
    out += h;
  };
  header(0, 0, 0, 0, 0);  // SHN_UNDEF
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const auto& s = sections[i];
    // Overrides change only what the header claims; the bytes stay where they were placed.
    header(placed[i].nameAt, s.type, s.offsetOverride.value_or(placed[i].offset),
           s.sizeOverride.value_or(placed[i].size), s.align);
  }
  header(shstrName, 3 /* SHT_STRTAB */, shstrOff, shstrtab.size(), 1);
  // The two extra entries are the null section at the front and .shstrtab at the end.
  std::uint16_t shnum = static_cast<std::uint16_t>(sections.size() + 2);
  // Cuts off the name table, its padding and the section headers in one go, which works because
  // they are the last things in the file.
  if (!o.sectionHeaders) {  // what no segment holds goes with the table
    out.resize(shstrOff);
    shnum = 0;
  }

  auto segment = [&](std::size_t i, std::uint32_t type, std::uint64_t offset, std::uint64_t size,
                     std::uint64_t align) {
    const std::size_t at = ehsize + i * phentsize;
    Put(out, at, type, 4, big);
    Put(out, at + (is64 ? 0x08 : 0x04), offset, aw, big);
    Put(out, at + (is64 ? 0x20 : 0x10), size, aw, big);  // p_filesz
    Put(out, at + (is64 ? 0x28 : 0x14), size, aw, big);  // p_memsz
    Put(out, at + (is64 ? 0x30 : 0x1C), align, aw, big);
  };
  if (o.noteSegments) {
    // The load segment ends where .shstrtab begins, so it covers exactly what remains when the
    // section headers are dropped.
    segment(0, 1 /* PT_LOAD */, 0, shstrOff, 0x1000);
    std::size_t n = 1;
    for (std::size_t i = 0; i < sections.size(); ++i)
      if (sections[i].type == 7)
        segment(n++, 4 /* PT_NOTE */, placed[i].offset, o.segmentSizeOverride.value_or(placed[i].size),
                sections[i].align);
  }

  // The ELF header.
  out[0] = 0x7F;
  out[1] = 'E';
  out[2] = 'L';
  out[3] = 'F';
  out[4] = is64 ? 2 : 1;
  out[5] = big ? 2 : 1;
  out[6] = 1;  // EV_CURRENT
  Put(out, 16, 2, 2, big);                          // e_type ET_EXEC
  Put(out, 18, is64 ? 62 : 3, 2, big);              // e_machine
  Put(out, 20, 1, 4, big);                          // e_version
  if (phnum) Put(out, is64 ? 0x20 : 0x1C, ehsize, aw, big);  // e_phoff
  Put(out, is64 ? 0x28 : 0x20, o.shoffOverride.value_or(o.sectionHeaders ? shoff : 0), aw, big);
  Put(out, is64 ? 0x34 : 0x28, ehsize, 2, big);     // e_ehsize
  Put(out, is64 ? 0x36 : 0x2A, phentsize, 2, big);  // e_phentsize
  Put(out, is64 ? 0x38 : 0x2C, phnum, 2, big);      // e_phnum
  Put(out, is64 ? 0x3A : 0x2E, o.shentsizeOverride.value_or(o.sectionHeaders ? shentsize : 0), 2, big);
  Put(out, is64 ? 0x3C : 0x30, o.shnumOverride.value_or(shnum), 2, big);
  // .shstrtab is the last header: three sections give shnum 5 and index 4. An shnumOverride does
  // not move it.
  Put(out, is64 ? 0x3E : 0x32, shnum ? shnum - 1 : 0, 2, big);  // e_shstrndx
  return out;
}

std::string MakeVersionedElf(const std::array<std::uint32_t, 4>& version, const ElfOptions& options) {
  ElfSection text{".text", 1 /* SHT_PROGBITS */, std::string(32, '\x90'), 16, {}, {}};
  ElfSection gnu{".note.gnu.build-id", 7,
                 NoteBytes({{std::string("GNU", 4), 3, std::string(20, '\x11')}}, options.bigEndian), 4, {}, {}};
  ElfSection ver{".note.orvix.version", 7, NoteBytes({VersionNote(version, options.bigEndian)}, options.bigEndian),
                 4, {}, {}};
  return MakeElf({text, gnu, ver}, options);
}
