#pragma once
// The BIOS text of the machine fingerprint.
#include <string>

#include "config/U_RomSAPI.h"

class TRomCtrl {
 public:
  TRomCtrl();  // BiosText := first 99 bytes of ReadBiosText()
  ~TRomCtrl();
  std::string ReadBiosText();
  std::string GetBiosText() const { return BiosText; }

 private:
  std::string BiosText;
};

// The bytes from offset EC7Ch up to the first zero byte or the image's end,
// as they stand.
std::string ExtractBiosText(const RomImage& image);
// The first 99 bytes of a BIOS text.
std::string CutBiosText(const std::string& text);

// How long start-up waits for the DOS dump program.
constexpr std::uint32_t BiosReadTimeoutMs = 10000;
