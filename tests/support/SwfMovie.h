#pragma once
// Writes small uncompressed Flash movies tag by tag, for tests that need a
// movie made for them. Sizes and places are in pixels (twips inside).
//
//   SwfMovie m(8, 200, 200);
//   m.Background({0xFF, 0xFF, 0xFF}).Rectangle(1, 0, 0, 40, 40, {0xC0, 0, 0}).Place(1, 1, 10, 10, "box");
//   m.Actions(avm1::Stop()).ShowFrame();
//   std::string swf = m.Bytes();
#include <cstdint>
#include <string>

#include "tests/support/Avm1.h"

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  // "#RRGGBB", as PixelAt reports it.
  std::string Hex() const;
  // 0xRRGGBB, as the drawing API takes it.
  int Number() const { return (r << 16) | (g << 8) | b; }
};

class SwfMovie {
 public:
  SwfMovie(int version, int widthPx, int heightPx, int framesPerSecond = 12);

  // FileAttributes: an ActionScript 1/2 movie that may use the network
  // (the first tag of a movie of version 8 or later).
  SwfMovie& FileAttributes();
  SwfMovie& Background(Rgb colour);
  // DefineShape: shape `id`, a rectangle filled with one solid colour.
  SwfMovie& Rectangle(std::uint16_t id, int x, int y, int width, int height, Rgb fill);
  // PlaceObject2: character `id` at `depth`, moved by (x, y), named when
  // `name` is not empty (so scripts reach it).
  SwfMovie& Place(std::uint16_t id, std::uint16_t depth, int x = 0, int y = 0, const std::string& name = "");
  // DoAction: the frame's script.
  SwfMovie& Actions(const avm1::Code& code);
  SwfMovie& ShowFrame();

  // The whole movie: header, the tags so far, End.
  std::string Bytes() const;

 private:
  void Tag(int code, const std::string& body);

  int version_, width_, height_, fps_;
  int frames_ = 0;
  std::string tags_;
};
