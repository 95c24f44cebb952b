#pragma once
// A screenshot read back as pixels, to find where colours show on it: a
// generated movie is told by where its colours are, whatever its scale.
#include <string>
#include <vector>

#include "tests/support/SwfMovie.h"

struct PixelBox {
  int x = 0, y = 0, width = 0, height = 0;
  int count = 0;  // pixels of the colour inside (0: none)
  bool empty() const { return count == 0; }
};

class ScreenImage {
 public:
  // Reads a saved screenshot (through ImageMagick); an empty image when it
  // cannot be read.
  static ScreenImage Read(const std::string& png);
  int width() const { return width_; }
  int height() const { return height_; }
  // The bounding box of the pixels of exactly `colour` inside `area`.
  PixelBox Find(Rgb colour, const PixelBox& area) const;
  PixelBox Find(Rgb colour) const { return Find(colour, {0, 0, width_, height_}); }

 private:
  int width_ = 0, height_ = 0;
  std::string rgb_;
};

// Where a movie's stage shows, found by its background colour, and the place
// of one of its colours on it in the stage's own pixels (scaled back).
struct OnStage {
  double x = 0, y = 0, width = 0, height = 0;
  bool found = false;
};
OnStage FindOnStage(const ScreenImage& image, const PixelBox& area, Rgb background, int stageWidth,
                    int stageHeight, Rgb colour);

// A colour of a movie and where on its stage it must show, in stage pixels.
struct StageShows {
  Rgb colour;
  double x, y, width, height;
};
// Whether `image` shows, inside `area`, the stage of `background` (a movie of
// `stageWidth` x `stageHeight`) with each of `shows` where it must be, within
// 2 stage pixels. `seen` gets where each was found, `stage` where the stage is.
bool ShowsOnStage(const ScreenImage& image, const PixelBox& area, Rgb background, int stageWidth, int stageHeight,
                  const std::vector<StageShows>& shows, std::string* seen, PixelBox* stage = nullptr);
