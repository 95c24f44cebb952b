#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/SchemePaths.h"

namespace {

// Puts the headers in a map so that tests can compare them whole, whatever their order. A map
// would silently swallow a header sent twice, so a failed emplace is reported as a test failure;
// the first value is the one kept.
std::map<std::string, std::string> HeadersOf(const OrvixResource& r) {
  std::map<std::string, std::string> m;
  for (const auto& [name, value] : r.headers) EXPECT_TRUE(m.emplace(name, value).second) << "twice: " << name;
  return m;
}

}  // namespace

// A decoded text is not decoded again. In "%252e" the "%25" becomes '%' and the "2e" after it is
// ordinary text, so the result is "%2e" and not a dot.
TEST(SchemePaths, PercentDecodingHappensOnceAndRejectsMalformedEscapes) {
  EXPECT_EQ(PercentDecodeOnce("a%20b"), "a b");
  EXPECT_EQ(PercentDecodeOnce("%2e%2E"), "..");
  EXPECT_EQ(PercentDecodeOnce("%252e"), "%2e");
  // Escapes give bytes, not characters: these three make up one UTF-8 character, and the expected
  // text is spelled in bytes to show it.
  EXPECT_EQ(PercentDecodeOnce("%E6%B8%B8"), "\xE6\xB8\xB8");
  EXPECT_EQ(PercentDecodeOnce("plain"), "plain");
  // One escape cut short or with a digit that is not hexadecimal spoils the whole text. The answer
  // is nullopt rather than an empty string, which would look like an empty name.
  for (const char* bad : {"%", "%2", "a%zz", "%g0", "x%"})
    EXPECT_EQ(PercentDecodeOnce(bad), std::nullopt) << bad;
}

// The query and fragment are cut off before decoding, which is why "%3Fv%3D2" stays in the name as
// "?v=2" while a plain "?ignored" goes.
TEST(SchemePaths, AllowedAddressesMapToTheirFolderFileAndType) {
  struct Case {
    const char* uri;
    OrvixHost host;
    // The folder does not follow from the host alone: the two game lists are asked for on the data
    // host but come from Lists.
    OrvixFolder folder;
    // The name inside the folder, decoded; the player page has an empty one. For a bundle the
    // address after "at/" is decoded once as well, so "a%2520b.swf%3Fq" ends as "a%20b.swf?q",
    // with its inner escape kept.
    const char* file;
    // On the data host the type follows the extension in either case, so Icon.PNG is image/png. A
    // movie gets the Flash type whatever its name ends in, even with no extension.
    const char* type;
  } cases[] = {
      {"orvix://data/top.html", OrvixHost::Data, OrvixFolder::Data, "top.html", "text/html; charset=utf-8"},
      {"orvix://data/left.html?x=1#y", OrvixHost::Data, OrvixFolder::Data, "left.html",
       "text/html; charset=utf-8"},
      {"orvix://data/gamelocal.xml", OrvixHost::Data, OrvixFolder::Lists, "gamelocal.xml", "application/xml"},
      {"orvix://data/gamefavorites.xml", OrvixHost::Data, OrvixFolder::Lists, "gamefavorites.xml",
       "application/xml"},
      {"orvix://data/side.css", OrvixHost::Data, OrvixFolder::Data, "side.css", "text/css; charset=utf-8"},
      {"orvix://data/pages/side.js", OrvixHost::Data, OrvixFolder::Data, "pages/side.js",
       "application/javascript; charset=utf-8"},
      {"orvix://data/pages/Icon.PNG", OrvixHost::Data, OrvixFolder::Data, "pages/Icon.PNG", "image/png"},
      {"orvix://data/pages/fold.svg", OrvixHost::Data, OrvixFolder::Data, "pages/fold.svg", "image/svg+xml"},
      {"orvix://data/pages%2Fbar.gif", OrvixHost::Data, OrvixFolder::Data, "pages/bar.gif", "image/gif"},
      {"orvix://ruffle/ruffle.js", OrvixHost::Ruffle, OrvixFolder::Ruffle, "ruffle.js",
       "application/javascript; charset=utf-8"},
      {"orvix://ruffle/826bb0938097485a2c9d.wasm", OrvixHost::Ruffle, OrvixFolder::Ruffle,
       "826bb0938097485a2c9d.wasm", "application/wasm"},
      {"orvix://ruffle/ruffle.js.map", OrvixHost::Ruffle, OrvixFolder::Ruffle, "ruffle.js.map",
       "application/json"},
      {"orvix://player/swf.htm?20240131235959.swf", OrvixHost::Player, OrvixFolder::Player, "",
       "text/html; charset=utf-8"},
      {"orvix://flash/20240131235959.swf", OrvixHost::Flash, OrvixFolder::Flash, "20240131235959.swf",
       "application/x-shockwave-flash"},
      // A downloaded name may hold '?' or '#' (the extension keeps a query); encoded, they are part of it.
      {"orvix://flash/20240131235959.swf%3Fv%3D2", OrvixHost::Flash, OrvixFolder::Flash,
       "20240131235959.swf?v=2", "application/x-shockwave-flash"},
      {"orvix://flash/a%23b.swf?ignored", OrvixHost::Flash, OrvixFolder::Flash, "a#b.swf",
       "application/x-shockwave-flash"},
      // Decoded once: a name that merely looks encoded is looked up as it stands.
      {"orvix://flash/%252e%252e", OrvixHost::Flash, OrvixFolder::Flash, "%2e%2e",
       "application/x-shockwave-flash"},
      {"orvix://flash/%E6%B8%B8%E6%88%8F.swf", OrvixHost::Flash, OrvixFolder::Flash,
       "\xE6\xB8\xB8\xE6\x88\x8F.swf", "application/x-shockwave-flash"},
      {"orvix://flash/no-extension", OrvixHost::Flash, OrvixFolder::Flash, "no-extension",
       "application/x-shockwave-flash"},
      // An opened bundle: its options, and the file the movie reaches at an
      // address (encoded once, as the player page writes it).
      {"orvix://bundle/0123456789abcdef0123456789abcdef/options.json", OrvixHost::Bundle, OrvixFolder::Bundle,
       "0123456789abcdef0123456789abcdef/options.json", "application/json"},
      {"orvix://bundle/0123456789abcdef0123456789abcdef/at/http%3A%2F%2Flocalhost%2Fa%2520b.swf%3Fq", OrvixHost::Bundle,
       OrvixFolder::Bundle, "0123456789abcdef0123456789abcdef/at/http://localhost/a%20b.swf?q",
       "application/octet-stream"},
  };
  for (const auto& c : cases) {
    // Adds the address to each failure reported in this round of the loop, so the checks below
    // need no message of their own.
    SCOPED_TRACE(c.uri);
    OrvixLookup l = ResolveOrvixUri(c.uri);
    // A fatal check, because the lines below read through l.resource. It ends the whole test, so
    // later cases are not tried after a failure here.
    ASSERT_TRUE(l.ok());
    EXPECT_EQ(l.refusal, OrvixRefusal::None);
    EXPECT_EQ(l.resource->host, c.host);
    EXPECT_EQ(l.resource->folder, c.folder);
    EXPECT_EQ(l.resource->file, c.file);
    EXPECT_EQ(l.resource->contentType, c.type);
    // The type is held twice, as a field and as a header, and the two must agree. A missing header
    // shows up as a mismatch too, since operator[] gives an empty text for it.
    EXPECT_EQ(HeadersOf(*l.resource)["Content-Type"], c.type);
  }
}

// The two refusals are kept apart. Denied mostly answers a name of a forbidden form, such as "..",
// a leading dot, a NUL or a broken escape; NotFound answers a well-formed address that is on no
// list, or a wrong host. A trailing slash shows the difference: "top.html/" is just an unknown
// page, but "m.swf/" puts a separator in a movie name.
TEST(SchemePaths, EverythingOffTheAllowlistIsRefused) {
  // Page names and hosts match by case, so TOP.HTML and DATA are not found. A bundle's token is 32
  // lowercase hexadecimal digits; one with capitals or with 16 digits is not found either.
  struct Case {
    const char* uri;
    OrvixRefusal why;
  } cases[] = {
      // Traversal, encoded or not, and separators inside a movie name.
      {"orvix://flash/..", OrvixRefusal::Denied},
      {"orvix://flash/%2e%2e", OrvixRefusal::Denied},
      {"orvix://flash/%2E%2E%2Fsecret.swf", OrvixRefusal::Denied},
      {"orvix://flash/..%2Fsecret.swf", OrvixRefusal::Denied},
      {"orvix://flash/sub%2Fm.swf", OrvixRefusal::Denied},
      {"orvix://flash/sub/m.swf", OrvixRefusal::Denied},
      {"orvix://ruffle/..%2F..%2Fetc%2Fpasswd.js", OrvixRefusal::Denied},
      {"orvix://data/pages/..%2Ftop.html", OrvixRefusal::Denied},
      {"orvix://data/pages/%2e%2e/Config.dat", OrvixRefusal::Denied},
      // Hidden and temporary files, NUL, malformed escapes.
      {"orvix://flash/.m.swf.part", OrvixRefusal::Denied},
      {"orvix://flash/%2Ehidden.swf", OrvixRefusal::Denied},
      {"orvix://data/.side.css", OrvixRefusal::Denied},
      {"orvix://data/pages/.x.js", OrvixRefusal::Denied},
      {"orvix://ruffle/.ruffle.js", OrvixRefusal::Denied},
      {"orvix://flash/m.swf%00.txt", OrvixRefusal::Denied},
      {"orvix://data/top.html%00", OrvixRefusal::Denied},
      {"orvix://flash/m%zz.swf", OrvixRefusal::Denied},
      // Empty names and trailing slashes.
      {"orvix://flash/", OrvixRefusal::NotFound},
      {"orvix://flash/?m.swf", OrvixRefusal::NotFound},
      {"orvix://data/", OrvixRefusal::NotFound},
      {"orvix://data/pages/", OrvixRefusal::Denied},
      {"orvix://data/top.html/", OrvixRefusal::NotFound},
      {"orvix://player/swf.htm/", OrvixRefusal::NotFound},
      {"orvix://flash/m.swf/", OrvixRefusal::Denied},
      {"orvix://data/pages//x.css", OrvixRefusal::Denied},
      // Files of the data folder that are not the pages' own.
      {"orvix://data/Config.dat", OrvixRefusal::NotFound},
      {"orvix://data/Log.dat", OrvixRefusal::NotFound},
      {"orvix://data/other.html", OrvixRefusal::NotFound},
      {"orvix://data/pages/other.html", OrvixRefusal::NotFound},
      {"orvix://data/pages/gamelocal.xml", OrvixRefusal::NotFound},
      {"orvix://data/ruffle/ruffle.js", OrvixRefusal::NotFound},
      {"orvix://data/Flash/m.swf", OrvixRefusal::NotFound},
      {"orvix://data/Flash/swf.htm", OrvixRefusal::NotFound},
      {"orvix://data/TOP.HTML", OrvixRefusal::NotFound},
      // Ruffle serves its code only; the player host its one page.
      {"orvix://ruffle/LICENSE_MIT", OrvixRefusal::NotFound},
      {"orvix://ruffle/package.json", OrvixRefusal::NotFound},
      {"orvix://ruffle/index.html", OrvixRefusal::NotFound},
      {"orvix://player/", OrvixRefusal::NotFound},
      {"orvix://player/other.htm", OrvixRefusal::NotFound},
      {"orvix://player/m.swf", OrvixRefusal::NotFound},
      // The player page beside the movies is not one of them.
      {"orvix://flash/swf.htm", OrvixRefusal::NotFound},
      {"orvix://flash/swf.htm?m.swf", OrvixRefusal::NotFound},
      // Hosts: exactly one of the four, nothing around it.
      {"orvix://DATA/top.html", OrvixRefusal::NotFound},
      {"orvix://data:80/top.html", OrvixRefusal::NotFound},
      {"orvix://x@data/top.html", OrvixRefusal::NotFound},
      {"orvix://other/top.html", OrvixRefusal::NotFound},
      {"orvix:///top.html", OrvixRefusal::NotFound},
      {"orvix://data", OrvixRefusal::NotFound},
      {"orvix:data/top.html", OrvixRefusal::NotFound},
      {"http://data/top.html", OrvixRefusal::NotFound},
      {"", OrvixRefusal::NotFound},
      // A bundle's: its token, then options.json or an address, nothing else.
      {"orvix://bundle/0123456789ABCDEF0123456789abcdef/options.json", OrvixRefusal::NotFound},
      {"orvix://bundle/0123456789abcdef/options.json", OrvixRefusal::NotFound},
      {"orvix://bundle/0123456789abcdef0123456789abcdef/", OrvixRefusal::NotFound},
      {"orvix://bundle/0123456789abcdef0123456789abcdef/at/", OrvixRefusal::NotFound},
      {"orvix://bundle/0123456789abcdef0123456789abcdef/content/game.swf", OrvixRefusal::NotFound},
      {"orvix://bundle/0123456789abcdef0123456789abcdef/ruffle-bundle.toml", OrvixRefusal::NotFound},
      {"orvix://bundle/0123456789abcdef0123456789abcdef/at/file%3A%2F%2F%2Fx%00", OrvixRefusal::Denied},
  };
  for (const auto& c : cases) {
    OrvixLookup l = ResolveOrvixUri(c.uri);
    // The text after << is evaluated when the check fails, that is when the lookup succeeded, so
    // l.resource is there to be read.
    EXPECT_FALSE(l.ok()) << c.uri << " gave " << l.resource->file;
    EXPECT_EQ(l.refusal, c.why) << c.uri;
  }
}

// The maps are compared whole, so an extra header fails a case just as a missing one does.
TEST(SchemePaths, HeadersPerHost) {
  using H = std::map<std::string, std::string>;
  // The lists carry no-store, so a browser keeps no copy and asks again. Ruffle's files may be
  // read from any origin, movies from the player's alone. The name m.html shows why movies need
  // more: nosniff holds the browser to the declared type instead of guessing HTML from the
  // content, and the sandbox policy would strip scripts and origin from a document made of it.
  struct Case {
    const char* uri;
    H headers;
  } cases[] = {
      {"orvix://data/top.html", H{{"Content-Type", "text/html; charset=utf-8"}}},
      {"orvix://data/gamelocal.xml", H{{"Content-Type", "application/xml"}, {"Cache-Control", "no-store"}}},
      {"orvix://data/gamefavorites.xml",
       H{{"Content-Type", "application/xml"}, {"Cache-Control", "no-store"}}},
      {"orvix://ruffle/x.wasm",
       H{{"Content-Type", "application/wasm"}, {"Access-Control-Allow-Origin", "*"}}},
      {"orvix://player/swf.htm", H{{"Content-Type", "text/html; charset=utf-8"}}},
      {"orvix://flash/m.html", H{{"Content-Type", "application/x-shockwave-flash"},
                                 {"Access-Control-Allow-Origin", "orvix://player"},
                                 {"X-Content-Type-Options", "nosniff"},
                                 {"Content-Security-Policy", "sandbox"}}},
  };
  for (const auto& c : cases) {
    OrvixLookup l = ResolveOrvixUri(c.uri);
    ASSERT_TRUE(l.ok()) << c.uri;
    EXPECT_EQ(HeadersOf(*l.resource), c.headers) << c.uri;
  }
}

// The addresses here all resolve; what varies is who asks. A movie needs both the player's origin
// and a view that shows the player page, and either one alone is refused.
TEST(SchemePaths, MoviesGoOnlyToThePlayerPageAskingFromItsOwnOrigin) {
  // The query of the view's address is not what grants the movie: the second case has none and is
  // served too.
  const std::string player = "orvix://player/swf.htm?m.swf";
  struct Case {
    const char* uri;
    // The origin is compared as exact text, so a port or capitals make it another one, and "null"
    // does not count. An empty origin stands for a request that sent none.
    std::string origin, viewUri;
    bool served;
  } cases[] = {
      {"orvix://flash/m.swf", "orvix://player", player, true},
      {"orvix://flash/m.swf", "orvix://player", "orvix://player/swf.htm", true},
      // No Origin: a no-cors load (element, fetch, navigation) from anywhere.
      {"orvix://flash/m.swf", "", player, false},
      {"orvix://flash/m.swf", "", "http://127.0.0.1:8000/game.html", false},
      {"orvix://flash/m.swf", "null", player, false},
      {"orvix://flash/m.swf", "http://127.0.0.1:8000", player, false},
      {"orvix://flash/m.swf", "orvix://data", player, false},
      {"orvix://flash/m.swf", "orvix://player:80", player, false},
      {"orvix://flash/m.swf", "orvix://PLAYER", player, false},
      // The player page framed by another page asks from the right origin
      // in a view that is not its own.
      {"orvix://flash/m.swf", "orvix://player", "http://127.0.0.1:8000/game.html", false},
      {"orvix://flash/m.swf", "orvix://player", "orvix://data/left.html", false},
      {"orvix://flash/m.swf", "orvix://player", "orvix://flash/m.swf", false},
      {"orvix://flash/m.swf", "orvix://player", "", false},
      // An opened bundle's files go where movies go.
      {"orvix://bundle/0123456789abcdef0123456789abcdef/options.json", "orvix://player", player, true},
      {"orvix://bundle/0123456789abcdef0123456789abcdef/at/x", "orvix://player", player, true},
      {"orvix://bundle/0123456789abcdef0123456789abcdef/at/x", "", player, false},
      {"orvix://bundle/0123456789abcdef0123456789abcdef/options.json", "http://127.0.0.1:8000",
       "http://127.0.0.1:8000/game.html", false},
      {"orvix://bundle/0123456789abcdef0123456789abcdef/at/x", "orvix://player", "http://127.0.0.1:8000/game.html",
       false},
      // Other hosts follow their own rules.
      {"orvix://ruffle/ruffle.js", "", "http://127.0.0.1:8000/game.html", true},
      {"orvix://player/swf.htm", "", "orvix://player/swf.htm?m.swf", true},
      {"orvix://data/left.html", "", "orvix://data/left.html", true},
  };
  // The player flag and the bound movie are the same for each case, which leaves the origin and
  // the view's address to decide. The bundle cases are served although the view is bound to m.swf,
  // so a bundle's files are not matched against that name.
  for (const auto& c : cases) {
    OrvixLookup l = ResolveOrvixUri(c.uri);
    ASSERT_TRUE(l.ok()) << c.uri;
    // Asked in a player view bound to that movie.
    EXPECT_EQ(OrvixMayRead(*l.resource, {c.origin, c.viewUri, true, "m.swf"}), c.served)
        << c.uri << " from " << c.origin << " in " << c.viewUri;
  }
}

// Here the origin and the view's address are right throughout, and the binding decides. A kept
// game is its movie, its .json and its .files folder, tied together by the stamp. The "-1" belongs
// to the stamp, so 20240131235959-1.json goes with 20240131235959-1.swf and not with
// 20240131235959.swf.
TEST(SchemePaths, APlayerReadsOnlyTheKeptGameItsViewIsBoundTo) {
  // This address names a game in its query, yet a view bound to mygame.swf is refused that game's
  // movie: the bound name counts, not the address.
  const std::string player = "orvix://player/swf.htm?20240131235959.swf";
  struct Case {
    const char* uri;
    // Needed besides the right address: without it even the player page itself is refused. With it
    // the page is served before a game is bound, as it has to load first.
    bool playerView;
    // A query kept in the movie's name does not loosen the tie: "20240131235959.swf?v=2" still
    // goes with 20240131235959.json. A name without a stamp has no metadata, so mygame.json counts
    // as another movie and is refused to mygame.swf.
    const char* bound;  // the movie of the view's kept game; "" for none
    bool served;
  } cases[] = {
      {"orvix://flash/20240131235959.swf", true, "20240131235959.swf", true},
      {"orvix://flash/20240131235959.json", true, "20240131235959.swf", true},
      {"orvix://flash/20240131235959.files/0000-a.png", true, "20240131235959.swf", true},
      {"orvix://flash/20240131235959-1.swf", true, "20240131235959-1.swf", true},
      {"orvix://flash/20240131235959-1.json", true, "20240131235959-1.swf", true},
      {"orvix://flash/20240131235959.swf%3Fv%3D2", true, "20240131235959.swf?v=2", true},
      {"orvix://flash/20240131235959.json", true, "20240131235959.swf?v=2", true},
      {"orvix://flash/mygame.swf", true, "mygame.swf", true},
      // Another game's movie, metadata or files.
      {"orvix://flash/20240101000000.swf", true, "20240131235959.swf", false},
      {"orvix://flash/20240101000000.json", true, "20240131235959.swf", false},
      {"orvix://flash/20240101000000.files/0000-a.png", true, "20240131235959.swf", false},
      {"orvix://flash/20240131235959-1.json", true, "20240131235959.swf", false},
      {"orvix://flash/20240131235959.json", true, "20240131235959-1.swf", false},
      {"orvix://flash/20240131235959.swf", true, "mygame.swf", false},
      {"orvix://flash/mygame.json", true, "mygame.swf", false},
      // A player given no game yet, and a view the program made no player.
      {"orvix://flash/20240131235959.swf", true, "", false},
      {"orvix://flash/20240131235959.swf", false, "20240131235959.swf", false},
      {"orvix://player/swf.htm", true, "", true},
      {"orvix://player/swf.htm", false, "", false},
      {"orvix://player/swf.htm", false, "20240131235959.swf", false},
  };
  for (const auto& c : cases) {
    OrvixLookup l = ResolveOrvixUri(c.uri);
    // Each address resolves, so a false below comes from the reading rule and not from a failed
    // lookup.
    ASSERT_TRUE(l.ok()) << c.uri;
    EXPECT_EQ(OrvixMayRead(*l.resource, {"orvix://player", player, c.playerView, c.bound}), c.served)
        << c.uri << " bound to " << c.bound << (c.playerView ? "" : ", no player");
  }
  // Scheme, host and path make the player page. The query is free: none, a movie's name or a local
  // token.
  for (const char* uri : {"orvix://player/swf.htm", "orvix://player/swf.htm?20240131235959.swf",
                          "orvix://player/swf.htm?local=0123456789abcdef0123456789abcdef"})
    EXPECT_TRUE(IsPlayerPageAddress(uri)) << uri;
  // Each differs from the player page in one part: the path, the host, both of these, the scheme,
  // or the page name left out.
  for (const char* uri : {"orvix://player/other.htm", "orvix://flash/swf.htm", "orvix://data/left.html",
                          "http://player/swf.htm", "orvix://player/", "orvix://player"})
    EXPECT_FALSE(IsPlayerPageAddress(uri)) << uri;
}

// Files stored beside a movie resolve by the form of their name: a stamp of 14 digits with an
// optional "-n", then ".files/", four digits, a dash and a name. An encoded slash between folder
// and name does as well as a plain one.
TEST(SchemePaths, AKeptGamesFilesAndMetadataAreServedUnderTheirStoredNamesOnly) {
  using H = std::map<std::string, std::string>;
  const H flash = {{"Access-Control-Allow-Origin", "orvix://player"},
                   {"X-Content-Type-Options", "nosniff"},
                   {"Content-Security-Policy", "sandbox"}};
  // Builds the expected headers from the shared three plus a type. It works on a copy, so one
  // case's type does not reach the next.
  auto with = [&](const char* type) {
    H h = flash;
    h["Content-Type"] = type;
    return h;
  };
  struct Case {
    const char* uri;
    const char* file;
    // For a stored file this is the game's .json, found by swapping the ending:
    // 20240131235959-3.files/0000-file gives 20240131235959-3.json. Until the recorded type is
    // set, the file goes out as application/octet-stream.
    const char* metadata;  // where the type is recorded; "" for a fixed type
    H headers;
    // Passed below as the bound movie, so the binding is met in each case and a refusal must come
    // from the origin or the view.
    const char* game;  // the movie of the kept game it belongs to
  } cases[] = {
      {"orvix://flash/20240131235959.json", "20240131235959.json", "", with("application/json"),
       "20240131235959.swf"},
      {"orvix://flash/20240131235959-2.json", "20240131235959-2.json", "", with("application/json"),
       "20240131235959-2.swf"},
      {"orvix://flash/20240131235959.files/0007-level2.swf", "20240131235959.files/0007-level2.swf",
       "20240131235959.json", with("application/octet-stream"), "20240131235959.swf"},
      {"orvix://flash/20240131235959-3.files%2F0000-file", "20240131235959-3.files/0000-file",
       "20240131235959-3.json", with("application/octet-stream"), "20240131235959-3.swf"},
      // Other .json names are no metadata: movies, as every other download.
      {"orvix://flash/mine.json", "mine.json", "", with("application/x-shockwave-flash"), "mine.json"},
      {"orvix://flash/20240131235959.swf.json", "20240131235959.swf.json", "",
       with("application/x-shockwave-flash"), "20240131235959.swf.json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    OrvixLookup l = ResolveOrvixUri(c.uri);
    ASSERT_TRUE(l.ok());
    EXPECT_EQ(l.resource->host, OrvixHost::Flash);
    EXPECT_EQ(l.resource->folder, OrvixFolder::Flash);
    EXPECT_EQ(l.resource->file, c.file);
    EXPECT_EQ(l.resource->metadata, c.metadata);
    EXPECT_EQ(HeadersOf(*l.resource), c.headers);
    // The same rule as for movies: the player page only.
    EXPECT_TRUE(
        OrvixMayRead(*l.resource, {"orvix://player", "orvix://player/swf.htm?20240131235959.swf", true, c.game}));
    // The three refusals spoil one thing each: no origin, a view showing a foreign page, and a
    // foreign origin.
    EXPECT_FALSE(OrvixMayRead(*l.resource, {"", "orvix://player/swf.htm", true, c.game}));
    EXPECT_FALSE(OrvixMayRead(*l.resource, {"orvix://player", "http://127.0.0.1:8000/game.html", true, c.game}));
    EXPECT_FALSE(OrvixMayRead(*l.resource, {"http://127.0.0.1:8000", "orvix://player/swf.htm", true, c.game}));
  }

  // These miss the stored form by little; "2024013123595", for one, has 13 digits instead of 14.
  // What misses it is a movie name with a separator in it, hence Denied and not NotFound.
  for (const char* uri : {
           "orvix://flash/20240131235959.files/level2.swf",   // not the stored form
           "orvix://flash/20240131235959.files/0007-CON",      // a device name alone
           "orvix://flash/20240131235959.files/0007-.x",       // hidden
           "orvix://flash/20240131235959.files/..",
           "orvix://flash/20240131235959.files/%2e%2e",
           "orvix://flash/20240131235959.files/0007-a/b",     // deeper
           "orvix://flash/20240131235959.files/",
           "orvix://flash/20240131235959.files/0007-a%00",
           "orvix://flash/mine.files/0007-a",                  // no stamp
           "orvix://flash/2024013123595.files/0007-a",
           "orvix://flash/20240131235959.swf.files/0007-a",
           "orvix://flash/20240131235959/0007-a",
           "orvix://flash/..%2F20240131235959.files%2F0007-a",
           "orvix://flash/.20240131235959.files/0007-a",
       }) {
    OrvixLookup l = ResolveOrvixUri(uri);
    EXPECT_FALSE(l.ok()) << uri << " gave " << l.resource->file;
    EXPECT_EQ(l.refusal, OrvixRefusal::Denied) << uri;
  }

  // Setting a type must change the field and replace the header. Adding a second Content-Type
  // instead would make HeadersOf report it twice.
  OrvixLookup l = ResolveOrvixUri("orvix://flash/20240131235959.files/0000-a.png");
  SetContentType(*l.resource, "image/png");
  EXPECT_EQ(l.resource->contentType, "image/png");
  EXPECT_EQ(HeadersOf(*l.resource), with("image/png"));
}

// The page texts follow the view's address: it must show one of the program's HTML pages. Being on
// the data host is not enough, as the list and the picture there show.
TEST(SchemePaths, PageTextsGoOnlyToViewsShowingTheProgramsOwnPages) {
  OrvixLookup texts = ResolveOrvixUri("orvix://texts/texts.js");
  ASSERT_TRUE(texts.ok());
  EXPECT_EQ(texts.resource->host, OrvixHost::Texts);
  EXPECT_EQ(texts.resource->folder, OrvixFolder::Texts);
  EXPECT_EQ(HeadersOf(*texts.resource)["Content-Type"], "application/javascript; charset=utf-8");
  struct Case {
    const char* viewUri;
    bool served;
  } cases[] = {
      {"orvix://data/top.html", true},
      {"orvix://data/left.html", true},
      {"orvix://player/swf.htm?m.swf", true},
      {"http://127.0.0.1:8000/game.html", false},
      {"about:blank", false},
      {"", false},
      {"orvix://data/gamelocal.xml", false},
      {"orvix://data/pages/star.svg", false},
      {"orvix://flash/m.swf", false},
      {"orvix://ruffle/ruffle.js", false},
      {"orvix://texts/texts.js", false},
  };
  // The origin is empty and the last two fields are left at their defaults, so the player page
  // gets its texts without being marked as a player here.
  for (const auto& c : cases)
    EXPECT_EQ(OrvixMayRead(*texts.resource, {"", c.viewUri}), c.served) << c.viewUri;
  // Only the one table, by its one name.
  for (const char* off : {"orvix://texts/en.js", "orvix://texts/", "orvix://texts/../texts.js",
                          "orvix://texts/texts.json", "orvix://texts/%2e%2e/top.html"})
    EXPECT_FALSE(ResolveOrvixUri(off).ok()) << off;
}

// A picture's name must be a stamp, with or without "-n", followed by ".png" in small letters. A
// movie's own name, such as mine.png, is not enough.
TEST(SchemePaths, AKeptGamesPictureGoesToTheSideListByItsStampAlone) {
  for (const char* stamp : {"20240131235959", "20240131235959-12"}) {
    const std::string name = std::string(stamp) + ".png";
    OrvixLookup l = ResolveOrvixUri("orvix://data/pictures/" + name);
    ASSERT_TRUE(l.ok()) << name;
    EXPECT_EQ(l.resource->host, OrvixHost::Data);
    EXPECT_EQ(l.resource->folder, OrvixFolder::Pictures);
    EXPECT_EQ(l.resource->file, name);
    // No header lets another origin read the picture, unlike the movies, which name the player.
    EXPECT_EQ(HeadersOf(*l.resource),
              (std::map<std::string, std::string>{{"Content-Type", "image/png"}, {"X-Content-Type-Options", "nosniff"}}));
  }
  // Near misses: a stamp of 13 digits, the suffix "-0" where "-12" is good, capitals in the
  // ending, a second ending, a leading dot, and ways up or down the folders.
  for (const char* off : {"orvix://data/pictures/20240131235959.swf", "orvix://data/pictures/20240131235959.json",
                          "orvix://data/pictures/20240131235959.PNG", "orvix://data/pictures/2024013123595.png",
                          "orvix://data/pictures/20240131235959-0.png", "orvix://data/pictures/mine.png",
                          "orvix://data/pictures/.20240131235959.png", "orvix://data/pictures/20240131235959.png.png",
                          "orvix://data/pictures/..%2F20240131235959.png", "orvix://data/pictures/../gamelocal.xml",
                          "orvix://data/pictures/sub/20240131235959.png", "orvix://data/pictures/swf.htm",
                          "orvix://data/pictures/20240131235959.files%2F0000-a.png", "orvix://data/pictures/"}) {
    OrvixLookup l = ResolveOrvixUri(off);
    // Asks just that no such address leads into Pictures, so a refusal of either kind passes, and
    // so would a resource from another folder. The && keeps l.resource from being read after a
    // refusal.
    EXPECT_FALSE(l.ok() && l.resource->folder == OrvixFolder::Pictures) << off;
  }
  // Only to the side list's page, as its view's own document.
  OrvixLookup picture = ResolveOrvixUri("orvix://data/pictures/20240131235959.png");
  // Fatal for the same reason as above: the loop below reads through picture.resource.
  ASSERT_TRUE(picture.ok());
  // Unlike a movie, a picture is served without an origin, as an image element asks for it; the
  // view's address decides. It must be left.html, whose query and fragment are ignored, and
  // top.html on the same host is refused.
  const struct {
    const char* origin;
    const char* viewUri;
    bool served;
  } asked[] = {
      {"", "orvix://data/left.html", true},
      {"orvix://data", "orvix://data/left.html?x#y", true},
      {"", "orvix://data/top.html", false},
      {"orvix://player", "orvix://player/swf.htm?20240131235959.swf", false},
      {"", "http://127.0.0.1:8000/game.html", false},
      {"", "orvix://start/index.html", false},
      {"", "orvix://flash/20240131235959.swf", false},
      {"", "", false},
  };
  for (const auto& a : asked)
    EXPECT_EQ(OrvixMayRead(*picture.resource, {a.origin, a.viewUri}), a.served) << a.viewUri;
}
