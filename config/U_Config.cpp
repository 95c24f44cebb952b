#include "config/U_Config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "config/DisplayText.h"
#include "config/IniFile.h"
#include "config/ProgramPaths.h"
#include "config/U_HDS.h"
#include "config/U_RomCtrl.h"

namespace {

const char kSection[] = "System";
const char kDefaultSoftName[] = "游戏盒子";
const char kAboutBlank[] = "about:blank";

// A first start that could not write its file (a full disk) leaves it
// empty; such a file holds none of the first run's lines and is written
// again as a missing one is. A file with any content is the user's.
bool FileHasContent(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

}  // namespace

TConfig::TConfig() : TConfig(ProgramFile()) {}

TConfig::TConfig(const std::string& programFile) : FProgramFile(programFile) { LoadConfig(); }

void TConfig::LoadConfig() {
  // 1. The user's file: in Data/ beside a portable program, in the user's data folder for an installed one.
  const std::string path = DataRootsOf(FProgramFile).user + "Config.dat";

  // 2. First run: the values written when the file is missing or empty,
  // one write each (the first creates the file; a missing folder makes it
  // raise).
  if (!FileHasContent(path)) {
    TIniFile ini(path);
    ini.WriteString(kSection, "SoftName", kDefaultSoftName);
    ini.WriteString(kSection, "UpdatePath", "");
    ini.WriteString(kSection, "HomePage", kAboutBlank);
    ini.WriteString(kSection, "ReportURL", kAboutBlank);
    ini.WriteString(kSection, "CheckURL", "");
  }

  // 3. to 6. Read with the defaults for an absent key: one read and one
  // pass over the file for all five, however large it is.
  const auto values = TIniFile(path).ReadStrings(kSection, {{"SoftName", kDefaultSoftName},
                                                            {"UpdatePath", ""},
                                                            {"HomePage", kAboutBlank},
                                                            {"ReportURL", kAboutBlank},
                                                            {"CheckURL", kAboutBlank}});
  // The file is the user's text: what is not UTF-8 in it reaches the window
  // (and the accessibility bus) in its display form, and the addresses with
  // such bytes percent-encoded, as a browser sends them.
  SoftName = DisplayText(values[0]);
  Version = GetFileVersionText(FProgramFile);
  UpdatePath = AddressText(values[1]);
  HomePage = AddressText(values[2]);
  ReportURL = AddressText(values[3]);
  CheckURL = AddressText(values[4]);

  // 7. The machine fingerprint: MAC text, disk serial, BIOS text.
  MachineID = GetMacAddress() + THDS().Serial + TRomCtrl().GetBiosText();
}

// ---------------------------------------------------------------------------
// The version note.
//
// The build writes an ELF note into the program file (app/version_note.c.in):
// namesz 6, descsz 16, type 1, name "Orvix\0" padded to 8 bytes, desc four
// uint32 in the file's own byte order. The note is looked for in the SHT_NOTE
// sections of the section header table, then in the PT_NOTE segments of the
// program header table; 32- and 64-bit files of either byte order are read.

namespace {

struct ReadFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

constexpr std::uint32_t kShtNote = 7;
constexpr std::uint32_t kPtNote = 4;
constexpr std::uint64_t kPnXnum = 0xFFFF;
constexpr std::uint32_t kVersionNoteType = 1;

class ElfReader {
 public:
  ElfReader(int fd, std::uint64_t size, bool is64, bool bigEndian)
      : fd_(fd), size_(size), is64_(is64), big_(bigEndian) {}

  // Reads `len` bytes at `off`; raises when they lie past the file's end.
  std::vector<unsigned char> Bytes(std::uint64_t off, std::uint64_t len) const {
    if (off > size_ || len > size_ - off) throw ReadFailure("read past the end of the file");
    std::vector<unsigned char> buf(static_cast<std::size_t>(len));
    std::size_t done = 0;
    while (done < buf.size()) {
      ssize_t n = ::pread(fd_, buf.data() + done, buf.size() - done, static_cast<off_t>(off + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw ReadFailure("read failed");
      done += static_cast<std::size_t>(n);
    }
    return buf;
  }

  std::uint64_t U(const std::vector<unsigned char>& b, std::size_t at, std::size_t width) const {
    if (at > b.size() || width > b.size() - at) throw ReadFailure("field past the end of its record");
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < width; ++i) {
      std::size_t k = big_ ? i : width - 1 - i;
      v = (v << 8) | b[at + k];
    }
    return v;
  }
  std::uint64_t Word(const std::vector<unsigned char>& b, std::size_t at) const { return U(b, at, 4); }
  // An address-sized field (Elf32_Off/Elf64_Off, Elf..._Xword sizes).
  std::uint64_t Addr(const std::vector<unsigned char>& b, std::size_t at) const {
    return U(b, at, is64_ ? 8 : 4);
  }
  bool is64() const { return is64_; }

 private:
  int fd_;
  std::uint64_t size_;
  bool is64_, big_;
};

std::uint64_t AlignUp(std::uint64_t v, std::uint64_t a) { return (v + a - 1) / a * a; }

// The version text from the notes of one note section or segment; nothing
// when it holds no version note.
std::optional<std::string> VersionFromNotes(const ElfReader& r, const std::vector<unsigned char>& notes,
                                            std::uint64_t align) {
  std::uint64_t pos = 0;
  while (pos < notes.size()) {
    if (notes.size() - pos < 12) throw ReadFailure("truncated note header");
    const std::size_t p = static_cast<std::size_t>(pos);
    const std::uint64_t namesz = r.Word(notes, p), descsz = r.Word(notes, p + 4), type = r.Word(notes, p + 8);
    // Name and desc are aligned from the start of the section (whose own
    // start is aligned), as the gABI and the GNU tools lay them out.
    const std::uint64_t nameAt = pos + 12;
    const std::uint64_t descAt = AlignUp(nameAt + namesz, align);
    const std::uint64_t nextAt = AlignUp(descAt + descsz, align);
    if (nameAt + namesz > notes.size() || descAt + descsz > notes.size()) throw ReadFailure("truncated note");
    const std::string name(reinterpret_cast<const char*>(notes.data()) + nameAt, static_cast<std::size_t>(namesz));
    if (name == std::string("Orvix", 6) && type == kVersionNoteType) {
      if (descsz != 16) throw ReadFailure("version note of the wrong size");
      std::string text;
      for (int i = 0; i < 4; ++i) {
        const std::uint64_t n = r.Word(notes, static_cast<std::size_t>(descAt) + 4 * i);
        // Version numbers are 16-bit words: a larger one is no version.
        if (n > 0xFFFF) throw ReadFailure("version number out of range");
        if (i) text += '.';
        text += std::to_string(n);
      }
      return text;
    }
    // A last note may end without its padding.
    pos = nextAt > notes.size() ? notes.size() : nextAt;
  }
  return std::nullopt;
}

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::string GetFileVersionText(const std::string& fileName) {
  // No version information: a missing, unreadable or non-regular file, or
  // one that is not an ELF file of a class and byte order we know.
  Fd f;
  f.fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (f.fd < 0) return "";
  struct stat st {};
  if (fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) return "";
  const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
  unsigned char ident[16] = {};
  const ssize_t got = size < 4 ? 0 : ::pread(f.fd, ident, 16, 0);
  if (got < 4 || ident[0] != 0x7F || ident[1] != 'E' || ident[2] != 'L' || ident[3] != 'F') return "";
  if (got < 16) return "-1";  // an ELF file cut inside its identification
  if ((ident[4] != 1 && ident[4] != 2) || (ident[5] != 1 && ident[5] != 2)) return "";

  try {
    const ElfReader r(f.fd, size, ident[4] == 2, ident[5] == 2);
    const bool is64 = r.is64();
    const auto eh = r.Bytes(0, is64 ? 64 : 52);
    const std::uint64_t shoff = r.Addr(eh, is64 ? 0x28 : 0x20);
    const std::uint64_t shentsize = r.U(eh, is64 ? 0x3A : 0x2E, 2);
    std::uint64_t shnum = r.U(eh, is64 ? 0x3C : 0x30, 2);
    std::optional<std::vector<unsigned char>> sh0;  // holds the counts that do not fit the header
    if (shoff != 0) {
      const std::uint64_t minEnt = is64 ? 64 : 40;
      if (shentsize < minEnt) throw ReadFailure("section header entries too small");
      sh0 = r.Bytes(shoff, shentsize);
      if (shnum == 0) shnum = r.Addr(*sh0, is64 ? 0x20 : 0x14);  // more than 0xFF00 sections
      if (shnum > size / shentsize) throw ReadFailure("section header table past the end of the file");
      const auto table = r.Bytes(shoff, shnum * shentsize);
      for (std::uint64_t i = 0; i < shnum; ++i) {
        const std::size_t at = static_cast<std::size_t>(i * shentsize);
        if (r.Word(table, at + 4) != kShtNote) continue;
        const std::uint64_t offset = r.Addr(table, at + (is64 ? 0x18 : 0x10));
        const std::uint64_t secSize = r.Addr(table, at + (is64 ? 0x20 : 0x14));
        const std::uint64_t addralign = r.Addr(table, at + (is64 ? 0x30 : 0x20));
        if (auto text = VersionFromNotes(r, r.Bytes(offset, secSize), addralign == 8 ? 8 : 4)) return *text;
      }
    }

    // A program stripped of its section headers still has its PT_NOTE
    // segments, which the build's note lies in.
    const std::uint64_t phoff = r.Addr(eh, is64 ? 0x20 : 0x1C);
    const std::uint64_t phentsize = r.U(eh, is64 ? 0x36 : 0x2A, 2);
    std::uint64_t phnum = r.U(eh, is64 ? 0x38 : 0x2C, 2);
    if (phoff == 0 || phnum == 0) return "";
    if (phnum == kPnXnum) {  // the count is in section 0
      if (!sh0) throw ReadFailure("program header count without section 0");
      phnum = r.Word(*sh0, is64 ? 0x2C : 0x1C);
    }
    if (phentsize < (is64 ? 56u : 32u)) throw ReadFailure("program header entries too small");
    if (phnum > size / phentsize) throw ReadFailure("program header table past the end of the file");
    const auto table = r.Bytes(phoff, phnum * phentsize);
    for (std::uint64_t i = 0; i < phnum; ++i) {
      const std::size_t at = static_cast<std::size_t>(i * phentsize);
      if (r.Word(table, at) != kPtNote) continue;
      const std::uint64_t offset = r.Addr(table, at + (is64 ? 0x08 : 0x04));
      const std::uint64_t fileSize = r.Addr(table, at + (is64 ? 0x20 : 0x10));
      const std::uint64_t align = r.Addr(table, at + (is64 ? 0x30 : 0x1C));
      if (auto text = VersionFromNotes(r, r.Bytes(offset, fileSize), align == 8 ? 8 : 4)) return *text;
    }
    return "";
  } catch (const std::exception&) {
    return "-1";
  }
}
