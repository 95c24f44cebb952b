/*
 * Checks which network adapter supplies the MAC address, written as twelve upper-case hex digits,
 * or as an empty string when none qualifies. An adapter qualifies if it is not a loopback and its
 * address has six bytes. Among those, one with a device comes before one without, and then the
 * lowest index wins. FindDevices marks the adapters from a folder tree and SelectMacAddress
 * chooses, so the marking has to come first; the first test leaves it out and sees the order by
 * index alone.
 */
#include <gtest/gtest.h>
#include <net/if.h>

#include <filesystem>

#include "config/MacAddress.h"
#include "tests/support/TempDir.h"

TEST(MacAddress, FirstAdapterByIndexThatIsNotLoopbackWithSixBytes) {
  using Bytes = std::vector<unsigned char>;
  // The loopback address has six bytes as well, so its length cannot rule it out; the flag has to.
  const Bytes lo(6, 0), a{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, b{0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x01};
  struct Case {
    const char* what;
    std::vector<NetAdapter> adapters;
    const char* expected;
  } cases[] = {
      {"none", {}, ""},
      {"one", {{2, IFF_UP, a}}, "001A2B3C4D5E"},
      {"listed out of index order", {{7, 0, b}, {3, 0, a}}, "001A2B3C4D5E"},
      {"loopback skipped", {{1, IFF_LOOPBACK | IFF_UP, lo}, {5, 0, b}}, "DEADBEEF0001"},
      {"only loopback", {{1, IFF_LOOPBACK, lo}}, ""},
      {"short and long addresses skipped",
       {{1, 0, {0x01, 0x02, 0x03, 0x04}}, {2, 0, Bytes(20, 0xAA)}, {3, 0, {}}, {9, 0, b}},
       "DEADBEEF0001"},
      {"no six-byte address at all", {{1, 0, Bytes(8, 0x11)}}, ""},
      {"adapters that are down still count", {{4, 0, a}, {6, IFF_UP, b}}, "001A2B3C4D5E"},
  };
  for (auto& c : cases) EXPECT_EQ(SelectMacAddress(c.adapters), c.expected) << c.what;
}

// A fake /sys/class/net: a "device" entry (a link, as sysfs has it, or a
// folder) under the adapters that have one.
TEST(MacAddress, AnAdapterWithADeviceComesFirst) {
  using Bytes = std::vector<unsigned char>;
  const Bytes ifb{0xE2, 0xBB, 0x4C, 0x73, 0xFC, 0xE0}, eth{0x02, 0xFC, 0x00, 0x00, 0x00, 0x01},
      wlan{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  const NetAdapter lo{1, IFF_LOOPBACK, Bytes(6, 0), "lo"}, ifb0{2, 0, ifb, "ifb0"}, eth0{4, IFF_UP, eth, "eth0"},
      wlan0{3, 0, wlan, "wlan0"}, ib0{2, IFF_UP, Bytes(20, 0x11), "ib0"};
  struct Case {
    const char* what;
    std::vector<NetAdapter> adapters;
    std::vector<std::string> withDevice;
    const char* expected;
  } cases[] = {
      {"a virtual adapter ahead of the real one", {lo, ifb0, eth0}, {"eth0"}, "02FC00000001"},
      {"among adapters with a device, by index", {eth0, ifb0, wlan0}, {"eth0", "wlan0"}, "001A2B3C4D5E"},
      {"none with a device: the first by index", {eth0, ifb0, lo}, {}, "E2BB4C73FCE0"},
      {"a device without a six-byte address does not count", {ib0, ifb0, eth0}, {"ib0"}, "E2BB4C73FCE0"},
      {"a loopback with a device does not count", {lo, ifb0}, {"lo"}, "E2BB4C73FCE0"},
      {"only adapters with a device: by index", {eth0, wlan0}, {"eth0", "wlan0"}, "001A2B3C4D5E"},
  };
  for (auto& c : cases) {
    TempDir sys;
    // Each adapter gets its folder, with or without a device, so what tells them apart is the
    // "device" entry inside.
    for (auto& a : c.adapters) std::filesystem::create_directory(sys / a.name);
    for (std::size_t i = 0; i < c.withDevice.size(); ++i) {
      // Even positions get a link and odd ones a plain folder, so the rows that list eth0 and
      // wlan0 cover both forms in one run.
      if (i % 2) {
        std::filesystem::create_directory(sys / c.withDevice[i] / "device");
      } else {
        std::filesystem::create_directories(sys / "devices" / std::to_string(i));
        // A relative link is resolved from the folder that holds it: "../devices/0" inside eth0
        // leads to "devices/0" beside eth0. Without that target the link would dangle.
        std::filesystem::create_directory_symlink("../devices/" + std::to_string(i), sys / c.withDevice[i] / "device");
      }
    }
    auto adapters = c.adapters;
    // The marks are written into the copy, so the table's own adapters stay as listed.
    FindDevices(adapters, sys.str());
    EXPECT_EQ(SelectMacAddress(adapters), c.expected) << c.what;
  }
}
