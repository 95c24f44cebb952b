/*
 * Checks how a tab learns which game it shows, with no browser involved. On one route
 * ParseGameProbe turns the strings of a script's answer into a probe, and ApplyGameProbe works it
 * into the tab's title, movie address and movie flag. On the other, PlayedMovieOf reads a player's
 * report, ChooseMovie picks one of several, and ApplyPlayedMovie fills the same fields.
 * IsMovieAddress tells which addresses count as movies, and PlayedGameTitle supplies a name where
 * the page gives none.
 */
#include "tabs/GameDetection.h"

#include <gtest/gtest.h>

// The usual rounding away from zero would give 101 for 100.5 and 99 for 98.5; here a half goes to
// the even neighbour. This matters because a movie counts as loaded when its percentage rounds to
// exactly 100.
TEST(GameDetection, RoundsHalvesToEven) {
  struct Case {
    double in, out;
  } cases[] = {{99.5, 100}, {100.5, 100}, {98.5, 98}, {99.4, 99}, {99.6, 100}, {0.5, 0}, {1.5, 2}};
  for (auto c : cases) EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
}

TEST(GameDetection, StateTableOfTheFields) {
  using M = GameProbe::Movie;
  // Starts with a movie already found, so that the cases show which probes clear it and which
  // leave it alone.
  const GameFields found{"Game", "http://h/old.swf", true};
  struct Case {
    const char* what;
    GameFields before;
    GameProbe probe;
    GameFields after;
    // No value means the caption is left alone, while an empty string is a caption to be set;
    // "name unreadable" and "name empty" differ in just this.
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
    // Works on a copy, as the probe changes the fields in place.
    GameFields f = c.before;
    auto caption = ApplyGameProbe(f, c.probe);
    EXPECT_EQ(f.GameTitle, c.after.GameTitle) << c.what;
    EXPECT_EQ(f.MovieURL, c.after.MovieURL) << c.what;
    EXPECT_EQ(f.HasMovie, c.after.HasMovie) << c.what;
    EXPECT_EQ(caption, c.caption) << c.what;
  }
}

TEST(GameDetection, ParsesTheScriptAnswer) {
  // The port comes at the front of the path argument, not with the host.
  auto p = ParseGameProbe(std::string("n"), "measured", "127.0.0.1", ":8080/m.swf", "100");
  EXPECT_EQ(p.movie, GameProbe::Movie::Measured);
  EXPECT_EQ(p.percent, 100);
  // A percentage that is empty or no number makes the whole probe Failed, not a movie at 0
  // percent. An unknown kind of answer, such as the empty one below, does the same.
  EXPECT_EQ(ParseGameProbe(std::nullopt, "measured", "h", "/p", "").movie, GameProbe::Movie::Failed);
  EXPECT_EQ(ParseGameProbe(std::nullopt, "measured", "h", "/p", "abc").movie, GameProbe::Movie::Failed);
  EXPECT_EQ(ParseGameProbe(std::nullopt, "frame", "", "", "").movie, GameProbe::Movie::Frame);
  EXPECT_EQ(ParseGameProbe(std::nullopt, "", "", "", "").movie, GameProbe::Movie::Failed);
}

TEST(GameDetection, AMovieAddressIsHttpWithAHostAndNotTooLong) {
  const std::string longest = "http://h/" + std::string(kMaxMovieAddress - 9, 'a');
  struct Case {
    std::string url;
    bool ok;
  } cases[] = {
      {"http://127.0.0.1:8080/game.swf", true},
      {"HTTPS://cdn.example/a/b.swf?x=1#y", true},
      {"http://h/%E6%B8%B8.swf", true},
      {longest, true},
      {longest + "a", false},
      {"http://h/" + std::string(kMaxMovieAddress - 9, 'a').replace(0, 3, "游"), true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"data:application/x-shockwave-flash;base64,RldT", false},
      {"orvix://flash/20240101000000.swf", false},
      {"blob:http://h/1234", false},
      {"ftp://h/g.swf", false},
      {"http:///g.swf", false},
      {"http://", false},
      {"http://h/a b.swf", false},
      {"http://h/a\nb.swf", false},
      {"http://h/\xff.swf", false},
      {"http://h/\xed\xa0\x80.swf", false},       // a surrogate
      {"http://h/\xe0\x80\xaf.swf", false},       // an overlong "/"
      {"http://h/\xf4\x90\x80\x80.swf", false},  // beyond U+10FFFF
      {"", false},
  };
  // The scheme is matched without regard to case. Spaces, line breaks and bytes that are not valid
  // UTF-8 are refused, while the same letters written as percent escapes pass.
  for (auto& c : cases) EXPECT_EQ(IsMovieAddress(c.url), c.ok) << c.url;
}

TEST(GameDetection, AMovieAddressNamesAHost) {
  // A port, user information, a query or a fragment does not stand in for a host. The last two
  // have a host but a port that is no number or is above 65535.
  for (const char* url : {"http://:80/g.swf", "http://@/g.swf", "http://u:p@:8/g.swf", "https://?g.swf",
                          "http://#g.swf", "http://h:port/g.swf", "http://h:99999/g.swf"})
    EXPECT_FALSE(IsMovieAddress(url)) << url;
  // A bracketed IPv6 host is fine, the path may be missing, and a malformed escape such as %zz is
  // not judged here.
  for (const char* url : {"http://u:p@h/g.swf", "http://[::1]:8/g.swf", "http://h/%zz.swf", "http://h?g.swf"})
    EXPECT_TRUE(IsMovieAddress(url)) << url;
}

TEST(GameDetection, ASpecMovieAddressOverTheLimitIsNoMovie) {
  GameFields f{"G", "", false};
  // With its leading "/" the path alone is one over the limit. The movie is at 100 percent, so
  // nothing but the length keeps it out.
  const std::string path = "/" + std::string(kMaxMovieAddress, 'p');
  ApplyGameProbe(f, {std::nullopt, GameProbe::Movie::Measured, "h", path, 100});
  EXPECT_EQ(f.MovieURL, "");
  EXPECT_FALSE(f.HasMovie);
}

TEST(GameDetection, ReadsAPlayersReport) {
  struct Case {
    const char* what;
    PlayerMessage report;
    PlayedMovie out;
  } cases[] = {
      {"all four", {"http://h/g.swf?a=1", 1200, "a=1&b=游", "http://h/assets/"},
       PlayedMovie{"http://h/g.swf?a=1", 1200, "a=1&b=游", "http://h/assets/"}},
      {"a base that is no address is dropped", {"http://h/g.swf", 0, "", "javascript:x"},
       PlayedMovie{"http://h/g.swf", 0, "", ""}},
  };
  for (auto& c : cases) {
    // A bad base costs only the base, not the report. An area of 0 is kept too, since hidden
    // movies are ruled out later, by ChooseMovie.
    PlayedMovie m = PlayedMovieOf(c.report);
    EXPECT_EQ(m.url, c.out.url) << c.what;
    EXPECT_EQ(m.area, c.out.area) << c.what;
    EXPECT_EQ(m.flashVars, c.out.flashVars) << c.what;
    EXPECT_EQ(m.base, c.out.base) << c.what;
  }
}

TEST(GameDetection, ThePlayedMovieIsTheLargestVisibleAcceptableOne) {
  struct Case {
    const char* what;
    std::vector<PlayedMovie> played;
    std::string chosen;  // empty: none
  } cases[] = {
      {"none", {}, ""},
      {"the largest", {{"http://h/a.swf", 100}, {"http://h/b.swf", 300}, {"http://h/c.swf", 200}}, "http://h/b.swf"},
      {"the first of equals", {{"http://h/a.swf", 100}, {"http://h/b.swf", 100}}, "http://h/a.swf"},
      {"a hidden one never", {{"http://h/a.swf", 0}}, ""},
      {"a larger one of another scheme never",
       {{"data:application/x-shockwave-flash,x", 900}, {"orvix://flash/x.swf", 800}, {"http://h/s.swf", 1}},
       "http://h/s.swf"},
  };
  for (auto& c : cases) {
    // A null result means no movie qualifies. Scheme and visibility are judged before size: areas
    // 900 and 800 lose to an http movie of area 1. Between equals the earlier one stays.
    const PlayedMovie* m = ChooseMovie(c.played);
    EXPECT_EQ(m ? m->url : std::string(), c.chosen) << c.what;
  }
}

TEST(GameDetection, AGameNoPageNamedIsCalledAfterItsPageOrMovie) {
  struct Case {
    std::string title, url, name;
  } cases[] = {
      {"小游戏 - 站点", "http://h/g.swf", "小游戏 - 站点"},
      {"", "http://h/games/space.war.swf?level=2#x", "space.war"},
      {"", "http://h/m/%E6%B8%B8%E6%88%8F.swf", "游戏"},
      {"", "http://h/m/%FF.swf", "%FF"},
      // What decodes to no valid UTF-8 stays as it was written: a lone
      // surrogate, an overlong form, a code point beyond U+10FFFF, a NUL.
      {"", "http://h/m/%ED%A0%80.swf", "%ED%A0%80"},
      {"", "http://h/m/%E0%80%AF.swf", "%E0%80%AF"},
      {"", "http://h/m/%F4%90%80%80.swf", "%F4%90%80%80"},
      {"", "http://h/m/a%00b.swf", "a%00b"},
      {"", "http://h/m/.swf", ".swf"},
      {"", "http://h/", "http://h/"},
  };
  // The page's title wins when there is one. Otherwise the last part of the path is used without
  // query, fragment and final extension, so "space.war.swf?level=2#x" gives "space.war", and its
  // escapes are decoded if the result is valid text. ".swf" keeps its dot and ending, as nothing
  // else would be left, and an address without a file name is used whole.
  for (auto& c : cases) EXPECT_EQ(PlayedGameTitle(c.title, c.url), c.name) << c.url;
  GameFields f{"", "", false};
  // With an empty page title the name comes from the address. The returned caption equals the
  // title that is stored, and all three fields are filled in one call.
  EXPECT_EQ(ApplyPlayedMovie(f, {"http://h/g.swf", 10, "a=1", ""}, ""), "g");
  EXPECT_EQ(f.GameTitle, "g");
  EXPECT_EQ(f.MovieURL, "http://h/g.swf");
  EXPECT_TRUE(f.HasMovie);
}
