// The start page's two requests, read from what its helper posts: exactly
// their own forms, anything else dropped; and what a typed address comes to.
#include <gtest/gtest.h>

#include "app/StartPageMessage.h"

TEST(StartPageMessage, ReadsItsTwoFormsAndNothingElse) {
  EXPECT_EQ(ReadStartPageMessage(R"({"type":"open","address":"http://example.com/game.html"})"),
            StartPageRequest(OpenTypedRequest{"http://example.com/game.html"}));
  // The order of the members does not matter, and text outside ASCII comes through unchanged.
  EXPECT_EQ(ReadStartPageMessage(R"({"address":"游戏 2.swf","type":"open"})"),
            StartPageRequest(OpenTypedRequest{"游戏 2.swf"}));
  EXPECT_EQ(ReadStartPageMessage(R"({"type":"choose-file"})"), StartPageRequest(ChooseFileRequest{}));
  // The length limit is inclusive: exactly kMaxTypedAddress characters pass here, and the same
  // text with one more "a" is among the dropped messages below.
  const std::string longest(kMaxTypedAddress, 'a');
  EXPECT_EQ(ReadStartPageMessage(R"({"type":"open","address":")" + longest + "\"}"),
            StartPageRequest(OpenTypedRequest{longest}));

  const std::string dropped[] = {
      "",
      "null",
      R"("open")",
      R"(["open", "x"])",
      R"({})",
      R"({"type":"open"})",
      R"({"type":"open","address":7})",
      R"({"type":"open","address":null})",
      R"({"type":"open","address":"x","extra":1})",
      R"({"type":"choose-file","address":"x"})",
      R"({"type":"Open","address":"x"})",
      R"({"type":"navigate","address":"x"})",
      R"({"type":1})",
      R"({"type":"open","address":"a\u0000b"})",
      R"({"type":"open","address":"\ud800"})",
      R"({"type":"open","address":")" + longest + "a\"}",
      R"({"type":"open","address":"x"} trailing)",
  };
  for (const std::string& json : dropped) EXPECT_FALSE(ReadStartPageMessage(json)) << json;
}

TEST(StartPageMessage, WhatWasTypedLosesTheWhiteSpaceAroundIt) {
  EXPECT_EQ(TypedTarget("  http://example.com/ \n"), "http://example.com/");
  EXPECT_EQ(TypedTarget("\tgame one.swf"), "game one.swf");
  // Only the ends are trimmed, so inner spaces stay; input of nothing but white space comes to an
  // empty string.
  EXPECT_EQ(TypedTarget("a b"), "a b");
  EXPECT_EQ(TypedTarget(" \t\r\n"), "");
  EXPECT_EQ(TypedTarget(""), "");
}
