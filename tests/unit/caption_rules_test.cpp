/*
 * Runs two tables of UTF-8 inputs through the caption functions, one for addresses and one for
 * titles, because the two differ in what they measure and where they cut. Repeat builds the long
 * inputs and the expected texts.
 */
#include "tabs/CaptionRules.h"

#include <gtest/gtest.h>

namespace {
// Copies the whole string, so a multi-byte character is never split; n of zero or less gives an
// empty string.
std::string Repeat(const std::string& s, int n) {
  std::string r;
  while (n-- > 0) r += s;
  return r;
}
}  // namespace

TEST(CaptionRules, AddressMeasuredInAnsiCutInUtf16Units) {
  const std::string emoji = "\xF0\x9F\x8E\xAE";
  struct Case {
    std::string url, expected;
  } cases[] = {
      {Repeat("a", 40), Repeat("a", 40)},
      {Repeat("a", 41), Repeat("a", 20) + ".."},
      {"", ""},
      // 20 Chinese characters measure 40: whole; 21 measure 42: cut after 20 units.
      {Repeat("游", 20), Repeat("游", 20)},
      {Repeat("游", 21), Repeat("游", 20) + ".."},
      // 30 ASCII + 6 Chinese = 42: cut after 20 units, all ASCII.
      {Repeat("a", 30) + Repeat("戏", 6), Repeat("a", 20) + ".."},
      // A surrogate pair straddling unit 20 is left out whole.
      {Repeat("a", 19) + emoji + Repeat("b", 30), Repeat("a", 19) + ".."},
  };
  for (auto& c : cases) EXPECT_EQ(NavigationCaption(c.url), c.expected) << c.url;
}

TEST(CaptionRules, TitleKeepsThirtyUtf16Units) {
  // Four UTF-8 bytes but two UTF-16 units: after 28 letters it ends at unit 30 and fits, after 29
  // it would end at 31 and is dropped.
  const std::string emoji = "\xF0\x9F\x8E\xAE";
  struct Case {
    std::string title, expected;
  } cases[] = {
      {Repeat("t", 30), Repeat("t", 30)},
      {Repeat("t", 31), Repeat("t", 30) + ".."},
      {Repeat("游", 30), Repeat("游", 30)},
      {Repeat("游", 31), Repeat("游", 30) + ".."},
      {Repeat("t", 29) + emoji, Repeat("t", 29) + ".."},
      {Repeat("t", 28) + emoji, Repeat("t", 28) + emoji},
      {"", ""},
  };
  for (auto& c : cases) EXPECT_EQ(TitleCaption(c.title), c.expected) << c.title;
}
