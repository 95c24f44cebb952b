#pragma once
// The serial number of the first disk, for the machine fingerprint.
#include <string>

class THDS {
 public:
  THDS();  // fills Serial: always 12 characters
  ~THDS();
  std::string Serial;
  // The trimmed raw serial of the first disk, "" on any failure.
  std::string ReadDiskSerial();
};
