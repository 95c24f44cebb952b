#pragma once
// Movies made the way real Flash games were made, for the tests of games kept
// offline: they load further files, read their FlashVars, keep a save. Each
// shows what it did as colours at known places of its stage, so a screenshot
// tells whether it worked.
#include <string>
#include <vector>

#include "tests/support/SwfMovie.h"

struct StagePoint {
  int x = 0, y = 0;
};

// A movie of a 200x200 stage with one rectangle of `fill`, inset 10 px.
std::string ChildMovie(Rgb fill);

// The parent: a 600x200 stage in three regions of 200x200, left to right:
// the movie at `childAddress` and the image at `imageAddress` (a PNG or JPEG
// of 180x180), each loaded with loadMovie into a clip of its region, and the
// rectangle that the XML file at `xmlAddress` describes (see RectangleXml),
// drawn with the drawing API once the XML has loaded.
namespace parent_movie {
inline constexpr int kWidth = 600, kHeight = 200;
inline constexpr Rgb kBackground{0xC8, 0xD8, 0xE8};
inline constexpr StagePoint kChild{100, 100}, kImage{300, 100}, kBetween{200, 100};
inline constexpr int kImageSize = 180;
}  // namespace parent_movie
std::string ParentMovie(const std::string& childAddress, const std::string& imageAddress,
                        const std::string& xmlAddress);
// The XML file the parent reads: one rectangle of its stage and its colour.
std::string RectangleXml(int x, int y, int width, int height, Rgb fill);

// A 400x300 stage with a 40x40 box at (_root.x, _root.y), the place its
// FlashVars give (at the corner without them).
namespace flashvars_movie {
inline constexpr int kWidth = 400, kHeight = 300, kBox = 40;
inline constexpr Rgb kBackground{0xF0, 0xE0, 0xB0}, kFill{0xD0, 0x20, 0x90};
}  // namespace flashvars_movie
std::string FlashVarsMovie();

// A counter of starts kept in SharedObject.getLocal("counter") (data.count,
// flushed at each start), shown as a bar from the left edge of a 400x100
// stage, kStep pixels wide per start, kInset pixels from its top and bottom.
namespace counter_movie {
inline constexpr int kWidth = 400, kHeight = 100, kStep = 50, kInset = 10;
inline constexpr Rgb kBackground{0xD8, 0xF0, 0xD0}, kFill{0x20, 0x40, 0xC0};
}  // namespace counter_movie
std::string CounterMovie();

// A 100x100 stage of `background` that loads each of `addresses` with
// loadVariables, all in its first frame.
std::string LoadingMovie(const std::vector<std::string>& addresses, Rgb background);

// A game of several files, FlashVars and a save at once: the parent's three
// regions along the top (the movie at `childAddress`, the image at
// `imageAddress`, the rectangle of the XML at `xmlAddress`), below them the
// counter's bar of its starts (kStep pixels a start, from the left edge), and
// a kBox box at (_root.x, _root.y), the place its FlashVars give.
namespace game_movie {
inline constexpr int kWidth = 600, kHeight = 300, kStep = 40, kBarTop = 220, kBarHeight = 60, kBox = 40;
inline constexpr Rgb kBackground{0xE8, 0xE0, 0xC8}, kBar{0x20, 0x40, 0xC0}, kBoxFill{0xD0, 0x20, 0x90};
}  // namespace game_movie
std::string GameMovie(const std::string& childAddress, const std::string& imageAddress, const std::string& xmlAddress);
