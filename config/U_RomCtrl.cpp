/*
 * Takes a BIOS text out of a dumped ROM image and keeps at most its first 99 bytes; a failed dump
 * or an exception leaves it empty.
 */
#include "config/U_RomCtrl.h"

#include <algorithm>
#include <memory>

namespace {
constexpr std::size_t kBiosTextOffset = 0xEC7C;
constexpr std::size_t kBiosTextMax = 99;
}  // namespace

std::string ExtractBiosText(const RomImage& image) {
  auto first = image.begin() + kBiosTextOffset;
  // Without a zero byte the text runs to the image's end, 65536 - 60540 = 4996 bytes.
  auto end = std::find(first, image.end(), 0);
  return std::string(first, end);
}

std::string CutBiosText(const std::string& text) { return text.substr(0, kBiosTextMax); }

TRomCtrl::TRomCtrl() { BiosText = CutBiosText(ReadBiosText()); }

TRomCtrl::~TRomCtrl() = default;

std::string TRomCtrl::ReadBiosText() {
  std::string text;
  try {
    // Zero-filled, so a failed dump gives the empty text.
    auto image = std::make_unique<RomImage>();
    DumpBiosRom(*image, rmAuto, BiosReadTimeoutMs);
    text = ExtractBiosText(*image);
  } catch (...) {
  }
  return text;
}
