#pragma once
// The BIOS text of the machine fingerprint.
#include <string>

class TRomCtrl {
 public:
  TRomCtrl();  // BiosText := first 99 bytes of ReadBiosText()
  ~TRomCtrl();
  std::string ReadBiosText();
  std::string GetBiosText() const { return BiosText; }

 private:
  std::string BiosText;
};
