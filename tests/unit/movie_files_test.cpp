// Which fetched files belong to a game's movie, and which localStorage
// entries are its saves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tabs/MovieFiles.h"
#include "tabs/MovieSaves.h"

namespace {
using Files = std::vector<std::pair<unsigned long, std::string>>;
FilesMessage Report(const std::string& frame, bool top, std::vector<std::string> movies, Files files,
                    bool overflow = false) {
  return FilesMessage{frame, top, std::move(movies), std::move(files), overflow};
}
}  // namespace

TEST(MovieFileRecord, TheFilesOfTheFramesThatPlayTheMovie) {
  MovieFileRecord r;
  const std::string game = "http://g.example/games/save.swf", ad = "http://ads.example/ad.swf";
  r.Add(Report("1-1", true, {ad}, {{1, "http://ads.example/ad.txt"}}));
  r.Add(Report("2-2", false, {}, {{3, "http://g.example/games/child.swf"}}));  // came first, before its movie is known
  r.Add(Report("2-2", false, {game},
               {{1, game}, {3, "http://g.example/games/child.swf"}, {2, "https://cdn.example/l.xml"},
                {4, "javascript:alert(1)"}, {5, "ftp://x/y"}}));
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
  // An address that is no movie address is left out, the rest kept.
  r.Add(Report("1-1", true, {}, {{1, "http://g.example/a b"}, {2, "http://g.example/a"}}));
  EXPECT_EQ(r.FilesOf("http://g.example/x.swf", true), std::vector<std::string>{"http://g.example/a"});
  const std::string movie = "http://g.example/m.swf";
  Files many;
  for (int i = 0; i < 2100; ++i) many.emplace_back(i + 1, "http://g.example/" + std::to_string(i % 2050));
  many.emplace_back(9999, "http://g.example/" + std::string(2100, 'a'));
  r.Add(Report("9", true, {movie}, many));
  auto files = r.FilesOf(movie, false);
  ASSERT_EQ(files.size(), kMaxMovieFiles);
  EXPECT_EQ(files.front(), "http://g.example/0");
  EXPECT_EQ(files.back(), "http://g.example/1999");
  // A page making frames without end: the first ones count.
  MovieFileRecord frames;
  for (int i = 0; i < 200; ++i)
    frames.Add(Report(std::to_string(i), false, {movie}, {{1, "http://g.example/f" + std::to_string(i)}}));
  EXPECT_EQ(frames.FilesOf(movie, false).size(), 64u);
}

// A game kept without some of its files would miss them offline: that the
// movie asked for more than are kept is told, whichever bound it met.
TEST(MovieFileRecord, MoreFilesThanAreKeptAreTold) {
  const std::string movie = "http://g.example/m.swf";
  // One frame's report of the files `from` to `to` (exclusive).
  auto report = [&](const std::string& frame, bool top, int from, int to, bool overflow = false, Files more = {}) {
    Files files;
    for (int i = from; i < to; ++i) files.emplace_back(i + 1, "http://g.example/" + std::to_string(i));
    files.insert(files.end(), more.begin(), more.end());
    return Report(frame, top, {movie}, files, overflow);
  };
  struct Case {
    const char* what;
    std::vector<FilesMessage> reports;
    bool tooMany;
    std::size_t kept;
  } cases[] = {
      {"as many as are kept", {report("1", true, 0, 2000)}, false, 2000},
      {"the movie itself and repeats do not count",
       {report("1", true, 0, 2000, false, {{1, movie}}), report("1", true, 0, 10)}, false, 2000},
      {"one more", {report("1", true, 0, 2001)}, true, 2000},
      {"one more in another frame of the movie", {report("1", true, 0, 2000), report("2", false, 2000, 2001)}, true,
       2000},
      {"more than a frame holds", {report("1", true, 0, 2100)}, true, 2000},
      {"a frame that left some out", {report("1", true, 0, 3, true)}, true, 3},
      {"a frame of another movie that left some out",
       {report("1", true, 0, 3),
        Report("2", false, {"http://ads.example/ad.swf"}, {{1, "http://ads.example/a"}}, true)},
       false, 3},
  };
  for (const Case& c : cases) {
    MovieFileRecord r;
    for (const FilesMessage& report : c.reports) r.Add(report);
    EXPECT_EQ(r.TooManyFilesOf(movie, false), c.tooMany) << c.what;
    EXPECT_EQ(r.FilesOf(movie, false).size(), c.kept) << c.what;
  }
  MovieFileRecord r;
  r.Add(report("1", true, 0, 1, true));
  r.Clear();
  EXPECT_FALSE(r.TooManyFilesOf(movie, true));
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
  auto a = SavesAnswerOf(SavesMessage{12, "http://127.0.0.1:8080", {{"127.0.0.1/m.swf/c", "AL8A=="}, {"hiscore", "9"}}});
  ASSERT_TRUE(a);
  EXPECT_EQ(a->request, 12u);
  EXPECT_EQ(a->origin, "http://127.0.0.1:8080");
  EXPECT_EQ(a->entries, (std::map<std::string, std::string>{{"127.0.0.1/m.swf/c", "AL8A=="}, {"hiscore", "9"}}));
  auto empty = SavesAnswerOf(SavesMessage{3, "null", {}});
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->origin, "null");
  EXPECT_TRUE(empty->entries.empty());
  EXPECT_FALSE(SavesAnswerOf(SavesMessage{3, "o", {{"k", "v"}, {"", "v"}}}));
  EXPECT_FALSE(SavesAnswerOf(SavesMessage{3, "", {}}));
  // Within the bounds: so many entries, so many bytes.
  SavesMessage many{1, "o", {}};
  for (std::size_t i = 0; i < kMaxSaves + 5; ++i) many.entries.emplace_back("k" + std::to_string(i), "v");
  many.entries.emplace_back("", "after the bound");
  EXPECT_EQ(SavesAnswerOf(many)->entries.size(), kMaxSaves);
  SavesMessage large{1, "o", {{"a", std::string(kMaxSavesBytes - 2, 'x')}, {"b", "yy"}}};
  EXPECT_EQ(SavesAnswerOf(large)->entries.size(), 1u);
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
