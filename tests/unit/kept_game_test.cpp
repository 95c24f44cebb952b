/*
 * Pins down the rules for what is stored beside a kept movie: file names made from addresses,
 * stamps taken from movie names, the cut of a picture, the plan of files to fetch, and the JSON
 * metadata. Many tests run a table through one function, and names or stamps that a function makes
 * are also passed to the check that guards their form. Metadata goes through WriteKeptGame and
 * ReadKeptGame, or is written by hand for the reader alone. The reader gives nothing for text that
 * is not strict JSON of version 1, but merely drops single members or entries that are unsound.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <json-glib/json-glib.h>

#include <string>
#include <vector>

#include "library/KeptGame.h"
#include "tests/support/TempDir.h"

namespace {

// Has the form the reader asks of a hash, 64 lower-case hex digits; no content is hashed in these
// tests.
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

// The JSON value of `text`, or null when it is no JSON.
JsonNode* ParsedJson(const std::string& text) {
  JsonParser* parser = json_parser_new();
  // Stealing the root lets it outlive the parser released below. The caller owns the node and must
  // release it with json_node_unref.
  JsonNode* root = json_parser_load_from_data(parser, text.data(), static_cast<gssize>(text.size()), nullptr)
                       ? json_parser_steal_root(parser)
                       : nullptr;
  g_object_unref(parser);
  return root;
}

// Whether two texts hold the same JSON value: the same members with the
// same types and values, whatever their layout and order.
bool SameJson(const std::string& a, const std::string& b) {
  JsonNode* x = ParsedJson(a);
  JsonNode* y = ParsedJson(b);
  // Text that does not parse equals nothing, not even itself, so comparing a text with itself
  // tests whether it is JSON.
  const bool same = x && y && json_node_equal(x, y);
  if (x) json_node_unref(x);
  if (y) json_node_unref(y);
  return same;
}

}  // namespace

// A stored name is the index padded to four digits, a hyphen, and the last path segment without
// query or fragment. Percent escapes are decoded, bytes outside the allowed set become "_", dots
// at either end are cut, a device name gets "_" in front, and an empty result becomes "file".
TEST(KeptGame, StoredNamesComeFromTheLastSegmentAndStayInsideTheFolder) {
  // The path is split before it is decoded, so "..%2F..%2Fetc%2Fpasswd" is one segment. It decodes
  // to "../../etc/passwd", its slashes become "_", and the leading dots go, which leaves
  // "_.._etc_passwd". In "%E6%B8%B8%20x.xml" three bytes and a space give four underscores.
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
    // What KeptFileName makes must always pass the check, or a stored file would be refused when
    // its metadata is read.
    EXPECT_TRUE(IsKeptFileName(name));
  }
  // Long segments are cut, also where a cut would end in a dot.
  const std::string longName = KeptFileName(9, "http://g.example/" + std::string(79, 'a') + "." + "swf");
  // The cut falls right after the dot, and as a name may not end in one, just the 79 letters are
  // left.
  EXPECT_EQ(longName, "0009-" + std::string(79, 'a'));
  EXPECT_TRUE(IsKeptFileName(longName));
  // The 5 is the four digits and the hyphen.
  EXPECT_EQ(KeptFileName(9, "http://g.example/" + std::string(500, 'b')).size(), 5 + kKeptMaxSegment);
  // Two addresses with the same last segment keep apart by their index.
  EXPECT_NE(KeptFileName(1, "http://a.example/x/level.swf"), KeptFileName(2, "http://a.example/y/level.swf"));
}

// The check refuses and does not repair: "0007-CON" fails although KeptFileName would have turned
// that segment into "_CON". It wants four digits, a hyphen and a segment of 1 to kKeptMaxSegment
// allowed characters without a dot at either end.
TEST(KeptGame, TheAllowlistTakesExactlyTheStoredForm) {
  for (const char* good : {"0000-a", "0007-level2.swf", "1999-_CON", "0001-a.b-c_d"})
    EXPECT_TRUE(IsKeptFileName(good)) << good;
  // The explicit length keeps the NUL and the "b" behind it; without it the string would end at
  // "0001-a", which is a good name.
  const std::string nul("0001-a\0b", 8);
  for (const std::string& bad : std::vector<std::string>{"", "level.swf", "007-x", "00a7-x", "0007x", "0007-", "0007-.x", "0007-x.", "0007-a/b", "0007-..",
        "0007-CON", "0007-nul.txt", "0007-a b", "0007-a%2Fb", "../0007-x", "/0007-x", "0007-\xE6\xB8\xB8",
        nul, "0007-" + std::string(kKeptMaxSegment + 1, 'x')})
    EXPECT_FALSE(IsKeptFileName(bad)) << bad;
}

// A stamp is exactly 14 digits, optionally followed by a hyphen and a number that does not start
// with 0. After it the movie name must end or go on with a dot, so "_1" spoils it while ".swf?v=2"
// does not.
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
    // Fatal on a mismatch, because the stamp is dereferenced below.
    ASSERT_EQ(stamp.has_value(), c.stamp != nullptr);
    if (c.stamp) {
      EXPECT_EQ(*stamp, c.stamp);
      EXPECT_TRUE(IsKeptStamp(*stamp));
    }
  }
  // The check takes the bare stamp, so a movie name with its extension fails even though KeptStamp
  // would find a stamp in it.
  EXPECT_FALSE(IsKeptStamp("20240131235959.swf"));
}

// The movie comes first, followed by the folder, metadata and picture named after its stamp.
TEST(KeptGame, RemovalTakesTheEntrysOwnNamesAndNothingElse) {
  using Names = std::vector<std::string>;
  EXPECT_EQ(KeptNamesOf("20240131235959.swf"), (Names{"20240131235959.swf", "20240131235959.files",
                                                       "20240131235959.json", "20240131235959.png"}));
  EXPECT_EQ(KeptNamesOf("20240131235959-2"), (Names{"20240131235959-2", "20240131235959-2.files",
                                                     "20240131235959-2.json", "20240131235959-2.png"}));
  // The movie named like its own metadata or picture is not named twice.
  EXPECT_EQ(KeptNamesOf("20240131235959.json"),
            (Names{"20240131235959.json", "20240131235959.files", "20240131235959.png"}));
  EXPECT_EQ(KeptNamesOf("20240131235959.png"),
            (Names{"20240131235959.png", "20240131235959.files", "20240131235959.json"}));
  // Without a stamp there are no companion names to build, so the movie stands alone.
  EXPECT_EQ(KeptNamesOf("mine.swf"), (Names{"mine.swf"}));
  // A name that could lead out of the folder, a hidden one and "swf.htm" give an empty list, not
  // the name itself, so nothing is handed over for removal.
  for (const char* bad : {"", "../20240131235959.swf", "/tmp/20240131235959.swf", ".20240131235959.swf",
                          "..", "a/b.swf", "swf.htm"})
    EXPECT_TRUE(KeptNamesOf(bad).empty()) << bad;
}

// The movie's rectangle is first clipped to the view, then scaled to the snapshot's pixels, then
// shrunk to fit 96 by 96 without changing its shape. In the scrolled row x from -100 to 300 shows
// as 0 to 300, and y from 500 to 800 as 500 to 600; that 300 by 100 piece becomes 96 by 32.
TEST(KeptGame, APictureIsCutFromWhereTheMovieShowsAndFitsItsBound) {
  const struct {
    const char* what;
    // Position and size are in the view's units and may be negative or fractional. In the scaled
    // row the snapshot is 1600 wide for a view of 800, so each number doubles.
    double x, y, width, height, viewWidth, viewHeight;
    int snapshotWidth, snapshotHeight;
    // Holds the place and size of the piece in the snapshot, then the size of the finished
    // picture. Nothing is expected when too little is left, as with x at 795 in a view 800 wide,
    // where 5 columns show, or when a number is not finite.
    std::optional<PictureCut> cut;
  } cases[] = {
      {"a 400 x 300 movie at the top left", 0, 0, 400, 300, 800, 600, 800, 600, PictureCut{0, 0, 400, 300, 96, 72}},
      {"tall", 100, 50, 150, 300, 800, 600, 800, 600, PictureCut{100, 50, 150, 300, 48, 96}},
      {"smaller than the bound: as it is", 10, 20, 64, 48, 800, 600, 800, 600, PictureCut{10, 20, 64, 48, 64, 48}},
      // A screen of twice the pixels, or the page zoomed: in the snapshot's.
      {"scaled", 10, 20, 200, 100, 800, 600, 1600, 1200, PictureCut{20, 40, 400, 200, 96, 48}},
      // Partly scrolled out of sight: what shows.
      {"scrolled", -100, 500, 400, 300, 800, 600, 800, 600, PictureCut{0, 500, 300, 100, 96, 32}},
      {"wider than the view", -50, 0, 900, 600, 800, 600, 800, 600, PictureCut{0, 0, 800, 600, 96, 72}},
      {"out of sight", 0, 700, 400, 300, 800, 600, 800, 600, std::nullopt},
      {"too little shows", 795, 0, 400, 300, 800, 600, 800, 600, std::nullopt},
      {"no size", 0, 0, 0, 0, 800, 600, 800, 600, std::nullopt},
      {"no view", 0, 0, 400, 300, 0, 600, 800, 600, std::nullopt},
      {"no snapshot", 0, 0, 400, 300, 800, 600, 0, 0, std::nullopt},
      {"nonsense", std::nan(""), 0, 400, 300, 800, 600, 800, 600, std::nullopt},
      {"endless", 0, 0, INFINITY, 300, 800, 600, 800, 600, std::nullopt},
  };
  for (const auto& c : cases) {
    std::optional<PictureCut> cut =
        CutPicture(c.x, c.y, c.width, c.height, c.viewWidth, c.viewHeight, c.snapshotWidth, c.snapshotHeight);
    EXPECT_EQ(cut, c.cut) << c.what;
  }
  EXPECT_EQ(KeptPictureName("20240131235959-1"), "20240131235959-1.png");
}

TEST(KeptGame, TheFilesToFetchAreWebAddressesEachOnceWithinTheBound) {
  const std::string movie = "http://g.example/game.swf";
  // Two of the fourteen addresses remain, in the order they came. Fragments do not tell addresses
  // apart, so "a.png#frag" repeats "a.png" and "game.swf#x" is the movie itself, which is not
  // planned again. The scheme is matched in either case, but the address keeps its spelling. The
  // long one exceeds kKeptMaxAddress by the length of its prefix.
  KeptPlan plan = PlanKeptFiles(movie, {"http://g.example/a.png", "http://g.example/game.swf",
                                        "http://g.example/game.swf#x", "file:///etc/passwd",
                                        "data:text/plain,x", "javascript:alert(1)", "http://g.example/a.png",
                                        "http://g.example/a.png#frag", "HTTPS://g.example/b.xml",
                                        "http://", "http:///path", "http://g.example/sp ace",
                                        "http://g.example/" + std::string(kKeptMaxAddress, 'l'), ""});
  EXPECT_EQ(plan.urls, (std::vector<std::string>{"http://g.example/a.png", "HTTPS://g.example/b.xml"}));
  EXPECT_FALSE(plan.tooMany);

  std::vector<std::string> many;
  // The loop includes its limit, so this makes one address more than is allowed.
  for (std::size_t i = 0; i <= kKeptMaxFiles; ++i) many.push_back("http://g.example/" + std::to_string(i));
  plan = PlanKeptFiles(movie, many);
  EXPECT_TRUE(plan.tooMany);
  // A plan over the bound is cut to the bound and also flagged, so a caller can tell it from one
  // that fits exactly.
  EXPECT_EQ(plan.urls.size(), kKeptMaxFiles);
  // The list is as long as before, but holds kKeptMaxFiles different addresses.
  many.pop_back();
  many.push_back(many.front());  // a duplicate does not count
  plan = PlanKeptFiles(movie, many);
  EXPECT_FALSE(plan.tooMany);
  EXPECT_EQ(plan.urls.size(), kKeptMaxFiles);
}

// A user part or a port does not stand in for a host, and a port must be a number in range: 99999
// is above 65535. The path is not judged, so "%zz" in it passes.
TEST(KeptGame, AKeptAddressNamesAHost) {
  for (const char* url : {"http://:80/x.swf", "http://u@/x.swf", "https://u:p@:8/x.swf", "http://g.example:abc/x.swf",
                          "http://g.example:99999/x.swf", "http://[zz]/x.swf"})
    EXPECT_FALSE(IsKeepableAddress(url)) << url;
  for (const char* url : {"http://g.example/x.swf", "HTTP://G.example:8080/a%zz?b#c", "https://u:p@g.example/x",
                          "http://[::1]:9/x", "http://127.0.0.1/x", "http://g.example?x"})
    EXPECT_TRUE(IsKeepableAddress(url)) << url;
}

TEST(KeptGame, WrittenMetadataReadsBackTheSame) {
  KeptGame g;
  g.page = "http://g.example/play.html?id=1";
  g.movie = "http://g.example/m/game.swf";
  g.base = "http://g.example/m/";
  // The quotes, the backslash and the line break all need escapes in JSON, so a writer that pasted
  // the text in would fail here.
  g.flashVars = "level=3&name=\"q\"\\\n";
  // The second file has size 0 and no type; both are valid and must not cost it its entry.
  g.files = {{"http://g.example/m/a.png", "0000-a.png", 1234, kSha, "image/png"},
             {"https://cdn.example/b.xml?x=1", "0001-b.xml", 0, std::string(64, '0'), ""}};
  g.saves = {{"ruffle/game.swf/slot", "\x01{\"count\":3}"}, {"键", "值\t\xF0\x9F\x8E\xAE"}};
  const std::string json = WriteKeptGame(g);
  std::optional<KeptGame> back = ReadKeptGame(json);
  // Fatal, because back is dereferenced from here on.
  ASSERT_TRUE(back) << json;
  EXPECT_EQ(*back, g);
  EXPECT_TRUE(SameJson(json, json)) << json;
  EXPECT_EQ(KeptFileType(*back, "0000-a.png"), "image/png");
  EXPECT_EQ(KeptFileType(*back, "0001-b.xml"), "");
  // A name that is not in the game gives "", the same as a file without a type, so a caller cannot
  // tell the two apart by this.
  EXPECT_EQ(KeptFileType(*back, "0002-c"), "");

  // An empty game, and bytes that are not UTF-8 (written as U+FFFD).
  EXPECT_EQ(ReadKeptGame(WriteKeptGame({})), KeptGame{});
  KeptGame broken;
  broken.flashVars = "a=\xFF\xC0";
  // Each bad byte is replaced by itself: FF and C0 give two U+FFFD, each of them EF BF BD in
  // UTF-8.
  EXPECT_EQ(ReadKeptGame(WriteKeptGame(broken))->flashVars, "a=\xEF\xBF\xBD\xEF\xBF\xBD");
  // The page and movie addresses alone do not count as more; FlashVars do, as the next line shows.
  EXPECT_FALSE(HasMoreThanTheMovie(KeptGame{"http://p", "http://m", "", "", {}, {}}));
  EXPECT_TRUE(HasMoreThanTheMovie(broken));

}

TEST(KeptGame, ThePlayerIsGivenTheMetadataAsItIsWithItsSavesToPlay) {
  // Whatever else the file holds stays, down to what the reader drops
  // (a file entry of a hostile type) and members it does not know.
  const std::string sha(64, 'a');
  // In a raw string \r\n stays a JSON escape, so the type really decodes to a line break.
  // ReadKeptGame drops such an entry, which makes it a good probe that the player's copy is made
  // from the tree and not from what was read.
  const std::string json = R"({"version": 1, "movie": "http://g.example/m.swf", "extra": [1.50, null, true],
      "files": [{"url": "http://g.example/a.png", "name": "0000-a.png", "size": 3, "sha256": ")" + sha +
                           R"(", "type": "text/xml\r\nX: 1"}],
      "saves": {"g.example/m.swf/old": "x"}, "savesFrom": {"g.example/m.swf/old": "1"}})";
  std::optional<KeptMetadataTree> tree = ParseKeptMetadata(json);
  ASSERT_TRUE(tree);
  // The first map replaces the saves and the second says where each came from; here just one of
  // the two saves has an origin.
  const std::string played = WritePlayedMetadata(*tree, {{"g.example//best", "B"}, {"键", "值"}},
                                                 {{"g.example//best", "20240101000000-2"}});
  JsonNode* back = ParsedJson(played);
  ASSERT_TRUE(back && JSON_NODE_HOLDS_OBJECT(back)) << played;
  // Both objects are borrowed: this one from the tree, the next from back, so neither is released
  // by itself.
  JsonObject* given = json_node_get_object(tree->root.get());
  JsonObject* object = json_node_get_object(back);
  std::vector<std::string> names;
  GList* members = json_object_get_members(object);
  // The names belong to the object, hence the copies; g_list_free releases the list alone.
  for (GList* m = members; m; m = m->next) names.push_back(static_cast<const char*>(m->data));
  g_list_free(members);
  // The order is compared too: replaced members keep their old places instead of moving to the
  // end.
  EXPECT_EQ(names, (std::vector<std::string>{"version", "movie", "extra", "files", "saves", "savesFrom"}));
  for (const char* name : {"version", "movie", "extra", "files"})
    EXPECT_TRUE(json_node_equal(json_object_get_member(object, name), json_object_get_member(given, name))) << name;
  EXPECT_EQ(ReadKeptGame(played)->saves, (std::map<std::string, std::string>{{"g.example//best", "B"}, {"键", "值"}}));
  JsonObject* from = json_object_get_object_member(object, "savesFrom");
  ASSERT_TRUE(from);
  // The old origin is gone, so the new map replaces the member and is not merged into it.
  ASSERT_EQ(json_object_get_size(from), 1u);
  EXPECT_STREQ(json_object_get_string_member(from, "g.example//best"), "20240101000000-2");
  // The tree stays as it was read, for the next play.
  EXPECT_STREQ(json_object_get_string_member(json_object_get_object_member(given, "saves"), "g.example/m.swf/old"), "x");
  // Comes last, since object and from point into this node.
  json_node_unref(back);
}

// The version must be the integer 1: 2, "1", 1.0 and -1 are all refused. A lone surrogate, a raw
// line break in a string, a trailing comma or text after the object makes the whole file
// unreadable, even where the version itself is good.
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
  // Valid JSON with members of the wrong type is still metadata: the number in "page" reads as "",
  // while the movie beside it is kept.
  ASSERT_TRUE(g);
  EXPECT_EQ(*g, (KeptGame{"", "http://m/x.swf", "", "", {}, {}}));
}

// Each entry stands alone in an otherwise good file, so the game must still be read, with no files
// in it. A bad entry never makes the whole metadata unreadable.
TEST(KeptGame, EveryUnsoundFileEntryIsDropped) {
  // The large sizes are chosen to catch wrapping: 18446744073709551617 is 2^64 + 1 and would be 1
  // if cut to 64 bits, and 9223372036854775809 is 2^63 + 1. The size 2147483649 fits in 64 bits
  // but is one above 2 GiB.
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
      {"size beyond 64 bits", Entry("http://g/x", "0001-x", "18446744073709551617")},
      {"size beyond 63 bits", Entry("http://g/x", "0001-x", "9223372036854775809")},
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
  // Fatal, because the first element is read next.
  ASSERT_EQ(g->files.size(), 1u);
  EXPECT_EQ(g->files[0].type, "text/xml; charset=utf-8");
}

// Of two entries with the same name or the same address the first stays. A dropped entry uses up
// nothing of the total size, so a later one that fits is still taken.
TEST(KeptGame, DuplicatesAndEntriesBeyondTheBoundsAreDropped) {
  std::string files;
  auto add = [&](const std::string& e) { files += (files.empty() ? "" : ",") + e; };
  add(Entry("http://g/a", "0000-a"));
  add(Entry("http://g/b", "0000-a"));  // a name taken
  add(Entry("http://g/a", "0001-a"));  // an address taken
  // With the 1 byte of "0000-a" this makes 2147483647. The 2 bytes that follow would pass
  // 2147483648 and are dropped, while the 1 byte of "0004-c" reaches it exactly and stays.
  add(Entry("http://g/big", "0002-big", "2147483646"));
  add(Entry("http://g/more", "0003-more", "2"));  // beyond 2 GiB with the one before
  add(Entry("http://g/c", "0004-c"));
  std::optional<KeptGame> g = ReadKeptGame(R"({"version": 1, "files": [)" + files + "]}");
  ASSERT_TRUE(g);
  std::vector<std::string> names;
  for (const KeptFile& f : g->files) names.push_back(f.name);
  EXPECT_EQ(names, (std::vector<std::string>{"0000-a", "0002-big", "0004-c"}));

  files.clear();
  // Names and addresses all differ and each size is 1, so the number of files is the one bound
  // that can apply.
  for (std::size_t i = 0; i < kKeptMaxFiles + 5; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%04zu-f", i);
    add(Entry("http://g/" + std::to_string(i), name));
  }
  g = ReadKeptGame(R"({"version": 1, "files": [)" + files + "]}");
  ASSERT_TRUE(g);
  EXPECT_EQ(g->files.size(), kKeptMaxFiles);
  // The first entries are the ones kept, so the last name is the one numbered kKeptMaxFiles - 1.
  EXPECT_EQ(g->files.back().name, "1999-f");
}

TEST(KeptGame, SavesKeepTheirStringsOnly) {
  std::optional<KeptGame> g = ReadKeptGame(
      R"({"version": 1, "saves": {"a": "1", "b": 2, "c": {"x": "y"}, "d": null, "a": "second", "\u00e9": "\ud83c\udfae"}})");
  ASSERT_TRUE(g);
  EXPECT_EQ(g->saves, (std::map<std::string, std::string>{{"a", "1"}, {"\xC3\xA9", "\xF0\x9F\x8E\xAE"}}));
}

// A type needs text on both sides of the slash and no control or non-ASCII bytes, parameters
// included. An unfit one gives "" and is not shortened to its good part. In a file entry read from
// metadata the same fault drops the whole entry.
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

// Metadata files as the program wrote them before read back as they were,
// and written again they say the same: the same members of the same types.
TEST(KeptGame, MetadataWrittenEarlierReadsBackAndWritesTheSame) {
  // Must equal the content of kept_game_full.json field by field; a change here needs the same
  // change there.
  KeptGame full;
  full.page = "http://games.example/play.html?id=7&from=%E6%B8%B8";
  full.movie = "http://cdn.games.example/m/tank.swf?v=2";
  full.base = "http://cdn.games.example/m/";
  full.flashVars = "level=3&name=\xE5\x9D\xA6\xE5\x85\x8B&quote=\"a\\b\"/c\t\x1f\x7f";
  // The sizes 1234, 0 and kKeptMaxBytes - 1234 add up to kKeptMaxBytes exactly, so the bound
  // itself is still allowed.
  full.files = {
      {"http://cdn.games.example/m/level1.xml", "0000-level1.xml", 1234, kSha, "text/xml; charset=utf-8"},
      {"https://img.games.example/hero.png?size=2", "0001-hero.png", 0,
       "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef", ""},
      // Exactly at the bound of all files together.
      {"http://cdn.games.example/m/big.bin", "0002-big.bin", kKeptMaxBytes - 1234, std::string(64, 'f'),
       "application/octet-stream"}};
  full.saves = {{"games.example/m/tank.swf/slot1", "AL8AAAAA\x01\x02"},
                {"games.example/#top", "\xE9\x94\xAE\xF0\x9F\x8E\xAE"},
                {"k\"\\", "v\r\n\b\f"}};
  KeptGame bare{"https://games.example/one.html", "https://games.example/one.swf", "", "a=1", {}, {}};
  struct Case {
    const char* file;
    // A reference, so full and bare have to outlive the table.
    const KeptGame& game;
  } cases[] = {{"kept_game_full.json", full}, {"kept_game_flashvars_only.json", bare}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string text = ReadFile(std::string(ORVIX_SOURCE_DIR) + "/tests/unit/fixtures/" + c.file);
    std::optional<KeptGame> read = ReadKeptGame(text);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, c.game);
    const std::string written = WriteKeptGame(*read);
    EXPECT_EQ(ReadKeptGame(written), read);
    // Compares with the fixture itself, which also shows members that the reader ignores or types
    // it would accept in another form.
    EXPECT_TRUE(SameJson(text, written)) << written;
  }
}

// What json-glib takes besides JSON is no metadata, however deep it nests.
TEST(KeptGame, MetadataIsStrictJson) {
  // Wraps the given number of arrays in a value the reader does not know, so depth is judged even
  // in members it ignores.
  auto nested = [](std::size_t levels) {
    return R"({"version": 1, "x": )" + std::string(levels, '[') + std::string(levels, ']') + "}";
  };
  // Each text breaks one rule of JSON, such as a leading zero, a comment, a byte order mark or
  // single quotes. Nesting of 33 is one level too many, and about a million levels must be refused
  // as well without bringing the process down. Messages are cut to 60 characters because of that
  // last text.
  for (const std::string& bad : std::vector<std::string>{
           R"({"version": 010})", R"({"version": 0x1})", R"({"version": 1 /* c */})", "{\"version\": 1} // c",
           "\xEF\xBB\xBF{\"version\": 1}", R"({"version": 1, "page": 'x'})", R"({"version": 1, "page": "a\qb"})",
           "{\"version\": 1, \"page\": \"\t\"}", R"({"version": 1, "page": "\u00zz"})",
           R"({"version": 1, "page": "\ud800\u0041"})", R"({"version": 1, "x": .5})", R"({"version": 1, "x": 1.})",
           R"({"version": 1, "x": +1})", R"({"version": 1, "x": -})", R"({"version": 1, "x": 1-2})",
           R"({"version": 1, "x": TRUE})", R"({"version": 1, "x": nul})", R"({"version": 1, "x": truex})",
           "{\"version\": 1,\f\"x\": 1}", nested(33), nested(std::size_t{1} << 20)})
    EXPECT_FALSE(ReadKeptGame(bad)) << bad.substr(0, 60);
  EXPECT_TRUE(ReadKeptGame(nested(32)));
  // The counterpart to the list above: signs, fractions, exponents, literals and escapes in their
  // proper form are accepted.
  EXPECT_TRUE(ReadKeptGame(R"({"version": 1, "x": [-0.5e+3, 0, 1E2, true, false, null, "\/\b\f\n\r\t\"\\"]})"));
}

// json-glib's strings end at U+0000, so it reads and writes as U+FFFD: the
// rare save or FlashVars holding one keeps the rest of its text.
TEST(KeptGame, ANulCharacterIsKeptAsTheReplacementCharacter) {
  KeptGame g;
  // The length is given so that the NUL and what follows it become part of the string.
  g.flashVars = std::string("a\0b", 3);
  g.saves = {{std::string("k\0", 2), std::string("\0v", 2)}};
  std::optional<KeptGame> back = ReadKeptGame(WriteKeptGame(g));
  ASSERT_TRUE(back);
  // The literal is split because "b" is a hex digit and would otherwise be taken into the escape
  // \xBD.
  EXPECT_EQ(back->flashVars, "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(back->saves, (std::map<std::string, std::string>{{"k\xEF\xBF\xBD", "\xEF\xBF\xBDv"}}));
  // Here the NUL comes as a JSON escape in hand-written text, so the reader must replace it by
  // itself, in keys as well as in values.
  std::optional<KeptGame> read = ReadKeptGame(R"({"version": 1, "page": "a\u0000b", "saves": {"\u0000": "x"}})");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->page, "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(read->saves, (std::map<std::string, std::string>{{"\xEF\xBF\xBD", "x"}}));
}
