/*
 * Checks two key tables by their numbers: which virtual keys are excluded, and which virtual key
 * and accelerator a key press turns into.
 */
#include <gtest/gtest.h>

#include "app/KeyTable.h"

TEST(KeyTable, ExcludesDigitsArrowsBackspaceAndMostLetters) {
  // The loop runs past 255 so that a code cut down to one byte would show up: 264 must not pass
  // for 8.
  for (unsigned c = 0; c <= 300; ++c) {
    bool excluded = c == 8 || (c >= 37 && c <= 40) || (c >= 48 && c <= 57) || (c >= 68 && c <= 85) ||
                    c == 87 || c == 89 || c == 90;
    EXPECT_EQ(IsExcludedKey(c), excluded) << c;
  }
  // The editing shortcuts' letters are passed on: A, B, C, V, X.
  for (char c : {'A', 'B', 'C', 'V', 'X'}) EXPECT_FALSE(IsExcludedKey(static_cast<unsigned>(c))) << c;
}

TEST(KeyTable, MapsKeysymsToVirtualKeys) {
  struct Case {
    unsigned keysym, vk;
  } cases[] = {
      {'a', 65},     {'B', 66},    {'z', 90},    {'0', 48},     {'9', 57},     {' ', 32},
      {0xff08, 8},   {0xff09, 9},  {0xfe20, 9},  {0xff0d, 13},  {0xff8d, 13},  {0xff1b, 27},
      {0xff51, 37},  {0xff52, 38}, {0xff53, 39}, {0xff54, 40},  {0xff96, 37},  {0xff99, 40},
      {0xffff, 46},  {0xff9f, 46}, {0xffb0, 96}, {0xffb9, 105}, {0xffbe, 112}, {0xffc2, 116},
      {0xffd5, 135}, {0xff67, 93}, {0xffd6, 0},  {'!', 0},      {0x4e00, 0},   {0, 0},
  };
  // A result of 0 means the keysym has no virtual key, as for '!' and 0x4e00. Letters map alike in
  // either case, so 'a' gives 65 and 'B' gives 66.
  for (auto& c : cases) EXPECT_EQ(VirtualKeyFromKeysym(c.keysym), c.vk) << std::hex << c.keysym;
}

TEST(KeyTable, OnlyF5ReloadsAmongTheKeysPassedOn) {
  EXPECT_EQ(AcceleratorOf(vk::F5), Accelerator::Reload);
  for (unsigned c : {0u, 8u, 37u, 48u, 65u, 66u, 67u, 86u, 88u, 115u, 117u, 256u})
    EXPECT_EQ(AcceleratorOf(c), Accelerator::None) << c;
}
