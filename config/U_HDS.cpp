/*
 * Asks the first disk that can be opened for its serial number and keeps it as a fixed-width text
 * in Serial. Constructing a THDS does all the work: DiskCandidates lists device paths from sysfs,
 * ReadDiskSerial opens one and sends the identify command for its kind, and a parser cuts the
 * serial out of the reply. SerialText then pads or cuts the result, so a failure shows up as
 * twelve zeros and not as an error.
 */
#include "config/U_HDS.h"

#include <fcntl.h>
#include <linux/nvme_ioctl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>

namespace {

constexpr std::size_t kAtaSerialOffset = 20, kNvmeSerialOffset = 4, kSerialBytes = 20;

// ATA IDENTIFY DEVICE through the SCSI layer's ATA PASS-THROUGH (16).
bool AtaIdentify(int fd, std::array<unsigned char, 512>& data) {
  unsigned char cdb[16] = {};
  cdb[0] = 0x85;    // ATA PASS-THROUGH (16)
  cdb[1] = 4 << 1;  // protocol: PIO data-in
  cdb[2] = 0x0E;    // from the device, length in blocks, given by the sector count
  cdb[6] = 1;       // one block
  cdb[14] = 0xEC;   // IDENTIFY DEVICE
  unsigned char sense[32] = {};
  sg_io_hdr_t io{};
  io.interface_id = 'S';
  io.cmd_len = sizeof cdb;
  io.cmdp = cdb;
  io.mx_sb_len = sizeof sense;
  io.sbp = sense;
  io.dxfer_direction = SG_DXFER_FROM_DEV;
  io.dxfer_len = data.size();
  io.dxferp = data.data();
  io.timeout = 5000;
  if (ioctl(fd, SG_IO, &io) != 0) return false;
  constexpr unsigned kDriverSense = 0x08;
  // The driver's sense bit only says that sense data is present, so it is masked out and the SCSI
  // status below decides.
  if (io.host_status != 0 || (io.driver_status & ~kDriverSense) != 0) return false;
  if (io.status == 0) return true;
  if (io.status != 0x02) return false;  // anything but CHECK CONDITION
  // Some translators report a completed command as a check condition with
  // no error in its sense data.
  int key = -1;
  // Response codes from 72h up mark descriptor format, with the sense key in byte 1; fixed format
  // has it in byte 2.
  if (io.sb_len_wr >= 2 && (sense[0] & 0x7F) >= 0x72)
    key = sense[1] & 0x0F;
  else if (io.sb_len_wr >= 3)
    key = sense[2] & 0x0F;
  return key == 0 || key == 1;  // no sense, recovered error
}

bool NvmeIdentify(int fd, std::array<unsigned char, 4096>& data) {
  nvme_admin_cmd cmd{};
  cmd.opcode = 0x06;  // Identify
  cmd.addr = reinterpret_cast<std::uintptr_t>(data.data());
  cmd.data_len = data.size();
  cmd.cdw10 = 1;  // CNS 1: the controller
  cmd.timeout_ms = 5000;
  return ioctl(fd, NVME_IOCTL_ADMIN_CMD, &cmd) == 0;
}

// The first line without its newline, so a sysfs "1\n" compares equal to "1"; an unreadable file
// gives "".
std::string ReadSmallFile(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::string s;
  std::getline(in, s);
  return s;
}

// Names of the form <prefix><suffix>, in the kernel's own order: shorter first.
std::vector<std::string> NamesWithPrefix(const std::filesystem::path& dir, const std::string& prefix,
                                         bool digitsOnly) {
  std::vector<std::string> names;
  std::error_code ec;
  // The error_code overloads turn a missing or unreadable directory into an end of the loop, not
  // an exception.
  for (auto it = std::filesystem::directory_iterator(dir, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    // A bare prefix is refused here, because all_of below would accept an empty suffix.
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    std::string rest = name.substr(prefix.size());
    bool ok = std::all_of(rest.begin(), rest.end(), [&](unsigned char c) {
      return digitsOnly ? (c >= '0' && c <= '9') : (c >= 'a' && c <= 'z');
    });
    if (ok) names.push_back(name);
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    // Plain text order would put sdaa before sdb and nvme10 before nvme2.
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  return names;
}

}  // namespace

std::string TrimSerial(std::string_view raw) {
  // The cast keeps bytes above 127, which a signed char would make negative and so trim.
  auto keep = [](char c) { return static_cast<unsigned char>(c) > 32; };
  auto first = std::find_if(raw.begin(), raw.end(), keep);
  // base() points one past the last kept character. In an all-blank text, first is the end and
  // last the beginning, so the test below yields "".
  auto last = std::find_if(raw.rbegin(), raw.rend(), keep).base();
  return first < last ? std::string(first, last) : std::string();
}

std::string AtaIdentifySerial(std::span<const unsigned char> identify) {
  if (identify.size() < kAtaSerialOffset + kSerialBytes) return "";
  std::string text(kSerialBytes, '\0');
  for (std::size_t i = 0; i < kSerialBytes; i += 2) {
    // Bytes 20 and 21 holding "BA" become "AB".
    text[i] = static_cast<char>(identify[kAtaSerialOffset + i + 1]);
    text[i + 1] = static_cast<char>(identify[kAtaSerialOffset + i]);
  }
  return TrimSerial(text);
}

std::string NvmeIdentifySerial(std::span<const unsigned char> identify) {
  if (identify.size() < kNvmeSerialOffset + kSerialBytes) return "";
  auto serial = identify.subspan(kNvmeSerialOffset, kSerialBytes);
  return TrimSerial(std::string(serial.begin(), serial.end()));
}

std::string SerialText(const std::string& raw) {
  // The padding guarantees at least 12 characters, so the subtraction cannot wrap: "AB12" gives
  // "00000000AB12", and a 20-character serial loses its first 8.
  std::string padded = std::string(46, '0') + raw;
  return padded.substr(padded.size() - 12);
}

std::vector<DiskDevice> DiskCandidates(const std::string& sysRoot) {
  std::vector<DiskDevice> found;
  const std::filesystem::path root(sysRoot);
  for (const auto& name : NamesWithPrefix(root / "block", "sd", false)) {
    // A missing removable file reads as "", so such a disk counts as fixed.
    if (ReadSmallFile(root / "block" / name / "removable") == "1") continue;
    found.push_back({"/dev/" + name, false});
    break;
  }
  auto controllers = NamesWithPrefix(root / "class" / "nvme", "nvme", true);
  if (!controllers.empty()) found.push_back({"/dev/" + controllers.front(), true});
  return found;
}

THDS::THDS() { Serial = SerialText(ReadDiskSerial()); }

THDS::~THDS() = default;

std::string THDS::ReadDiskSerial() {
  try {
    // As with the first physical drive, the first device that opens is the
    // one asked; its refusal is final.
    for (const auto& disk : DiskCandidates()) {
      int fd = open(disk.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      // Only a failed open moves on to the next candidate.
      if (fd < 0) continue;
      std::string serial;
      if (disk.nvme) {
        std::array<unsigned char, 4096> data{};
        if (NvmeIdentify(fd, data)) serial = NvmeIdentifySerial(data);
      } else {
        std::array<unsigned char, 512> data{};
        if (AtaIdentify(fd, data)) serial = AtaIdentifySerial(data);
      }
      close(fd);
      return serial;
    }
  } catch (...) {
  }
  return "";
}
