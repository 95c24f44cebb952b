#include "tests/support/Swf.h"

#include <vector>

namespace {
class Bits {
 public:
  void put(std::uint32_t value, int n) {
    for (int i = n - 1; i >= 0; --i) {
      if (used_ == 0) bytes_.push_back(0);
      if ((value >> i) & 1) bytes_.back() |= static_cast<char>(0x80 >> used_);
      used_ = (used_ + 1) % 8;
    }
  }
  std::string str() const { return std::string(bytes_.begin(), bytes_.end()); }

 private:
  std::vector<char> bytes_;
  int used_ = 0;
};

void U16(std::string& s, unsigned v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void U32(std::string& s, std::uint32_t v) {
  U16(s, v & 0xFFFF);
  U16(s, v >> 16);
}
}  // namespace

std::string MakeSwf(std::uint8_t r, std::uint8_t g, std::uint8_t b, int widthPx, int heightPx) {
  // Frame size in twips as a RECT of 16-bit signed fields.
  Bits rect;
  rect.put(16, 5);
  rect.put(0, 16);
  rect.put(static_cast<std::uint32_t>(widthPx * 20), 16);
  rect.put(0, 16);
  rect.put(static_cast<std::uint32_t>(heightPx * 20), 16);
  std::string body = rect.str();
  U16(body, 12 << 8);  // 12 frames a second (8.8 fixed point)
  U16(body, 1);        // one frame
  U16(body, (9 << 6) | 3);  // SetBackgroundColor
  body += static_cast<char>(r);
  body += static_cast<char>(g);
  body += static_cast<char>(b);
  U16(body, 1 << 6);  // ShowFrame
  U16(body, 0);       // End
  std::string swf = "FWS";
  swf += static_cast<char>(10);
  U32(swf, static_cast<std::uint32_t>(8 + body.size()));
  return swf + body;
}
