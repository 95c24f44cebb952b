// The readers on this machine: values differ from machine to machine, their
// form does not.
#include <gtest/gtest.h>

#include <algorithm>

#include "config/U_Config.h"
#include "config/U_HDS.h"
#include "config/U_RomCtrl.h"
#include "tests/support/RomDumpFixture.h"

using MachineIdentity = RomDumpFixture;

TEST_F(MachineIdentity, ReadersGiveTheirFixedForms) {
  const std::string mac = GetMacAddress();
  EXPECT_TRUE(mac.empty() ||
              (mac.size() == 12 &&
               std::all_of(mac.begin(), mac.end(),
                           [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); })))
      << mac;

  THDS disk;
  EXPECT_EQ(disk.Serial.size(), 12u);
  const std::string raw = disk.ReadDiskSerial();
  EXPECT_LE(raw.size(), 20u);
  EXPECT_EQ(raw, TrimSerial(raw));
  EXPECT_EQ(disk.Serial, SerialText(raw));

  TRomCtrl rom;
  EXPECT_LE(rom.GetBiosText().size(), 99u);
  EXPECT_EQ(rom.GetBiosText().find('\0'), std::string::npos);
  EXPECT_TRUE(Leftovers().empty());  // whichever way the ROM was read
}
