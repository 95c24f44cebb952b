/*
 * Assembles a movie as one byte string. The chained calls append tags to tags_ in call order, and
 * Bytes puts the header before them and the End tag after. A shape must be defined before it is
 * placed, and whatever a frame shows or runs must be added before its ShowFrame.
 */
#include "tests/support/SwfMovie.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include "tests/support/SwfBits.h"

namespace {

enum TagCode {
  kEnd = 0,
  kShowFrame = 1,
  kDefineShape = 2,
  kSetBackgroundColor = 9,
  kDoAction = 12,
  kPlaceObject2 = 26,
  kFileAttributes = 69,
};

constexpr int kTwips = 20;

// Fields written together share one width, set by the widest value. For 0 and 4000 it is 13:
// twelve bits and a sign.
int BitsFor(std::initializer_list<int> values) {
  int n = 1;
  for (int v : values) n = std::max(n, BitWriter::SignedBits(v));
  return n;
}

// A RECT in twips.
std::string Rect(int xMin, int xMax, int yMin, int yMax) {
  BitWriter bits;
  const int n = BitsFor({xMin, xMax, yMin, yMax});
  bits.Unsigned(n, 5);
  for (int v : {xMin, xMax, yMin, yMax}) bits.Signed(v, n);
  return bits.bytes();
}

std::string RgbBytes(Rgb c) { return {char(c.r), char(c.g), char(c.b)}; }

// A straight edge by (dx, dy) twips, as a general line.
void Edge(BitWriter& bits, int dx, int dy) {
  // The width is stored less 2 in four bits, so it must lie between 2 and 17, which limits an edge
  // to 65535 twips either way. For 800 and 0 the width is 11 and 9 is stored.
  const int n = std::max(2, BitsFor({dx, dy}));
  bits.Unsigned(1, 1);  // an edge
  bits.Unsigned(1, 1);  // straight
  bits.Unsigned(n - 2, 4);
  bits.Unsigned(1, 1);  // general: both deltas
  bits.Signed(dx, n);
  bits.Signed(dy, n);
}

}  // namespace

std::string Rgb::Hex() const {
  char s[8];
  std::snprintf(s, sizeof s, "#%02X%02X%02X", r, g, b);
  return s;
}

SwfMovie::SwfMovie(int version, int widthPx, int heightPx, int framesPerSecond)
    : version_(version), width_(widthPx), height_(heightPx), fps_(framesPerSecond) {}

void SwfMovie::Tag(int code, const std::string& body) {
  // Up to 62 bytes, the length sits in the low six bits; 63 there announces a 32-bit length. A
  // background tag has code 9 and 3 bytes: 9 * 64 + 3 = 579, stored as 43 02.
  if (body.size() < 0x3F) {
    AppendU16(tags_, static_cast<unsigned>((code << 6) | body.size()));
  } else {
    AppendU16(tags_, static_cast<unsigned>((code << 6) | 0x3F));
    AppendU32(tags_, static_cast<std::uint32_t>(body.size()));
  }
  tags_ += body;
}

SwfMovie& SwfMovie::FileAttributes() {
  Tag(kFileAttributes, std::string("\x01\0\0\0", 4));  // UseNetwork
  return *this;
}

SwfMovie& SwfMovie::Background(Rgb colour) {
  Tag(kSetBackgroundColor, RgbBytes(colour));
  return *this;
}

SwfMovie& SwfMovie::Rectangle(std::uint16_t id, int x, int y, int width, int height, Rgb fill) {
  const int x0 = x * kTwips, y0 = y * kTwips, w = width * kTwips, h = height * kTwips;
  std::string body;
  AppendU16(body, id);
  body += Rect(x0, x0 + w, y0, y0 + h);
  body += '\1';  // one fill style: solid
  body += '\0';
  body += RgbBytes(fill);
  body += '\0';  // no line styles
  BitWriter shape;
  shape.Unsigned(1, 4);  // fill style index bits
  shape.Unsigned(0, 4);  // line style index bits
  // Style change: from the corner on, fill style 1 (right of the edges:
  // inside this clockwise path).
  const int n = BitsFor({x0, y0});
  shape.Unsigned(0, 1);
  shape.Unsigned(0b00101, 5);  // fill style 1, move to
  shape.Unsigned(n, 5);
  shape.Signed(x0, n);
  shape.Signed(y0, n);
  // The fill index, in the one bit declared above. The line index has no bits and its flag is
  // clear, so nothing is written for it.
  shape.Unsigned(1, 1);
  Edge(shape, w, 0);
  Edge(shape, 0, h);
  Edge(shape, -w, 0);
  Edge(shape, 0, -h);
  shape.Unsigned(0, 6);  // end of shape
  Tag(kDefineShape, body + shape.bytes());
  return *this;
}

SwfMovie& SwfMovie::Place(std::uint16_t id, std::uint16_t depth, int x, int y, const std::string& name) {
  std::string body(1, static_cast<char>(0x06 | (name.empty() ? 0 : 0x20)));  // character, matrix, name
  AppendU16(body, depth);
  AppendU16(body, id);
  BitWriter matrix;
  const int n = BitsFor({x * kTwips, y * kTwips});
  matrix.Unsigned(0, 1);  // no scale
  matrix.Unsigned(0, 1);  // no rotation
  matrix.Unsigned(n, 5);
  matrix.Signed(x * kTwips, n);
  matrix.Signed(y * kTwips, n);
  body += matrix.bytes();
  // Must agree with the name flag set above; the zero byte ends the name.
  if (!name.empty()) body += name + '\0';
  Tag(kPlaceObject2, body);
  return *this;
}

SwfMovie& SwfMovie::Actions(const avm1::Code& code) {
  // The zero byte ends the action list.
  Tag(kDoAction, code.bytes() + '\0');
  return *this;
}

SwfMovie& SwfMovie::ShowFrame() {
  Tag(kShowFrame, "");
  ++frames_;
  return *this;
}

std::string SwfMovie::Bytes() const {
  std::string body = Rect(0, width_ * kTwips, 0, height_ * kTwips);
  AppendU16(body, static_cast<unsigned>(fps_ << 8));  // 8.8 fixed point
  AppendU16(body, static_cast<unsigned>(frames_));
  body += tags_;
  // End goes into the local copy, so tags can still be added after this call.
  AppendU16(body, kEnd << 6);
  std::string swf = "FWS";
  swf += static_cast<char>(version_);
  // The length covers the whole file: 8 bytes of signature, version and length, then the body.
  AppendU32(swf, static_cast<std::uint32_t>(8 + body.size()));
  return swf + body;
}
