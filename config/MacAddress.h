#pragma once
// Choosing the network adapter whose hardware address goes into the machine
// fingerprint (GetMacAddress in U_Config.h reads the system's list).
#include <string>
#include <vector>

struct NetAdapter {
  unsigned index = 0;                  // interface index
  unsigned flags = 0;                  // IFF_* flags
  std::vector<unsigned char> address;  // hardware address
  std::string name{};                  // interface name
  bool hasDevice = false;              // a device under it (sysfs "device"), not software only
};

// Sets hasDevice of each adapter from the sysfs tree at `sysClassNet`
// (normally /sys/class/net): true when <sysClassNet>/<name>/device exists.
void FindDevices(std::vector<NetAdapter>& adapters, const std::string& sysClassNet);

// The first adapter by index that is not loopback, has a 6-byte address and
// a device under it; without such an adapter, the first by index that is not
// loopback and has a 6-byte address. As 12 uppercase hex digits; "" when
// there is none.
std::string SelectMacAddress(std::vector<NetAdapter> adapters);
