/*
 * Turns the system's interface list into one hardware address as text. GetMacAddress copies the
 * link-layer entries into NetAdapter values, FindDevices marks those with a device entry in sysfs,
 * and SelectMacAddress picks one and formats it. The marking has to precede the choice, because an
 * unmarked adapter is taken only as a fallback.
 */
#include "config/MacAddress.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>

#include "config/U_Config.h"

void FindDevices(std::vector<NetAdapter>& adapters, const std::string& sysClassNet) {
  for (auto& a : adapters) {
    struct stat st {};
    // The name becomes a single path component, so an empty name, a dot entry or one holding a
    // slash counts as having no device.
    a.hasDevice = !a.name.empty() && a.name.find('/') == std::string::npos && a.name != "." && a.name != ".." &&
                  ::stat((sysClassNet + "/" + a.name + "/device").c_str(), &st) == 0;
  }
}

std::string SelectMacAddress(std::vector<NetAdapter> adapters) {
  // The system may list adapters in any order; the index decides.
  std::stable_sort(adapters.begin(), adapters.end(),
                   [](const NetAdapter& a, const NetAdapter& b) { return a.index < b.index; });
  auto usable = [](const NetAdapter& a) { return !(a.flags & IFF_LOOPBACK) && a.address.size() == 6; };
  // Software-only adapters (ifb, bridges, tunnels, veth) often get a random
  // address at every boot and may come first: one with a device is steadier.
  auto chosen = std::find_if(adapters.begin(), adapters.end(),
                             [&](const NetAdapter& a) { return usable(a) && a.hasDevice; });
  if (chosen == adapters.end()) chosen = std::find_if(adapters.begin(), adapters.end(), usable);
  if (chosen == adapters.end()) return "";
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  // High nibble first, leading zeros kept: 0x0A gives "0A".
  for (unsigned char b : chosen->address) {
    text += digits[b >> 4];
    text += digits[b & 0x0F];
  }
  return text;
}

std::string GetMacAddress() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return "";
  std::vector<NetAdapter> adapters;
  for (ifaddrs* i = list; i; i = i->ifa_next) {
    // An interface is listed once per address, possibly with a null one; only AF_PACKET entries
    // can be read as sockaddr_ll.
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_PACKET) continue;
    const auto* ll = reinterpret_cast<const sockaddr_ll*>(i->ifa_addr);
    NetAdapter a;
    a.index = static_cast<unsigned>(ll->sll_ifindex);
    a.flags = i->ifa_flags;
    a.name = i->ifa_name ? i->ifa_name : "";
    a.address.assign(ll->sll_addr, ll->sll_addr + std::min<std::size_t>(ll->sll_halen, sizeof ll->sll_addr));
    adapters.push_back(std::move(a));
  }
  // The adapters hold their own copies by now.
  freeifaddrs(list);
  FindDevices(adapters, "/sys/class/net");
  return SelectMacAddress(std::move(adapters));
}
