#include "config/MacAddress.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>

#include <algorithm>

#include "config/U_Config.h"

std::string SelectMacAddress(std::vector<NetAdapter> adapters) {
  // The system may list adapters in any order; the index decides.
  std::stable_sort(adapters.begin(), adapters.end(),
                   [](const NetAdapter& a, const NetAdapter& b) { return a.index < b.index; });
  static const char digits[] = "0123456789ABCDEF";
  for (const auto& a : adapters) {
    if ((a.flags & IFF_LOOPBACK) || a.address.size() != 6) continue;
    std::string text;
    for (unsigned char b : a.address) {
      text += digits[b >> 4];
      text += digits[b & 0x0F];
    }
    return text;
  }
  return "";
}

std::string GetMacAddress() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return "";
  std::vector<NetAdapter> adapters;
  for (ifaddrs* i = list; i; i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_PACKET) continue;
    const auto* ll = reinterpret_cast<const sockaddr_ll*>(i->ifa_addr);
    NetAdapter a;
    a.index = static_cast<unsigned>(ll->sll_ifindex);
    a.flags = i->ifa_flags;
    a.address.assign(ll->sll_addr, ll->sll_addr + std::min<std::size_t>(ll->sll_halen, sizeof ll->sll_addr));
    adapters.push_back(std::move(a));
  }
  freeifaddrs(list);
  return SelectMacAddress(std::move(adapters));
}
