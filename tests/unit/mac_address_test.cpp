#include <gtest/gtest.h>
#include <net/if.h>

#include "config/MacAddress.h"

TEST(MacAddress, FirstAdapterByIndexThatIsNotLoopbackWithSixBytes) {
  using Bytes = std::vector<unsigned char>;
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
