/*
 * Finds coloured shapes in a screenshot and checks their places in stage coordinates. Read has
 * ImageMagick's convert turn the PNG into raw RGB bytes, and Find gives the bounding box of one
 * exact colour. FindOnStage uses Find twice, for the background and then for the shape inside it,
 * and scales the result. ShowsOnStage compares a list of such results with what is expected.
 */
#include "tests/support/ScreenImage.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "tests/support/Process.h"

ScreenImage ScreenImage::Read(const std::string& png) {
  ScreenImage image;
  RunResult r = Run({"convert", png, "-depth", "8", "ppm:-"});
  std::istringstream in(r.out);
  std::string magic;
  int w = 0, h = 0, max = 0;
  // A failed conversion prints no valid header, so the caller gets the image as default-made.
  if (!(in >> magic >> w >> h >> max) || magic != "P6" || max != 255) return image;
  in.get();  // the one white space before the pixels
  const std::size_t at = static_cast<std::size_t>(in.tellg());
  // The pixels need three bytes each, so a 4x2 image needs 24; shorter output is refused and Find
  // can index without further checks.
  if (r.out.size() - at < static_cast<std::size_t>(w) * h * 3) return image;
  image.width_ = w;
  image.height_ = h;
  image.rgb_ = r.out.substr(at, static_cast<std::size_t>(w) * h * 3);
  return image;
}

PixelBox ScreenImage::Find(Rgb colour, const PixelBox& area) const {
  // Clips the area to the image, so it may reach past the edges.
  const int x0 = std::max(0, area.x), y0 = std::max(0, area.y);
  const int x1 = std::min(width_, area.x + area.width), y1 = std::min(height_, area.y + area.height);
  // The limits start at the far ends, so the first match replaces all four.
  int left = x1, right = -1, top = y1, bottom = -1, count = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const char* p = &rgb_[(static_cast<std::size_t>(y) * width_ + x) * 3];
      if (static_cast<unsigned char>(p[0]) != colour.r || static_cast<unsigned char>(p[1]) != colour.g ||
          static_cast<unsigned char>(p[2]) != colour.b)
        continue;
      ++count;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  if (!count) return {};
  // Both edges are included: columns 10 to 14 give a width of 5. The count covers matching pixels
  // only, so it can be less than the box's area.
  return {left, top, right - left + 1, bottom - top + 1, count};
}

OnStage FindOnStage(const ScreenImage& image, const PixelBox& area, Rgb background, int stageWidth,
                    int stageHeight, Rgb colour) {
  const PixelBox stage = image.Find(background, area);
  if (stage.empty()) return {};
  const PixelBox thing = image.Find(colour, stage);
  if (thing.empty()) return {};
  // Stage units per pixel: a stage 400 wide shown on 800 pixels gives 0.5, so a shape 100 pixels
  // from its left edge is at 50.
  const double sx = static_cast<double>(stageWidth) / stage.width, sy = static_cast<double>(stageHeight) / stage.height;
  return {(thing.x - stage.x) * sx, (thing.y - stage.y) * sy, thing.width * sx, thing.height * sy, true};
}

bool ShowsOnStage(const ScreenImage& image, const PixelBox& area, Rgb background, int stageWidth, int stageHeight,
                  const std::vector<StageShows>& shows, std::string* seen, PixelBox* stage) {
  if (stage) *stage = image.Find(background, area);
  std::ostringstream o;
  bool all = true;
  for (const StageShows& s : shows) {
    const OnStage at = FindOnStage(image, area, background, stageWidth, stageHeight, s.colour);
    // Each edge and size may be off by 2 stage units. After a mismatch the loop goes on, so the
    // report still covers every shape.
    all = all && at.found && std::abs(at.x - s.x) <= 2 && std::abs(at.y - s.y) <= 2 &&
          std::abs(at.width - s.width) <= 2 && std::abs(at.height - s.height) <= 2;
    o << " " << s.colour.Hex() << " at ";
    if (at.found)
      o << "(" << at.x << ", " << at.y << ") " << at.width << "x" << at.height;
    else
      o << "nowhere";
  }
  if (seen) *seen = o.str();
  return all;
}
