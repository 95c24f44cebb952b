/*
 * Measures and cuts UTF-8 text by walking it one sequence at a time, with SeqLen giving each step
 * and the caller's measure its weight; a cut stops before the first character that would pass the
 * limit.
 */
#include "config/AnsiText.h"

namespace {
// Length in bytes of the UTF-8 sequence starting at s[i]; a stray or
// truncated byte counts as a character of its own.
std::size_t SeqLen(std::string_view s, std::size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  // A sequence cut off by the end of the text counts as one byte, so no caller steps past the end.
  if (i + n > s.size()) return 1;
  for (std::size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
  return n;
}
}  // namespace

std::size_t AnsiLength(std::string_view utf8) {
  std::size_t len = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t n = SeqLen(utf8, i);
    len += n == 1 && static_cast<unsigned char>(utf8[i]) < 0x80 ? 1 : 2;
    i += n;
  }
  return len;
}

std::string AnsiCut(std::string_view utf8, std::size_t maxBytes) {
  std::size_t len = 0, i = 0;
  while (i < utf8.size()) {
    std::size_t n = SeqLen(utf8, i);
    std::size_t w = n == 1 && static_cast<unsigned char>(utf8[i]) < 0x80 ? 1 : 2;
    // Cutting "a小b" to 2 stops here at 小, since 1 + 2 is over the limit, and returns "a".
    if (len + w > maxBytes) break;
    len += w;
    i += n;
  }
  return std::string(utf8.substr(0, i));
}

std::string Utf16Cut(std::string_view utf8, std::size_t maxUnits) {
  std::size_t units = 0, i = 0;
  while (i < utf8.size()) {
    std::size_t n = SeqLen(utf8, i);
    // Only four-byte sequences lie above U+FFFF and need two units.
    std::size_t u = n == 4 ? 2 : 1;
    if (units + u > maxUnits) break;
    units += u;
    i += n;
  }
  return std::string(utf8.substr(0, i));
}
