#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/JsonText.h"
#include "library/KeptGame.h"

namespace {

const std::string kSha(64, 'a');

// A metadata text with one files entry made of `entry` (JSON members).
std::string WithFile(const std::string& entry) {
  return R"({"version": 1, "files": [{)" + entry + "}]}";
}

std::string Entry(const std::string& url, const std::string& name, const std::string& size = "1",
                  const std::string& sha = "\"" + std::string(64, 'a') + "\"") {
  return "{\"url\": \"" + url + "\", \"name\": \"" + name + "\", \"size\": " + size + ", \"sha256\": " + sha +
         "}";
}

}  // namespace

TEST(KeptGame, StoredNamesComeFromTheLastSegmentAndStayInsideTheFolder) {
  struct Case {
    std::size_t index;
    const char* address;
    const char* name;
  } cases[] = {
      {7, "http://games.example/a/level2.swf", "0007-level2.swf"},
      {0, "https://g.example/img/hero.png?v=3#top", "0000-hero.png"},
      {12, "http://g.example/a/%E6%B8%B8%20x.xml", "0012-____x.xml"},
      // Traversal and separators, plain or encoded, never survive.
      {1, "http://g.example/a/..", "0001-file"},
      {1, "http://g.example/a/%2e%2e", "0001-file"},
      {1, "http://g.example/a/..%2F..%2Fetc%2Fpasswd", "0001-_.._etc_passwd"},
      {2, "http://g.example/a/%2Fabsolute", "0002-_absolute"},
      {2, "http://g.example/a/back\\slash.swf", "0002-back_slash.swf"},
      {3, "http://g.example/.hidden", "0003-hidden"},
      {3, "http://g.example/trailing...", "0003-trailing"},
      {4, "http://g.example/a/nul%00byte.swf", "0004-nul_byte.swf"},
      // Device names never stand alone.
      {5, "http://g.example/CON", "0005-_CON"},
      {5, "http://g.example/nul.txt", "0005-_nul.txt"},
      {5, "http://g.example/com1.swf", "0005-_com1.swf"},
      {5, "http://g.example/console.swf", "0005-console.swf"},
      // Nothing to take.
      {6, "http://g.example", "0006-file"},
      {6, "http://g.example/", "0006-file"},
      {6, "http://g.example/dir/", "0006-file"},
      {6, "http://g.example/%zz", "0006-_zz"},
      {1999, "http://g.example/x.swf", "1999-x.swf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    const std::string name = KeptFileName(c.index, c.address);
    EXPECT_EQ(name, c.name);
    EXPECT_TRUE(IsKeptFileName(name));
  }
  // Long segments are cut, also where a cut would end in a dot.
  const std::string longName = KeptFileName(9, "http://g.example/" + std::string(79, 'a') + "." + "swf");
  EXPECT_EQ(longName, "0009-" + std::string(79, 'a'));
  EXPECT_TRUE(IsKeptFileName(longName));
  EXPECT_EQ(KeptFileName(9, "http://g.example/" + std::string(500, 'b')).size(), 5 + kKeptMaxSegment);
  // Two addresses with the same last segment keep apart by their index.
  EXPECT_NE(KeptFileName(1, "http://a.example/x/level.swf"), KeptFileName(2, "http://a.example/y/level.swf"));
}

TEST(KeptGame, TheAllowlistTakesExactlyTheStoredForm) {
  for (const char* good : {"0000-a", "0007-level2.swf", "1999-_CON", "0001-a.b-c_d"})
    EXPECT_TRUE(IsKeptFileName(good)) << good;
  const std::string nul("0001-a\0b", 8);
  for (const std::string& bad : std::vector<std::string>{"", "level.swf", "007-x", "00a7-x", "0007x", "0007-", "0007-.x", "0007-x.", "0007-a/b", "0007-..",
        "0007-CON", "0007-nul.txt", "0007-a b", "0007-a%2Fb", "../0007-x", "/0007-x", "0007-\xE6\xB8\xB8",
        nul, "0007-" + std::string(kKeptMaxSegment + 1, 'x')})
    EXPECT_FALSE(IsKeptFileName(bad)) << bad;
}

TEST(KeptGame, StampsComeFromStoredMovieNamesOnly) {
  struct Case {
    const char* movie;
    const char* stamp;  // nullptr: none
  } cases[] = {
      {"20240131235959.swf", "20240131235959"},
      {"20240131235959-3.swf", "20240131235959-3"},
      {"20240131235959", "20240131235959"},
      {"20240131235959.swf?v=2", "20240131235959"},
      {"20240131235959-12.spl", "20240131235959-12"},
      {"2024013123595.swf", nullptr},
      {"202401312359590.swf", nullptr},
      {"20240131235959-.swf", nullptr},
      {"20240131235959-0.swf", nullptr},
      {"20240131235959_1.swf", nullptr},
      {"mine.swf", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.movie);
    auto stamp = KeptStamp(c.movie);
    ASSERT_EQ(stamp.has_value(), c.stamp != nullptr);
    if (c.stamp) {
      EXPECT_EQ(*stamp, c.stamp);
      EXPECT_TRUE(IsKeptStamp(*stamp));
    }
  }
  EXPECT_FALSE(IsKeptStamp("20240131235959.swf"));
}

TEST(KeptGame, RemovalTakesTheEntrysOwnNamesAndNothingElse) {
  using Names = std::vector<std::string>;
  EXPECT_EQ(KeptNamesOf("20240131235959.swf"),
            (Names{"20240131235959.swf", "20240131235959.files", "20240131235959.json"}));
  EXPECT_EQ(KeptNamesOf("20240131235959-2"),
            (Names{"20240131235959-2", "20240131235959-2.files", "20240131235959-2.json"}));
  // The movie named like its own metadata is not named twice.
  EXPECT_EQ(KeptNamesOf("20240131235959.json"), (Names{"20240131235959.json", "20240131235959.files"}));
  EXPECT_EQ(KeptNamesOf("mine.swf"), (Names{"mine.swf"}));
  for (const char* bad : {"", "../20240131235959.swf", "/tmp/20240131235959.swf", ".20240131235959.swf",
                          "..", "a/b.swf", "swf.htm"})
    EXPECT_TRUE(KeptNamesOf(bad).empty()) << bad;
}

TEST(KeptGame, TheFilesToFetchAreWebAddressesEachOnceWithinTheBound) {
  const std::string movie = "http://g.example/game.swf";
  KeptPlan plan = PlanKeptFiles(movie, {"http://g.example/a.png", "http://g.example/game.swf",
                                        "http://g.example/game.swf#x", "file:///etc/passwd",
                                        "data:text/plain,x", "javascript:alert(1)", "http://g.example/a.png",
                                        "http://g.example/a.png#frag", "HTTPS://g.example/b.xml",
                                        "http://", "http:///path", "http://g.example/sp ace",
                                        "http://g.example/" + std::string(kKeptMaxAddress, 'l'), ""});
  EXPECT_EQ(plan.urls, (std::vector<std::string>{"http://g.example/a.png", "HTTPS://g.example/b.xml"}));
  EXPECT_FALSE(plan.tooMany);

  std::vector<std::string> many;
  for (std::size_t i = 0; i <= kKeptMaxFiles; ++i) many.push_back("http://g.example/" + std::to_string(i));
  plan = PlanKeptFiles(movie, many);
  EXPECT_TRUE(plan.tooMany);
  EXPECT_EQ(plan.urls.size(), kKeptMaxFiles);
  many.pop_back();
  many.push_back(many.front());  // a duplicate does not count
  plan = PlanKeptFiles(movie, many);
  EXPECT_FALSE(plan.tooMany);
  EXPECT_EQ(plan.urls.size(), kKeptMaxFiles);
}

TEST(KeptGame, WrittenMetadataReadsBackTheSame) {
  KeptGame g;
  g.page = "http://g.example/play.html?id=1";
  g.movie = "http://g.example/m/game.swf";
  g.base = "http://g.example/m/";
  g.flashVars = "level=3&name=\"q\"\\\n";
  g.files = {{"http://g.example/m/a.png", "0000-a.png", 1234, kSha, "image/png"},
             {"https://cdn.example/b.xml?x=1", "0001-b.xml", 0, std::string(64, '0'), ""}};
  g.saves = {{"ruffle/game.swf/slot", "\x01{\"count\":3}"}, {"键", "值\t\xF0\x9F\x8E\xAE"}};
  const std::string json = WriteKeptGame(g);
  std::optional<KeptGame> back = ReadKeptGame(json);
  ASSERT_TRUE(back) << json;
  EXPECT_EQ(*back, g);
  EXPECT_TRUE(ParseJson(json));
  EXPECT_EQ(KeptFileType(*back, "0000-a.png"), "image/png");
  EXPECT_EQ(KeptFileType(*back, "0001-b.xml"), "");
  EXPECT_EQ(KeptFileType(*back, "0002-c"), "");

  // An empty game, and bytes that are not UTF-8 (written as U+FFFD).
  EXPECT_EQ(ReadKeptGame(WriteKeptGame({})), KeptGame{});
  KeptGame broken;
  broken.flashVars = "a=\xFF\xC0";
  EXPECT_EQ(ReadKeptGame(WriteKeptGame(broken))->flashVars, "a=\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_FALSE(HasMoreThanTheMovie(KeptGame{"http://p", "http://m", "", "", {}, {}}));
  EXPECT_TRUE(HasMoreThanTheMovie(broken));

}

TEST(KeptGame, ThePlayerIsGivenTheMetadataAsItIsWithItsSavesToPlay) {
  // Whatever else the file holds stays, down to what the reader drops
  // (a file entry of a hostile type) and members it does not know.
  const std::string sha(64, 'a');
  const std::string json = R"({"version": 1, "movie": "http://g.example/m.swf", "extra": [1.50, null, true],
      "files": [{"url": "http://g.example/a.png", "name": "0000-a.png", "size": 3, "sha256": ")" + sha +
                           R"(", "type": "text/xml\r\nX: 1"}],
      "saves": {"g.example/m.swf/old": "x"}, "savesFrom": {"g.example/m.swf/old": "1"}})";
  std::optional<JsonValue> tree = ParseJson(json);
  ASSERT_TRUE(tree);
  const std::string played = WritePlayedMetadata(*tree, {{"g.example//best", "B"}, {"键", "值"}},
                                                 {{"g.example//best", "20240101000000-2"}});
  std::optional<JsonValue> back = ParseJson(played);
  ASSERT_TRUE(back) << played;
  JsonValue expected = *tree;
  std::erase_if(expected.members, [](const auto& m) { return m.first == "saves" || m.first == "savesFrom"; });
  ASSERT_EQ(back->members.size(), expected.members.size() + 2);
  for (std::size_t i = 0; i < expected.members.size(); ++i) {
    EXPECT_EQ(back->members[i].first, expected.members[i].first);
    EXPECT_EQ(WriteJson(back->members[i].second), WriteJson(expected.members[i].second));
  }
  EXPECT_EQ(WriteJson(*back->Member("extra")), "[1.50,null,true]");
  EXPECT_EQ(back->Member("files")->items.size(), 1u);
  EXPECT_EQ(ReadKeptGame(played)->saves, (std::map<std::string, std::string>{{"g.example//best", "B"}, {"键", "值"}}));
  const JsonValue* from = back->Member("savesFrom");
  ASSERT_TRUE(from && from->Is(JsonValue::Type::Object));
  ASSERT_EQ(from->members.size(), 1u);
  EXPECT_EQ(from->members[0].first, "g.example//best");
  EXPECT_EQ(from->members[0].second.text, "20240101000000-2");
}

TEST(KeptGame, TextThatIsNotMetadataReadsAsNone) {
  const std::string deep = std::string(10000, '[') + std::string(10000, ']');
  for (const std::string& bad : std::vector<std::string>{"", "null", "[]", "\"x\"", "{", "{\"version\": 1", "{\"version\": 1}}",
                          "{\"version\": 2}", "{\"version\": \"1\"}", "{\"version\": 1.0}", "{\"version\": -1}",
                          "{}", "{'version': 1}", "{\"version\": 1,}", "{\"version\": 01}",
                          "{\"version\": 1, \"page\": \"\xFF\"}", "{\"version\": 1, \"page\": \"\\ud800\"}",
                          "{\"version\": 1, \"page\": \"a\nb\"}", "{\"version\": 1, \"page\": \"\\x41\"}",
                          "{\"version\": 1, \"files\": " + deep + "}", "{\"version\": 1} trailing"})
    EXPECT_FALSE(ReadKeptGame(bad)) << bad;
  // Wrong types read as empty; the rest stays.
  std::optional<KeptGame> g = ReadKeptGame(
      R"({"version": 1, "page": 5, "movie": "http://m/x.swf", "base": ["x"], "flashVars": null,
          "files": {"url": "http://x/y"}, "saves": ["a"]})");
  ASSERT_TRUE(g);
  EXPECT_EQ(*g, (KeptGame{"", "http://m/x.swf", "", "", {}, {}}));
}

TEST(KeptGame, EveryUnsoundFileEntryIsDropped) {
  struct Case {
    const char* why;
    std::string entry;
  } cases[] = {
      {"traversal", Entry("http://g/x", "../../x")},
      {"absolute", Entry("http://g/x", "/etc/passwd")},
      {"separator", Entry("http://g/x", "0001-a/b")},
      {"dot dot", Entry("http://g/x", "..")},
      {"hidden", Entry("http://g/x", ".0001-x")},
      {"not the stored form", Entry("http://g/x", "level.swf")},
      {"device", Entry("http://g/x", "0001-CON")},
      {"NUL", Entry("http://g/x", "0001-a\\u0000b")},
      {"empty name", Entry("http://g/x", "")},
      {"local address", Entry("file:///etc/passwd", "0001-passwd")},
      {"script address", Entry("javascript:alert(1)", "0001-x")},
      {"huge size", Entry("http://g/x", "0001-x", "99999999999999999999999")},
      {"beyond the bound", Entry("http://g/x", "0001-x", "2147483649")},
      {"negative size", Entry("http://g/x", "0001-x", "-1")},
      {"fraction", Entry("http://g/x", "0001-x", "1.5")},
      {"exponent", Entry("http://g/x", "0001-x", "1e3")},
      {"size as text", Entry("http://g/x", "0001-x", "\"1\"")},
      {"short hash", Entry("http://g/x", "0001-x", "1", "\"abc\"")},
      {"upper-case hash", Entry("http://g/x", "0001-x", "1", "\"" + std::string(64, 'A') + "\"")},
      {"no hash", Entry("http://g/x", "0001-x", "1", "null")},
      {"header in type", R"({"url": "http://g/x", "name": "0001-x", "size": 1, "sha256": ")" + kSha +
                             R"(", "type": "text/plain\r\nSet-Cookie: a=b"})"},
      {"type of no form", R"({"url": "http://g/x", "name": "0001-x", "size": 1, "sha256": ")" + kSha +
                              R"(", "type": "html"})"},
      {"not an object", "\"0001-x\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::optional<KeptGame> g = ReadKeptGame(R"({"version": 1, "files": [)" + c.entry + "]}");
    ASSERT_TRUE(g) << c.entry;
    EXPECT_TRUE(g->files.empty()) << c.entry;
  }
  // One sound entry among them stays.
  std::optional<KeptGame> g = ReadKeptGame(WithFile(R"("url": "http://g/x", "name": "0001-x", "size": 1,
                                                      "sha256": ")" + kSha + R"(", "type": "text/xml; charset=utf-8")"));
  ASSERT_TRUE(g);
  ASSERT_EQ(g->files.size(), 1u);
  EXPECT_EQ(g->files[0].type, "text/xml; charset=utf-8");
}

TEST(KeptGame, DuplicatesAndEntriesBeyondTheBoundsAreDropped) {
  std::string files;
  auto add = [&](const std::string& e) { files += (files.empty() ? "" : ",") + e; };
  add(Entry("http://g/a", "0000-a"));
  add(Entry("http://g/b", "0000-a"));  // a name taken
  add(Entry("http://g/a", "0001-a"));  // an address taken
  add(Entry("http://g/big", "0002-big", "2147483646"));
  add(Entry("http://g/more", "0003-more", "2"));  // beyond 2 GiB with the one before
  add(Entry("http://g/c", "0004-c"));
  std::optional<KeptGame> g = ReadKeptGame(R"({"version": 1, "files": [)" + files + "]}");
  ASSERT_TRUE(g);
  std::vector<std::string> names;
  for (const KeptFile& f : g->files) names.push_back(f.name);
  EXPECT_EQ(names, (std::vector<std::string>{"0000-a", "0002-big", "0004-c"}));

  files.clear();
  for (std::size_t i = 0; i < kKeptMaxFiles + 5; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%04zu-f", i);
    add(Entry("http://g/" + std::to_string(i), name));
  }
  g = ReadKeptGame(R"({"version": 1, "files": [)" + files + "]}");
  ASSERT_TRUE(g);
  EXPECT_EQ(g->files.size(), kKeptMaxFiles);
  EXPECT_EQ(g->files.back().name, "1999-f");
}

TEST(KeptGame, SavesKeepTheirStringsOnly) {
  std::optional<KeptGame> g = ReadKeptGame(
      R"({"version": 1, "saves": {"a": "1", "b": 2, "c": {"x": "y"}, "d": null, "a": "second", "\u00e9": "\ud83c\udfae"}})");
  ASSERT_TRUE(g);
  EXPECT_EQ(g->saves, (std::map<std::string, std::string>{{"a", "1"}, {"\xC3\xA9", "\xF0\x9F\x8E\xAE"}}));
}

TEST(KeptGame, ContentTypesKeepTheirHeaderForm) {
  struct Case {
    const char* type;
    const char* clean;
  } cases[] = {
      {"image/png", "image/png"},
      {"text/xml; charset=utf-8", "text/xml; charset=utf-8"},
      {"application/x-shockwave-flash", "application/x-shockwave-flash"},
      {"", ""},
      {"png", ""},
      {"/png", ""},
      {"image/", ""},
      {"image/png\r\nX: y", ""},
      {"image png/x", ""},
      {"text/plain; a=\x01", ""},
      {"text/\xE6\xB8\xB8", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CleanContentType(c.type), c.clean) << c.type;
}
