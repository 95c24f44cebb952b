// Which fetched files belong to a game's movie, and which localStorage
// entries are its saves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tabs/MovieFiles.h"
#include "tabs/MovieSaves.h"

namespace {
std::string Q(const std::string& s) { return "\"" + s + "\""; }
}  // namespace

TEST(MovieFileRecord, TheFilesOfTheFramesThatPlayTheMovie) {
  MovieFileRecord r;
  const std::string game = "http://g.example/games/save.swf", ad = "http://ads.example/ad.swf";
  EXPECT_TRUE(r.Add(Q("1-1 top m" + std::string("http%3A%2F%2Fads.example%2Fad.swf") + " f1:http%3A%2F%2Fads.example%2Fad.txt")));
  EXPECT_TRUE(r.Add(Q("2-2 frame f3:http%3A%2F%2Fg.example%2Fgames%2Fchild.swf")));  // came first, before its movie is known
  EXPECT_TRUE(r.Add(Q("2-2 frame mhttp%3A%2F%2Fg.example%2Fgames%2Fsave.swf f1:http%3A%2F%2Fg.example%2Fgames%2Fsave.swf"
                      " f3:http%3A%2F%2Fg.example%2Fgames%2Fchild.swf f2:https%3A%2F%2Fcdn.example%2Fl.xml"
                      " f4:javascript%3Aalert(1) f5:ftp%3A%2F%2Fx%2Fy")));
  // In the order they were asked for, whatever order they came in.
  EXPECT_EQ(r.FilesOf(game, false),
            (std::vector<std::string>{"https://cdn.example/l.xml", "http://g.example/games/child.swf"}));
  EXPECT_EQ(r.FilesOf(ad, false), std::vector<std::string>{"http://ads.example/ad.txt"});
  // A game the top document declares: the top frame's files, its players' movies left out.
  EXPECT_EQ(r.FilesOf("http://g.example/save.swf", true), std::vector<std::string>{"http://ads.example/ad.txt"});
  EXPECT_TRUE(r.FilesOf("http://else.example/x.swf", false).empty());
  EXPECT_TRUE(r.FilesOf("", true).empty());
  r.Clear();
  EXPECT_TRUE(r.FilesOf(game, false).empty());
}

TEST(MovieFileRecord, HostileReportsAndBounds) {
  MovieFileRecord r;
  for (const char* bad : {"", "\"\"", "1-1 top", "\"1-1\"", "\"1-1 middle\"", "\" top\"", "\"1-1 top x%41\"", "\"1-1 top fhttp%3A\"", "\"1-1 top f:http%3A\"", "\"1-1 top fx:http%3A\""})
    EXPECT_FALSE(r.Add(bad)) << bad;
  // An address that does not decode is left out, the rest kept.
  EXPECT_TRUE(r.Add(Q("1-1 top f1:%ZZ f2:http%3A%2F%2Fg.example%2Fa")));
  EXPECT_EQ(r.FilesOf("http://g.example/x.swf", true), std::vector<std::string>{"http://g.example/a"});
  const std::string movie = "http://g.example/m.swf";
  std::string many = "9 top m" + std::string("http%3A%2F%2Fg.example%2Fm.swf");
  for (int i = 0; i < 2100; ++i) many += " f" + std::to_string(i + 1) + ":http%3A%2F%2Fg.example%2F" + std::to_string(i % 2050);
  many += " f9999:http%3A%2F%2Fg.example%2F" + std::string(2100, 'a');
  EXPECT_TRUE(r.Add(Q(many)));
  auto files = r.FilesOf(movie, false);
  ASSERT_EQ(files.size(), kMaxMovieFiles);
  EXPECT_EQ(files.front(), "http://g.example/0");
  EXPECT_EQ(files.back(), "http://g.example/1999");
  // A page making frames without end: the first ones count.
  MovieFileRecord frames;
  for (int i = 0; i < 200; ++i)
    frames.Add(Q(std::to_string(i) + " frame mhttp%3A%2F%2Fg.example%2Fm.swf f1:http%3A%2F%2Fg.example%2Ff" +
                 std::to_string(i)));
  EXPECT_EQ(frames.FilesOf(movie, false).size(), 64u);
}

// A game kept without some of its files would miss them offline: that the
// movie asked for more than are kept is told, whichever bound it met.
TEST(MovieFileRecord, MoreFilesThanAreKeptAreTold) {
  const std::string movie = "http://g.example/m.swf", encodedMovie = "http%3A%2F%2Fg.example%2Fm.swf";
  // One frame's report of the files `from` to `to` (exclusive).
  auto report = [&](const std::string& frame, int from, int to, const std::string& more = "") {
    std::string r = frame + " m" + encodedMovie;
    for (int i = from; i < to; ++i) r += " f" + std::to_string(i + 1) + ":http%3A%2F%2Fg.example%2F" + std::to_string(i);
    return Q(r + more);
  };
  struct Case {
    const char* what;
    std::vector<std::string> reports;
    bool tooMany;
    std::size_t kept;
  } cases[] = {
      {"as many as are kept", {report("1 top", 0, 2000)}, false, 2000},
      {"the movie itself and repeats do not count",
       {report("1 top", 0, 2000, " f1:" + encodedMovie), report("1 top", 0, 10)}, false, 2000},
      {"one more", {report("1 top", 0, 2001)}, true, 2000},
      {"one more in another frame of the movie", {report("1 top", 0, 2000), report("2 frame", 2000, 2001)}, true, 2000},
      {"more than a frame holds", {report("1 top", 0, 2100)}, true, 2000},
      {"a frame that left some out", {report("1 top", 0, 3, " o")}, true, 3},
      {"a frame of another movie that left some out",
       {report("1 top", 0, 3), Q("2 frame mhttp%3A%2F%2Fads.example%2Fad.swf f1:http%3A%2F%2Fads.example%2Fa o")},
       false, 3},
  };
  for (const Case& c : cases) {
    MovieFileRecord r;
    for (const std::string& report : c.reports) EXPECT_TRUE(r.Add(report)) << c.what;
    EXPECT_EQ(r.TooManyFilesOf(movie, false), c.tooMany) << c.what;
    EXPECT_EQ(r.FilesOf(movie, false).size(), c.kept) << c.what;
  }
  MovieFileRecord r;
  EXPECT_TRUE(r.Add(report("1 top", 0, 1, " o")));
  r.Clear();
  EXPECT_FALSE(r.TooManyFilesOf(movie, true));
  EXPECT_FALSE(r.Add(Q("1 top oo")));
}

TEST(MovieSaves, TheKeysRuffleGivesAMoviesSharedObjects) {
  const std::string movie = "http://127.0.0.1:8080/games/save.swf?level=2#x";
  struct Case {
    const char* key;
    bool ours;
  } cases[] = {
      {"127.0.0.1/games/save.swf/counter", true},  // its own path
      {"127.0.0.1/games/counter", true},           // its folder
      {"127.0.0.1//counter", true},                // the site's root
      {"127.0.0.1/games/save.swf/#a/b", true},     // a name holding '/'
      {"127.0.0.1/games/other.swf/counter", false},
      {"127.0.0.1/games/sa/counter", false},
      {"127.0.0.1/gamesx/counter", false},
      {"127.0.0.1/games/save.swf/", false},
      {"127.0.0.1/games/save.swf", true},          // "save.swf" of its folder
      {"127.0.0.1:8080/games/save.swf/counter", false},
      {"localhost/games/save.swf/counter", false},
      {"127.0.0.10/games/save.swf/counter", false},
      {"hiscore", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsSaveKeyOf(movie, c.key), c.ours) << c.key;
  EXPECT_TRUE(IsSaveKeyOf("https://user@Games.Example/a/b/c.swf", "games.example/a/b/x"));
  EXPECT_TRUE(IsSaveKeyOf("http://[::1]:9/m.swf", "[::1]/m.swf/x"));
  EXPECT_FALSE(IsSaveKeyOf("not an address", "x//y"));
}

TEST(MovieSaves, ASaveTheSitesGamesShareTakesTheNewestKeptCopy) {
  const std::string movie = "http://127.0.0.1:8080/games/a.swf";
  // Shared: of the site's root or a folder of the movie's path.
  for (const char* key : {"127.0.0.1//best", "127.0.0.1/games/level", "127.0.0.1/games/#a/b"})
    EXPECT_TRUE(IsSharedSaveKeyOf(movie, key)) << key;
  for (const char* key : {"127.0.0.1/games/a.swf/own", "127.0.0.1/games/b.swf/own", "localhost//best", "hiscore"})
    EXPECT_FALSE(IsSharedSaveKeyOf(movie, key)) << key;
  EXPECT_FALSE(IsSharedSaveKeyOf("http://127.0.0.1/", "127.0.0.1//x"));  // a movie at the root owns it

  for (auto [a, b] : {std::pair{"20240101000000", "20240101000001"}, {"20240101000000", "20240101000000-1"},
                      {"20240101000000-2", "20240101000000-10"}, {"20231231235959-9", "20240101000000"}}) {
    EXPECT_TRUE(StampBefore(a, b)) << a << " " << b;
    EXPECT_FALSE(StampBefore(b, a)) << a << " " << b;
  }
  EXPECT_FALSE(StampBefore("20240101000000", "20240101000000"));

  const std::map<std::string, std::string> own = {{"127.0.0.1//best", "mine"},
                                                  {"127.0.0.1/games/a.swf/own", "a"}},
                                           older = {{"127.0.0.1//best", "older"}, {"127.0.0.1/games/level", "older"}},
                                           newer = {{"127.0.0.1//best", "newer"},
                                                    {"127.0.0.1/games/a.swf/own", "not mine"},
                                                    {"127.0.0.1/games/b.swf/own", "b"},
                                                    {"localhost//best", "elsewhere"}};
  SavesToPlay play = ChooseSavesToPlay(
      movie, {"20240102000000", &own}, {{"20240101000000", &older}, {"20240103000000", &newer}, {"x", nullptr}});
  EXPECT_EQ(play.values, (std::map<std::string, std::string>{{"127.0.0.1//best", "newer"},
                                                              {"127.0.0.1/games/a.swf/own", "a"},
                                                              {"127.0.0.1/games/level", "older"}}));
  EXPECT_EQ(play.from, (std::map<std::string, std::string>{{"127.0.0.1//best", "20240103000000"},
                                                            {"127.0.0.1/games/a.swf/own", "20240102000000"},
                                                            {"127.0.0.1/games/level", "20240101000000"}}));
}

TEST(MovieSaves, AnswersOfFrames) {
  auto a = ParseSavesAnswer(Q("12 http%3A%2F%2F127.0.0.1%3A8080 127.0.0.1%2Fm.swf%2Fc AL8A%3D%3D hiscore 9"));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->request, 12u);
  EXPECT_EQ(a->origin, "http://127.0.0.1:8080");
  EXPECT_EQ(a->entries, (std::map<std::string, std::string>{{"127.0.0.1/m.swf/c", "AL8A=="}, {"hiscore", "9"}}));
  auto empty = ParseSavesAnswer(Q("3 null"));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->origin, "null");
  EXPECT_TRUE(empty->entries.empty());
  for (const char* bad : {"", "3", "\"\"", "\"x\"", "\"3\"", "\"3 o k\"", "\"3 o %ZZ v\"", "\"3 %ZZ\"",
                          "\"-1 o\"", "\"12345678901 o\"", "\"3 o  v\"", "\"3  k v\""})
    EXPECT_FALSE(ParseSavesAnswer(bad)) << bad;
}

TEST(MovieSaves, OnlyTheMoviesOwnOriginHoldsItsSaves) {
  struct Case {
    const char* movie;
    const char* origin;
    bool own;
  } cases[] = {
      {"http://127.0.0.1:8080/games/save.swf?x=1#y", "http://127.0.0.1:8080", true},
      {"http://Games.Example/a.swf", "http://games.example", true},
      {"http://games.example:80/a.swf", "http://games.example", true},
      {"https://games.example:443/a.swf", "https://games.example", true},
      {"https://games.example:8443/a.swf", "https://games.example:8443", true},
      {"http://user@games.example/a.swf", "http://games.example", true},
      {"http://[::1]:9/m.swf", "http://[::1]:9", true},
      // Another site, another port, another scheme: another storage.
      {"http://127.0.0.1:8080/games/save.swf", "http://localhost:8080", false},
      {"http://127.0.0.1:8080/games/save.swf", "http://127.0.0.1:8081", false},
      {"http://127.0.0.1:8080/games/save.swf", "http://127.0.0.1", false},
      {"http://games.example/a.swf", "https://games.example", false},
      {"http://evil.example@games.example/a.swf", "http://evil.example", false},
      {"http://games.example/a.swf", "http://games.example.evil.example", false},
      {"http://games.example/a.swf", "null", false},
      {"http://games.example/a.swf", "", false},
      {"orvix://player/swf.htm", "orvix://player", false},
      {"not an address", "not an address", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsOriginOf(c.movie, c.origin), c.own) << c.movie << " " << c.origin;
}
