#include "bench/BusyMovie.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/support/Swf.h"

namespace {

constexpr int kWidth = 640, kHeight = 480, kLoop = 60, kSide = 16;  // pixels, frames

// SWF records are packed most significant bit first.
class BitWriter {
 public:
  void Unsigned(std::uint32_t v, int n) {
    while (n-- > 0) {
      if (fill_ % 8 == 0) out_.push_back(0);
      if ((v >> n) & 1u) out_.back() = static_cast<char>(out_.back() | (0x80 >> (fill_ % 8)));
      ++fill_;
    }
  }
  void Signed(std::int32_t v, int n) { Unsigned(static_cast<std::uint32_t>(v) & ((1u << n) - 1), n); }
  std::string Take() {
    std::string s(out_.begin(), out_.end());
    out_.clear();
    fill_ = 0;
    return s;
  }

 private:
  std::vector<char> out_;
  int fill_ = 0;
};

// Bits a signed field needs for `v`.
int SignedBits(std::int32_t v) {
  int n = 1;
  while (v >= (1 << (n - 1)) || v < -(1 << (n - 1))) ++n;
  return n;
}

std::string Le(std::uint32_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

std::string Tag(int code, const std::string& body) {
  if (body.size() < 63) return Le(static_cast<std::uint32_t>(code << 6 | body.size()), 2) + body;
  return Le(static_cast<std::uint32_t>(code << 6 | 63), 2) + Le(static_cast<std::uint32_t>(body.size()), 4) + body;
}

// DefineShape: a kSide-pixel square filled with one colour, its origin in
// the middle.
std::string Square(int id, std::uint32_t rgb) {
  const int h = kSide * 10;  // half the side in twips
  BitWriter b;
  int nb = SignedBits(h) + 1;
  b.Unsigned(static_cast<std::uint32_t>(nb), 5);
  b.Signed(-h, nb), b.Signed(h, nb), b.Signed(-h, nb), b.Signed(h, nb);
  std::string body = Le(static_cast<std::uint32_t>(id), 2) + b.Take();
  body += '\x01';                                       // one fill style
  body += '\x00' + Le(rgb >> 16 & 0xFF, 1) + Le(rgb >> 8 & 0xFF, 1) + Le(rgb & 0xFF, 1);
  body += '\x00';                                       // no line styles
  b.Unsigned(1, 4), b.Unsigned(0, 4);                   // fill and line index bits
  b.Unsigned(0, 1), b.Unsigned(0b00011, 5);             // style change: fill style 1, move to
  const int mb = SignedBits(-h);
  b.Unsigned(static_cast<std::uint32_t>(mb), 5), b.Signed(-h, mb), b.Signed(-h, mb);
  b.Unsigned(1, 1);                                     // fill style 1
  const int eb = SignedBits(2 * h);
  auto edge = [&](bool vertical, std::int32_t d) {     // straight, vertical or horizontal
    b.Unsigned(1, 1), b.Unsigned(1, 1), b.Unsigned(static_cast<std::uint32_t>(eb - 2), 4);
    b.Unsigned(0, 1), b.Unsigned(vertical ? 1 : 0, 1), b.Signed(d, eb);
  };
  edge(false, 2 * h), edge(true, 2 * h), edge(false, -2 * h), edge(true, -2 * h);
  b.Unsigned(0, 6);  // end of shape
  return Tag(2, body + b.Take());
}

// PlaceObject2 of `depth` at (x, y) twips: placing character `id`, or moving
// what is there when id is 0.
std::string Place(int depth, int id, std::int32_t x, std::int32_t y) {
  BitWriter b;
  const int nb = std::max(SignedBits(x), SignedBits(y));
  b.Unsigned(0, 1), b.Unsigned(0, 1), b.Unsigned(static_cast<std::uint32_t>(nb), 5);  // no scale, no rotation
  b.Signed(x, nb), b.Signed(y, nb);
  std::string body(1, static_cast<char>(id ? 0x06 : 0x05));  // matrix, and character or move
  body += Le(static_cast<std::uint32_t>(depth), 2);
  if (id) body += Le(static_cast<std::uint32_t>(id), 2);
  return Tag(26, body + b.Take());
}

// AVM1 actions.
std::string PushString(const std::string& s) { return "\x96" + Le(static_cast<std::uint32_t>(s.size() + 2), 2) + '\0' + s + '\0'; }
std::string PushInt(std::int32_t v) { return std::string("\x96\x05\x00\x07", 4) + Le(static_cast<std::uint32_t>(v), 4); }
const std::string kGetVariable = "\x1C", kSetVariable = "\x1D", kAdd2 = "\x47", kGetTime = "\x34", kPlay = "\x06";
// loadVariablesNum(<url on the stack>, 0): the player fetches the address.
const std::string kLoadVariables = PushString("_level0") + std::string("\x9A\x01\x00\x80", 4);

}  // namespace

std::string MakeBusySwf(int shapes, const std::string& reportUrl) {
  // MakeSwf's header, background colour and all; its frame rate, frame count
  // and tags after the background are this movie's own.
  std::string swf = MakeSwf(kBusyBackground >> 16, kBusyBackground >> 8 & 0xFF, kBusyBackground & 0xFF, kWidth, kHeight);
  const std::size_t rate = 8 + 9;                 // after the 9-byte frame rectangle
  swf.resize(rate + 4 + 5);                       // through SetBackgroundColor
  swf.replace(rate, 4, Le(60 << 8, 2) + Le(kLoop + 1, 2));

  const std::uint32_t colours[] = {0xE04040, 0x40E040, 0xE0E040, 0x40E0E0, 0xE040E0};
  for (int c = 0; c < 5; ++c) swf += Square(c + 1, colours[c]);
  auto at = [&](int i, int frame, std::int32_t& x, std::int32_t& y) {
    const double phase = 2 * M_PI * frame / kLoop + i * 0.37;
    const double cx = (i * 97 % (kWidth - 80)) + 40, cy = (i * 61 % (kHeight - 80)) + 40;
    x = static_cast<std::int32_t>((cx + 30 * std::cos(phase + i)) * 20);
    y = static_cast<std::int32_t>((cy + 30 * std::sin(phase * (1 + i % 3))) * 20);
  };
  std::int32_t x, y;
  for (int i = 0; i < shapes; ++i) at(i, 0, x, y), swf += Place(i + 1, i % 5 + 1, x, y);
  std::string first = PushString("n") + PushInt(0) + kSetVariable + PushString(reportUrl + "first?t=") + kGetTime +
                      kAdd2 + kLoadVariables + '\0';
  swf += Tag(12, first) + Tag(1, "");
  for (int f = 1; f <= kLoop; ++f) {
    for (int i = 0; i < shapes; ++i) at(i, f, x, y), swf += Place(i + 1, 0, x, y);
    if (f == kLoop) {
      std::string tick = PushString("n") + PushString("n") + kGetVariable + PushInt(kLoop) + kAdd2 + kSetVariable +
                         PushString(reportUrl + "tick?n=") + PushString("n") + kGetVariable + kAdd2 +
                         PushString("&t=") + kAdd2 + kGetTime + kAdd2 + kLoadVariables +
                         std::string("\x81\x02\x00\x01\x00", 5) + kPlay + '\0';  // gotoAndPlay(2)
      swf += Tag(12, tick);
    }
    swf += Tag(1, "");
  }
  swf += Tag(0, "");
  swf.replace(4, 4, Le(static_cast<std::uint32_t>(swf.size()), 4));
  return swf;
}
