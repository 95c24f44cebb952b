// What a typed address or path comes to before it is judged.
#include <gtest/gtest.h>

#include "app/TypedAddress.h"

TEST(TypedAddress, LosesTheWhiteSpaceAroundIt) {
  EXPECT_EQ(TypedTarget("  http://example.com/ \n"), "http://example.com/");
  EXPECT_EQ(TypedTarget("\tgame one.swf"), "game one.swf");
  EXPECT_EQ(TypedTarget("a b"), "a b");
  EXPECT_EQ(TypedTarget(" \t\r\n"), "");
  EXPECT_EQ(TypedTarget(""), "");
}
