/*
 * Checks how a disk serial is cut out of raw identify data, trimmed and brought to twelve
 * characters, and which devices are asked for it. ATA blocks hold the two bytes of each word
 * swapped while NVMe blocks do not, so each has its own reader; SerialText then takes the result
 * of either. The choice of devices runs on a made-up sysfs tree in a temporary folder.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "config/U_HDS.h"
#include "tests/support/TempDir.h"

namespace {

using Identify = std::array<unsigned char, 512>;

// ATA IDENTIFY data whose serial field reads `serial` once each word's bytes
// are swapped back; the rest of the block is noise.
Identify AtaFixture(const std::string& serial, char pad = ' ') {
  Identify id;
  id.fill(0x5A);
  std::string field = serial;
  // Fills or cuts the serial to the field's 20 bytes, which makes reading field[i + 1] below valid
  // for each pair.
  field.resize(20, pad);
  for (std::size_t i = 0; i < 20; i += 2) {
    // "S1234" is stored as "1S32 4" and so on, starting at byte 20.
    id[20 + i] = static_cast<unsigned char>(field[i + 1]);
    id[20 + i + 1] = static_cast<unsigned char>(field[i]);
  }
  return id;
}

}  // namespace

// Short serials are filled with zeros on the left and long ones keep their last twelve characters:
// "WD-WCAV12345678" has 15, so "WD-" goes. The cases with an inner zero byte give their length, as
// the literal would otherwise end there.
TEST(DiskSerial, AtaSerialSwappedTrimmedAndCutToTwelve) {
  struct Case {
    std::string serial;
    char pad;
    std::string raw, text;
  } cases[] = {
      {"WD-WCAV12345678", ' ', "WD-WCAV12345678", "WCAV12345678"},
      {"S1234", ' ', "S1234", "0000000S1234"},
      {"  1234ABCD", ' ', "1234ABCD", "00001234ABCD"},
      {"", ' ', "", "000000000000"},
      {"", '\0', "", "000000000000"},
      {"AB CD", ' ', "AB CD", "0000000AB CD"},       // inner spaces stay
      {"\x01\t\x1FX1", '\0', "X1", "0000000000X1"},  // control characters trimmed
      {std::string("A\0B", 3), '\0', std::string("A\0B", 3), std::string("000000000A\0B", 12)},
      {"\xB0\xA1!", ' ', "\xB0\xA1!", "000000000\xB0\xA1!"},  // codes above 127 are kept
      {"123456789012345678!?", ' ', "123456789012345678!?", "9012345678!?"},
  };
  for (auto& c : cases) {
    auto id = AtaFixture(c.serial, c.pad);
    std::string raw = AtaIdentifySerial(id);
    EXPECT_EQ(raw, c.raw) << c.serial;
    EXPECT_EQ(SerialText(raw), c.text) << c.serial;
  }
}

TEST(DiskSerial, AtaSerialIsReadFromTheDevicesByteOrder) {
  Identify id{};
  // Written out by hand and not made by AtaFixture, so a swapping mistake shared by the fixture
  // and the reader cannot hide.
  std::memcpy(id.data() + 20, "DWW-AC1V32547698 0  ", 20);  // as the drive sends it
  EXPECT_EQ(AtaIdentifySerial(id), "WD-WCAV1234567890");
  EXPECT_EQ(AtaIdentifySerial(std::span(id).first(39)), "");  // too short for the field
}

TEST(DiskSerial, NvmeSerialIsNotSwapped) {
  std::array<unsigned char, 4096> id;
  id.fill(0x41);
  // The serial takes bytes 4 to 23, so a block of 23 bytes, as tested last, is one short and gives
  // an empty serial.
  std::memcpy(id.data() + 4, "S4EWNX0R123456      ", 20);
  std::string raw = NvmeIdentifySerial(id);
  EXPECT_EQ(raw, "S4EWNX0R123456");
  EXPECT_EQ(SerialText(raw), "EWNX0R123456");
  std::memcpy(id.data() + 4, "  P3\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 20);
  EXPECT_EQ(SerialText(NvmeIdentifySerial(id)), "0000000000P3");
  EXPECT_EQ(NvmeIdentifySerial(std::span(id).first(23)), "");
}

TEST(DiskSerial, FirstDiskIsTheFirstFixedSdDiskThenTheFirstNvmeController) {
  TempDir sys;
  auto disk = [&](const std::string& name, const char* removable) {
    std::filesystem::create_directories(sys / ("block/" + name));
    if (removable) WriteFile(sys / ("block/" + name + "/removable"), std::string(removable) + "\n");
  };
  auto nvme = [&](const std::string& name) {
    std::filesystem::create_directories(sys / ("class/nvme/" + name));
  };

  // Neither block nor class/nvme exists yet; missing folders mean no disks, not an error.
  EXPECT_TRUE(DiskCandidates(sys.str()).empty());

  // None of these three block devices is a candidate. NVMe is found through its controllers, where
  // nvme2 comes before nvme10 by number although text order says otherwise, and nvme-fabrics has
  // no number.
  disk("vda", "0");
  disk("loop0", "0");
  disk("nvme0n1", "0");
  nvme("nvme10");
  nvme("nvme2");
  nvme("nvme-fabrics");
  auto found = DiskCandidates(sys.str());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].path, "/dev/nvme2");
  EXPECT_TRUE(found[0].nvme);

  // Plain text order would put sdaa before sdc, yet sdc is expected: shorter names come first. The
  // removable sdb and the partition sdc1 are passed over.
  disk("sdaa", "0");
  disk("sdb", "1");  // a removable stick
  disk("sdc", "0");
  disk("sdc1", "0");
  found = DiskCandidates(sys.str());
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].path, "/dev/sdc");
  EXPECT_FALSE(found[0].nvme);
  EXPECT_EQ(found[1].path, "/dev/nvme2");
}
