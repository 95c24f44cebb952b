/*
 * Checks text limits counted in ANSI bytes, where a non-ASCII character takes two, and in UTF-16
 * units.
 */
#include "config/AnsiText.h"

#include <gtest/gtest.h>

TEST(AnsiText, MeasuresAsciiOneAndOtherCharactersTwo) {
  EXPECT_EQ(AnsiLength(""), 0u);
  EXPECT_EQ(AnsiLength("abc"), 3u);
  EXPECT_EQ(AnsiLength("游戏盒子"), 8u);
  EXPECT_EQ(AnsiLength("a游b"), 4u);
  EXPECT_EQ(AnsiLength("\xF0\x9F\x8E\xAE"), 2u);  // one emoji, outside the BMP
}

// With a limit of 3, the second Chinese character would end at 4, so one byte stays unused. A
// limit beyond the text returns it whole.
TEST(AnsiText, CutsNeverSplitACharacter) {
  struct Case {
    const char* text;
    std::size_t max;
    const char* expected;
  } cases[] = {
      {"abcdef", 3, "abc"}, {"游戏盒子", 3, "游"}, {"游戏盒子", 4, "游戏"}, {"a游戏", 2, "a"},
      {"a游戏", 3, "a游"},  {"游戏", 100, "游戏"}, {"游戏", 0, ""},
  };
  for (auto& c : cases) EXPECT_EQ(AnsiCut(c.text, c.max), c.expected) << c.text << " / " << c.max;
}

// With a limit of 2, one unit remains after "a", too few for the emoji.
TEST(AnsiText, Utf16CutKeepsSurrogatePairsWhole) {
  const std::string emoji = "\xF0\x9F\x8E\xAE";  // two UTF-16 units
  EXPECT_EQ(Utf16Cut("a" + emoji + "b", 2), "a");
  EXPECT_EQ(Utf16Cut("a" + emoji + "b", 3), "a" + emoji);
  EXPECT_EQ(Utf16Cut("游戏盒子", 2), "游戏");
}
