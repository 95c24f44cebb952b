// The text rules of Ruffle bundles: paths, addresses, ruffle-bundle.toml,
// FlashVars and Orvix's file of saves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bundle/BundleFormat.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The reason `text` is refused as ruffle-bundle.toml, or "" when it is read.
std::string InfoRefusal(const std::string& text) {
  // Only the exception matters, so the parsed result is dropped. The entry is checked with EXPECT,
  // which does not stop the test, so the reason still reaches the caller. An exception of another
  // type is not caught and fails the test.
  try {
    ParseBundleInfo(text);
    return "";
  } catch (const BundleRefused& e) {
    EXPECT_EQ(e.Entry(), "ruffle-bundle.toml");
    return e.Reason();
  }
}

// Works as InfoRefusal does, for the file of saves: "" means that the text was read, and the
// refusal must name orvix-saves.json as its entry.
std::string SavesRefusal(const std::string& text) {
  try {
    ReadBundleSaves(text);
    return "";
  } catch (const BundleRefused& e) {
    EXPECT_EQ(e.Entry(), "orvix-saves.json");
    return e.Reason();
  }
}

}  // namespace

TEST(BundleFormat, PathsStayInsideTheirFolder) {
  struct Case {
    std::string path;
    std::string fault;  // a part of the reason; "" for a sound path
  };
  // The literal with \x01 is split because a following b would be read as one more hex digit. The
  // bytes c0 af are an overlong form of '/', which valid UTF-8 does not allow. The name of 1,025
  // letters also breaks the limit of 255 for one part, yet the limit for the whole path must be
  // the one reported.
  const std::vector<Case> cases = {
      {"game.swf", ""},
      {"example.com/games/tetris.swf", ""},
      {"127.0.0.1:8080/x y.swf", ""},
      {"[::1]/a.swf", ""},
      {"ünïcode/名字.swf", ""},
      {"../x", "leads out"},
      {"a/../../x", "leads out"},
      {"a/..", "leads out"},
      {"/etc/passwd", "absolute"},
      {"C:/Windows/x", "absolute"},
      {"a\\..\\x", "backslash"},
      {"a//b", "empty part"},
      {"a/", "empty part"},
      {"./a", "\".\" part"},
      {"", "empty name"},
      {"a\x01"
       "b",
       "control character"},
      {"a\nb", "control character"},
      {"bad\xff"
       "name",
       "not valid UTF-8"},
      {"over\xc0\xaflong", "not valid UTF-8"},
      {std::string(256, 'a'), "longer than 255"},
      {std::string(1025, 'a'), "longer than 1,024"},
  };
  for (const Case& c : cases) {
    std::string fault = BundlePathFault(c.path);
    if (c.fault.empty()) {
      EXPECT_EQ(fault, "") << c.path;
    } else {
      // The tables hold only a part of each reason, so the wording around it may change without
      // breaking the test.
      EXPECT_NE(fault.find(c.fault), std::string::npos) << c.path << ": " << fault;
    }
  }
  std::string deep;
  // 33 times "d/" puts x below 33 folders, one more than allowed. Cutting four characters off the
  // front below removes two of them, and a path 31 folders deep is sound.
  for (int i = 0; i < 33; ++i) deep += "d/";
  EXPECT_NE(BundlePathFault(deep + "x").find("32 folders"), std::string::npos);
  EXPECT_EQ(BundlePathFault(deep.substr(4) + "x"), "");
}

TEST(BundleFormat, PathsThatCannotLieInOneTreeClash) {
  struct Case {
    std::vector<std::pair<std::string, bool>> added;  // path, is a folder
    std::string fault;                                // of the last; "" when all fit
  };
  // A folder may be added again, a file may not. Folders also come into being through the files in
  // them: content/a/b makes content/a a folder, so a later file of that name clashes, and Data and
  // data clash although neither was added by itself.
  const std::vector<Case> cases = {
      {{{"content/a.swf", false}, {"content/b.swf", false}}, ""},
      {{{"content/a", true}, {"content/a", true}, {"content/a/b", false}}, ""},
      {{{"content/a.swf", false}, {"content/a.swf", false}}, "appears twice"},
      {{{"content/Game.swf", false}, {"content/game.swf", false}}, "differs only in case from content/Game.swf"},
      // The same name in two Unicode forms (é composed, and e with an accent).
      {{{"content/caf\xc3\xa9.swf", false}, {"content/cafe\xcc\x81.swf", false}}, "differs only in case"},
      {{{"content/Data/a.xml", false}, {"content/data/b.xml", false}}, "its folder content/data differs only in case"},
      {{{"content/a", false}, {"content/a/b", false}}, "lies inside content/a, which is a file"},
      {{{"content/a/b", false}, {"content/a", false}}, "is a file where a folder"},
  };
  for (const Case& c : cases) {
    // Each case starts with an empty set, since a path is judged against those added before it.
    BundlePathSet set;
    std::string fault;
    // Each call overwrites the fault, so only that of the last path is compared; the order of the
    // paths in a case therefore matters.
    for (const auto& [path, folder] : c.added) fault = folder ? set.AddFolder(path) : set.AddFile(path);
    if (c.fault.empty()) {
      EXPECT_EQ(fault, "") << c.added.back().first;
    } else {
      EXPECT_NE(fault.find(c.fault), std::string::npos) << c.added.back().first << ": " << fault;
    }
  }
}

TEST(BundleFormat, UrlNamesAFileInsideContentOrAMovieAddress) {
  // For a url that is accepted, one of path and address is filled and the other must stay empty.
  struct Case {
    std::string url;
    std::string path;     // in content/, for a file: url
    std::string address;  // for http(s)
    std::string fault;    // a part of the reason
  };
  // Escapes are decoded before the path is judged: %2e%2e leads out just as ".." does, and %FF is
  // no valid UTF-8. An encoded '/' is refused rather than decoded, as it would turn one name into
  // two parts. The scheme may be in any case while the path keeps its own, and the query and
  // fragment are not part of the path.
  const std::vector<Case> cases = {
      {"file:///game.swf", "game.swf", "", ""},
      {"FILE:///Game.swf", "Game.swf", "", ""},
      {"file:///example.com/games/my%20game.swf?level=2#x", "example.com/games/my game.swf", "", ""},
      {"file:///%E5%90%8D.swf", "名.swf", "", ""},
      {"https://ruffle.rs/demo/logo-anim.swf", "", "https://ruffle.rs/demo/logo-anim.swf", ""},
      {"http://127.0.0.1:8080/game.swf", "", "http://127.0.0.1:8080/game.swf", ""},
      {"file:///../x", "", "", "leads out"},
      {"file:///a/%2e%2e/%2E%2E/x", "", "", "leads out"},
      {"file:///a%2Fb.swf", "", "", "encoded '/'"},
      {"file:///a%00.swf", "", "", "encoded '/' or NUL"},
      {"file:///a%zz.swf", "", "", "broken escape"},
      {"file:///a\\..\\x", "", "", "backslash"},
      {"file:///", "", "", "names no file"},
      {"file:///games/", "", "", "empty part"},
      {"file:///%FF.swf", "", "", "not valid UTF-8"},
      {"file://evil.example/game.swf", "", "", "not of the form file:///"},
      {"file:/game.swf", "", "", "not of the form file:///"},
      {"javascript:alert(1)", "", "", "the scheme javascript:, which Orvix does not open"},
      {"data:application/x-shockwave-flash;base64,RldT", "", "", "the scheme data:,"},
      {"orvix://flash/20240101000000.swf", "", "", "the scheme orvix:,"},
      {"ftp://example.com/game.swf", "", "", "the scheme ftp:,"},
      {"game.swf", "", "", "not an absolute address"},
      {"invalid", "", "", "not an absolute address"},
      {"http:///nohost.swf", "", "", "with a host"},
      {"http://a.com/a b.swf", "", "", "space"},
      {"http://a.com/" + std::string(2048, 'a'), "", "", "longer than 2,048"},
  };
  for (const Case& c : cases) {
    BundleUrlCheck check = CheckBundleUrl(c.url);
    if (c.fault.empty()) {
      // Has to be an ASSERT, because the next lines read through the target, which is empty when
      // the url was refused.
      ASSERT_TRUE(check.target) << c.url << ": " << check.fault;
      EXPECT_EQ(check.target->path, c.path) << c.url;
      EXPECT_EQ(check.target->address, c.address) << c.url;
    } else {
      EXPECT_FALSE(check.target) << c.url;
      EXPECT_NE(check.fault.find(c.fault), std::string::npos) << c.url << ": " << check.fault;
    }
  }
  // The address of a path is the url that names it.
  for (std::string path : {"game.swf", "example.com/a b/ü%#?.swf", "[::1]:8080/x.swf"}) {
    // Goes from path to url and back. The '%', '#' and '?' in the second path have to be escaped
    // on the way out; left as they are, '#' and '?' would end the path early when the url is read.
    BundleUrlCheck check = CheckBundleUrl(BundleFileUrl(path));
    ASSERT_TRUE(check.target) << path << ": " << check.fault;
    EXPECT_EQ(check.target->path, path);
  }
}

TEST(BundleFormat, InfoWithoutNameOrUrlOrNotTomlIsRefused) {
  struct Case {
    std::string text;
    std::string reason;  // a part of it
  };
  const std::vector<Case> cases = {
      {"???", "is not valid TOML (line 1"},
      {"[bundle]\nname = \"a\"\nname = \"b\"\nurl = \"file:///a.swf\"\n", "is not valid TOML (line 3"},
      {"", "has no [bundle] table"},
      {"bundle = 3\n", "has no [bundle] table"},
      {"[bundle]\n", "has no bundle.name"},
      {"[bundle]\nname = 1234\nurl = \"file:///a.swf\"\n", "bundle.name is a integer, not a string"},
      {"[bundle]\nname = \"Cool Game!\"\n", "has no bundle.url"},
      {"[bundle]\nname = \"Cool Game!\"\nurl = 1234\n", "bundle.url is a integer, not a string"},
      {"[bundle]\nname = \"Cool Game!\"\nurl = \"invalid\"\n", "bundle.url is not an absolute address"},
      {"[bundle]\nname = \"Cool Game!\"\nurl = \"file:///../x\"\n", "bundle.url names no file inside content/"},
      {"[bundle]\nname = \"Cool Game!\"\nurl = \"javascript:alert(1)\"\n", "does not open"},
      {"[bundle]\nname = \"  \"\nurl = \"file:///a.swf\"\n", "bundle.name is empty"},
      {"[bundle]\nname = \"bell\\u0007\"\nurl = \"file:///a.swf\"\n", "control character"},
      {"[bundle]\nname = \"nul\\u0000\"\nurl = \"file:///a.swf\"\n", "control character"},
      {"[bundle]\nname = \"" + std::string(1025, 'n') + "\"\nurl = \"file:///a.swf\"\n", "longer than 1,024"},
      {"[bundle]\nname = \"caf\xe9\"\nurl = \"file:///a.swf\"\n", "is not valid UTF-8"},
      {"# " + std::string(1u << 20, 'x') + "\n", "larger than 1 MiB"},
  };
  for (const Case& c : cases) {
    std::string reason = InfoRefusal(c.text);
    // The text is cut to 80 characters in the message, as one case is more than 1 MiB long.
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.text.substr(0, 80) << ": " << reason;
  }
  // The two accepted forms: bundle as a table with a header, and bundle as an inline table on one
  // line.
  EXPECT_EQ(InfoRefusal("[bundle]\nname = \"Super Mario 63\"\nurl = \"file:///game.swf\"\n"), "");
  EXPECT_EQ(InfoRefusal("bundle = { name = \"Inline\", url = \"https://ruffle.rs/demo/logo-anim.swf\" }\n"), "");
}

TEST(BundleFormat, PlayerOptionsAreReadAsRuffleTypesThem) {
  // Nearly every option has a sound value here, to be compared as a whole below. Mixed in are
  // fields that are not known (author, cookie, extra) and a parameter that is no string, each of
  // which must end up as a warning only.
  const BundleInfo info = ParseBundleInfo(R"toml(
[bundle]
name = "Player Options Example"
url = "file:///example.swf"
author = "someone"

[player]
script_timeout = 1.5
base_url = "file:///example/path/"
quality = "LOW"
align = "bottom_right"
force_align = true
scale_mode = "no_border"
force_scale_mode = false
upgrade_http_to_https = true
load_behavior = "delayed"
letterbox = "fullscreen"
spoof_url = "https://ruffle.rs/spoofed_file.swf"
version = 26
runtime = "air"
frame_rate = 30
mock_external_interface = true
cookie = "x"

[player.parameters]
value1 = "Hello"
"two words" = "World!"
bad = true

[extra]
)toml");
  EXPECT_EQ(info.name, "Player Options Example");
  EXPECT_EQ(info.target.path, "example.swf");
  BundlePlayer expected;
  // The parameters come back ordered by name, not as written: "two words" stands before "value1".
  // The boolean one is missing, as it is not turned into text.
  expected.parameters = {{"two words", "World!"}, {"value1", "Hello"}};
  expected.scriptTimeout = 1.5;
  expected.baseUrl = "file:///example/path/";
  // The file says "LOW"; quality is matched without regard to case and kept in lower case. That
  // does not hold for align, where "CENTER" is refused further down.
  expected.quality = "low";
  expected.align = "bottom_right";
  expected.forceAlign = true;
  expected.scaleMode = "no_border";
  expected.forceScaleMode = false;
  expected.upgradeHttpToHttps = true;
  expected.loadBehavior = "delayed";
  expected.letterbox = "fullscreen";
  expected.spoofUrl = "https://ruffle.rs/spoofed_file.swf";
  expected.version = 26;
  expected.runtime = "air";
  // The file gives the integer 30, which is accepted and kept as a floating-point number.
  expected.frameRate = 30.0;
  expected.mockExternalInterface = true;
  EXPECT_EQ(info.player, expected);
  // The whole list is compared, so the order counts too: here the unknown fields come first and
  // the invalid value after them.
  EXPECT_EQ(info.warnings, (std::vector<std::string>{
                               "Unknown field bundle.author ignored",
                               "Unknown field extra ignored",
                               "Unknown field player.cookie ignored",
                               "Invalid player.parameters.bad: expected string but found boolean",
                           }));

  // Values of the wrong type or outside Ruffle's sets are left out, each
  // with a warning; the bundle still opens.
  const BundleInfo odd = ParseBundleInfo(R"toml(
[bundle]
name = "Odd"
url = "file:///a.swf"
[player]
script_timeout = true
base_url = "javascript:alert(1)"
quality = "fabulous"
align = "CENTER"
scale_mode = 3
load_behavior = "fast"
letterbox = true
spoof_url = "invalid"
version = "air"
frame_rate = -5
mock_external_interface = 1
parameters = "a=1"
)toml");
  // Equal to a default BundlePlayer, so no refused value may leave a trace, not even a partly
  // converted one.
  EXPECT_EQ(odd.player, BundlePlayer{});
  // The warnings follow the names of the fields in alphabetical order, not their order in the
  // text, where script_timeout comes first. The frame rate of -5 is shown as a floating-point
  // number, with six decimals.
  EXPECT_EQ(odd.warnings, (std::vector<std::string>{
                              "Invalid player.align: unsupported value \"CENTER\"",
                              "Invalid player.base_url: unsupported value \"javascript:alert(1)\"",
                              "Invalid player.frame_rate: unsupported value \"-5.000000\"",
                              "Invalid player.letterbox: expected string but found boolean",
                              "Invalid player.load_behavior: unsupported value \"fast\"",
                              "Invalid player.mock_external_interface: expected boolean but found integer",
                              "Invalid player.parameters: expected table but found string",
                              "Invalid player.quality: unsupported value \"fabulous\"",
                              "Invalid player.scale_mode: expected string but found integer",
                              "Invalid player.script_timeout: expected float or integer but found boolean",
                              "Invalid player.spoof_url: unsupported value \"invalid\"",
                              "Invalid player.version: expected integer but found string",
                          }));
  // The line for player has to stand before [bundle]; after that header it would be the field
  // bundle.player instead.
  EXPECT_EQ(ParseBundleInfo("player = 1\n[bundle]\nname = \"x\"\nurl = \"file:///a.swf\"\n").warnings,
            (std::vector<std::string>{"Invalid player: expected table but found integer"}));
}

TEST(BundleFormat, FlashVarsAreDecodedAsFormsAreAndBack) {
  // The text is split at '&' and '=' before it is decoded, so %26%3D becomes the value "&=". A '+'
  // is a space, a name without '=' gets an empty value, and the gap in "&&" gives no pair. The
  // lone '%' of "100%" stays as it is, but bytes that are not UTF-8 refuse the pair, which is then
  // reported undecoded.
  FlashVarsParse p = ParseFlashVars("level=3&name=J%C3%BCrgen+K&empty=&bare&&pct=100%&bad=%FF&amp=%26%3D");
  EXPECT_EQ(p.pairs,
            (Pairs{{"level", "3"}, {"name", "Jürgen K"}, {"empty", ""}, {"bare", ""}, {"pct", "100%"}, {"amp", "&="}}));
  EXPECT_EQ(p.refused, (std::vector<std::string>{"bad=%FF"}));
  EXPECT_EQ(ParseFlashVars("n=a%00b").refused, (std::vector<std::string>{"n=a%00b"}));

  // Names and values that hold the separators themselves, and an empty name. A space is written as
  // %20 and a real '+' as %2B, so that reading the text back cannot mistake one for the other.
  const Pairs odd = {{"a b", "c&d=e"}, {"ü", "+%"}, {"", "empty name"}};
  EXPECT_EQ(FormatFlashVars(odd), "a%20b=c%26d%3De&%C3%BC=%2B%25&=empty%20name");
  EXPECT_EQ(ParseFlashVars(FormatFlashVars(odd)).pairs, odd);
}

TEST(BundleFormat, AddressesOfTheMovieHostMapUnderContent) {
  const std::string movie = "http://example.com/games/tetris.swf";
  struct Case {
    std::string movie;
    std::string address;
    std::string path;   // "" when it cannot be mapped
    std::string fault;  // a part of the reason
  };
  // The first folder is the movie's host, with the port only when it is not the scheme's default:
  // port 80 is dropped for http and 443 for https, while 8080 stays. Another scheme or port counts
  // as another host. The host is compared without regard to case, and ".." is resolved before the
  // path is made. An address with a query is refused.
  const std::vector<Case> cases = {
      {movie, movie, "example.com/games/tetris.swf", ""},
      {movie, "http://example.com/games/level2.swf", "example.com/games/level2.swf", ""},
      {movie, "http://EXAMPLE.com:80/images/bg%20one.png", "example.com/images/bg one.png", ""},
      {movie, "http://example.com/a/b/c/d.xml#part", "example.com/a/b/c/d.xml", ""},
      {movie, "http://example.com/x/../y.xml", "example.com/y.xml", ""},
      {"http://127.0.0.1:8080/game.swf", "http://127.0.0.1:8080/level.swf", "127.0.0.1:8080/level.swf", ""},
      {"https://[::1]:4443/game.swf", "https://[::1]:4443/a.swf", "[::1]:4443/a.swf", ""},
      {"https://a.org:443/game.swf", "https://a.org/lib.swf", "a.org/lib.swf", ""},
      {movie, "http://cdn.example.com/lib.swf", "", "another host"},
      {movie, "https://example.com/games/level2.swf", "", "another host"},
      {movie, "http://example.com:8080/games/level2.swf", "", "another host"},
      {movie, "http://example.com/games/get.php?level=2", "", "has a query"},
      {movie, "http://example.com/games/", "", "names a folder"},
      {movie, "http://example.com", "", "names a folder"},
      {movie, "http://example.com/a%2Fb.xml", "", "encoded '/'"},
      {movie, "http://example.com/a%00b.xml", "", "encoded '/' or NUL"},
      {movie, "http://example.com/%FF.xml", "", "not valid UTF-8"},
      {movie, "http://example.com/a\\b.xml", "", "backslash"},
      {movie, "http://example.com//double.xml", "", "empty part"},
      {movie, "ftp://example.com/a.xml", "", "not an http or https address"},
      {"javascript:x", "http://example.com/a.xml", "", "the movie's address"},
  };
  for (const Case& c : cases) {
    BundlePlace place = BundlePathOfAddress(c.movie, c.address);
    // Checked for refused addresses as well, which must leave the path empty.
    EXPECT_EQ(place.path, c.path) << c.address;
    if (!c.fault.empty()) {
      EXPECT_NE(place.fault.find(c.fault), std::string::npos) << c.address << ": " << place.fault;
    }
    // Each mapped path stands for the address it came from.
    if (!c.path.empty() && c.address.find('#') == std::string::npos && c.address.find("..") == std::string::npos &&
        c.address.find(":80/") == std::string::npos && c.address.find(":443/") == std::string::npos &&
        c.address.find("EXAMPLE") == std::string::npos) {
      // The way back is tried only where nothing was lost on the way in: a fragment, "..", a
      // default port or capitals in the host cannot be restored from the path. "none" stands for
      // no address, so that a missing result shows as a plain mismatch.
      EXPECT_EQ(BundleAddressOfPath(c.movie, c.path).value_or("none"), c.address);
    }
  }
  EXPECT_EQ(BundleAddressOfPath(movie, "example.com/images/bg one.png").value_or(""),
            "http://example.com/images/bg%20one.png");
  EXPECT_FALSE(BundleAddressOfPath(movie, "other.com/x.swf"));
  // The host has to match as a whole folder name; comparing only the beginning would let
  // example.com.evil pass for example.com.
  EXPECT_FALSE(BundleAddressOfPath(movie, "example.com.evil/x.swf"));
  EXPECT_FALSE(BundleAddressOfPath(movie, "example.com/../x.swf"));
  // A host named ".." would become a folder name that leads out of content/, so it gets none.
  EXPECT_EQ(BundleHostFolder("http://../x"), std::nullopt);
  // The folder name is the host in its lower-case ASCII form, ü encoded as Punycode, with the port
  // 8443 kept because it is not the default of https.
  EXPECT_EQ(BundleHostFolder("HTTPS://Bücher.Example:8443/x").value_or(""), "xn--bcher-kva.example:8443");
}

TEST(BundleFormat, SavesTravelAsOrvixJson) {
  // Keys and values are free text to the format: quotes, backslashes, line breaks and control
  // characters must survive the JSON escaping, and an empty value must not lose its key.
  const std::map<std::string, std::string> saves = {
      {"example.com/games/tetris.swf/hiscore", "AAAAbm90IHJlYWxseSBBTUY="},
      {"k\"ey\\with\nodd\x01", "välue \"quoted\"\ttab"},
      {"名字", ""},
  };
  const std::string json = WriteBundleSaves(saves);
  // Both searches must end at the same place, which holds the first "version" to exactly this
  // spacing and to the number 1.
  EXPECT_EQ(json.find("\"version\" : 1"), json.find("\"version\""));
  EXPECT_EQ(ReadBundleSaves(json), saves);
  EXPECT_EQ(ReadBundleSaves(WriteBundleSaves({})), (std::map<std::string, std::string>{}));

  std::string many = "{\"version\": 1, \"saves\": {";
  // Counts from 0 to 1000 inclusive, which makes 1,001 saves, one more than allowed. The comma
  // goes before each entry except the first, so the text stays valid JSON and only the number of
  // saves can be at fault.
  for (int i = 0; i <= 1000; ++i) many += (i ? "," : "") + std::string("\"k") + std::to_string(i) + "\": \"v\"";
  many += "}}";
  struct Case {
    std::string text;
    std::string reason;
  };
  // The version has to be the number 1; the string "1" is refused. The large texts are sized to
  // meet one limit each: the nested one (1 MiB) and the long save (9 MiB) stay below the 64 MiB
  // allowed for the whole file. The last is one byte over that and holds only spaces, so its size
  // must be reported before the parser can call it no JSON.
  const std::vector<Case> cases = {
      {"not json", "is not JSON"},
      {"[1, 2]", "not a JSON object"},
      {"{\"version\": 2, \"saves\": {}}", "not of version 1"},
      {"{\"version\": \"1\", \"saves\": {}}", "not of version 1"},
      {"{\"version\": 1}", "no object of saves"},
      {"{\"version\": 1, \"saves\": {\"a\": 3}}", "the save a is not a string"},
      {"{\"version\": 1, \"saves\": {\"a\": \"x\\u0000y\"}}", "NUL"},
      {"{\"version\": 1, \"saves\": {\"a\": \"caf\xe9\"}}", "not valid UTF-8"},
      // So deep that the parser's recursion would overflow the stack.
      {"{\"version\": 1, \"saves\": " + std::string(1u << 20, '[') + "}", "nested too deeply"},
      {many, "more than 1,000 saves"},
      {"{\"version\": 1, \"saves\": {\"a\": \"" + std::string(9u << 20, 'x') + "\"}}", "more than 8 MiB"},
      {std::string((64u << 20) + 1, ' '), "larger than 64 MiB"},
  };
  for (const Case& c : cases) {
    std::string reason = SavesRefusal(c.text);
    // Only 60 characters of the text go into the message, since a failure could otherwise print 64
    // MiB.
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.text.substr(0, 60) << ": " << reason;
  }
}
