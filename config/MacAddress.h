#pragma once
// Choosing the network adapter whose hardware address goes into the machine
// fingerprint (GetMacAddress in U_Config.h reads the system's list).
#include <string>
#include <vector>

struct NetAdapter {
  unsigned index = 0;                  // interface index
  unsigned flags = 0;                  // IFF_* flags
  std::vector<unsigned char> address;  // hardware address
};

// The first adapter by index that is not loopback and has a 6-byte address,
// as 12 uppercase hex digits; "" when there is none.
std::string SelectMacAddress(std::vector<NetAdapter> adapters);
