#pragma once
// The serial number of the first disk, for the machine fingerprint.
#include <span>
#include <string>
#include <string_view>
#include <vector>

class THDS {
 public:
  THDS();  // fills Serial: always 12 characters
  ~THDS();
  std::string Serial;
  // The trimmed raw serial of the first disk, "" on any failure.
  std::string ReadDiskSerial();
};

// The rules over the disk's answer, apart from the device.

// The serial of ATA IDENTIFY DEVICE data: bytes 20..39, the two bytes of each
// word swapped, trimmed. "" when the data is too short.
std::string AtaIdentifySerial(std::span<const unsigned char> identify);
// The serial of NVMe IDENTIFY controller data: bytes 4..23 as they stand,
// trimmed. "" when the data is too short.
std::string NvmeIdentifySerial(std::span<const unsigned char> identify);
// Leading and trailing characters with codes up to 32 removed; inner ones stay.
std::string TrimSerial(std::string_view raw);
// The last 12 characters of 46 "0" followed by the raw serial.
std::string SerialText(const std::string& raw);

// A disk that may be "the first disk", and how to ask it.
struct DiskDevice {
  std::string path;
  bool nvme = false;
};
// The devices to try, in order: the first non-removable sd* block device
// (sda, sdb, ..., sdz, sdaa, ...), then the first NVMe controller (nvme0, ...),
// as listed under `sysRoot` (normally /sys).
std::vector<DiskDevice> DiskCandidates(const std::string& sysRoot = "/sys");
