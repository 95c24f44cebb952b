#include "tabs/GameDetection.h"

#include <gtest/gtest.h>

TEST(GameDetection, RoundsHalvesToEven) {
  struct Case {
    double in, out;
  } cases[] = {{99.5, 100}, {100.5, 100}, {98.5, 98}, {99.4, 99}, {99.6, 100}, {0.5, 0}, {1.5, 2}};
  for (auto c : cases) EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
}

TEST(GameDetection, StateTableOfTheFields) {
  using M = GameProbe::Movie;
  const GameFields found{"Game", "http://h/old.swf", true};
  struct Case {
    const char* what;
    GameFields before;
    GameProbe probe;
    GameFields after;
    std::optional<std::string> caption;
  } cases[] = {
      {"name read, frame completes", found, {std::string("New"), M::Frame}, {"New", "", false}, "New"},
      {"name unreadable, top without title", {"", "", false}, {std::nullopt, M::NoTitle}, {"", "", false}, {}},
      {"name empty", found, {std::string(""), M::NoTitle}, {"", "http://h/old.swf", true}, ""},
      {"f empty keeps the values", found, {std::nullopt, M::EmptyPath}, found, {}},
      {"100 percent", {"Game", "", false}, {std::nullopt, M::Measured, "h", "/g.swf", 100}, {"Game", "http://h/g.swf", true}, {}},
      {"99.5 rounds to 100", {"G", "", false}, {std::nullopt, M::Measured, "h", ":81/g.swf", 99.5}, {"G", "http://h:81/g.swf", true}, {}},
      {"99 percent", found, {std::nullopt, M::Measured, "h", "/g.swf", 99}, {"Game", "", false}, {}},
      {"100.5 rounds to 100", found, {std::nullopt, M::Measured, "h", "/g.swf", 100.5}, {"Game", "http://h/g.swf", true}, {}},
      {"full address appended", {"G", "", false}, {std::nullopt, M::Measured, "h", "http://x/y.swf", 100}, {"G", "http://hhttp://x/y.swf", true}, {}},
      {"failure clears", found, {std::nullopt, M::Failed}, {"Game", "", false}, {}},
  };
  for (auto& c : cases) {
    GameFields f = c.before;
    auto caption = ApplyGameProbe(f, c.probe);
    EXPECT_EQ(f.GameTitle, c.after.GameTitle) << c.what;
    EXPECT_EQ(f.MovieURL, c.after.MovieURL) << c.what;
    EXPECT_EQ(f.HasMovie, c.after.HasMovie) << c.what;
    EXPECT_EQ(caption, c.caption) << c.what;
  }
}

TEST(GameDetection, ParsesTheScriptAnswer) {
  auto p = ParseGameProbe(std::string("n"), "measured", "127.0.0.1", ":8080/m.swf", "100");
  EXPECT_EQ(p.movie, GameProbe::Movie::Measured);
  EXPECT_EQ(p.percent, 100);
  EXPECT_EQ(ParseGameProbe(std::nullopt, "measured", "h", "/p", "").movie, GameProbe::Movie::Failed);
  EXPECT_EQ(ParseGameProbe(std::nullopt, "measured", "h", "/p", "abc").movie, GameProbe::Movie::Failed);
  EXPECT_EQ(ParseGameProbe(std::nullopt, "frame", "", "", "").movie, GameProbe::Movie::Frame);
  EXPECT_EQ(ParseGameProbe(std::nullopt, "", "", "", "").movie, GameProbe::Movie::Failed);
}
