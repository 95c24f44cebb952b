// A bundle as Orvix's player plays it and as a downloaded game keeps it:
// which file each address of the movie reaches, the web addresses its files
// are known by, and Ruffle's web player options for each [player] field.
#include <gtest/gtest.h>
#include <json-glib/json-glib.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bundle/BundlePlay.h"

namespace {

// Both arguments go into the TOML unescaped, so url must hold no quote or backslash, and player
// must be complete TOML lines, each with its own newline. An empty player leaves out the [player]
// table altogether. As player comes last, it may also open tables of its own, such as
// [player.parameters].
BundleInfo Info(const std::string& url, const std::string& player = "") {
  return ParseBundleInfo("[bundle]\nname = \"Game\"\nurl = \"" + url + "\"\n" +
                         (player.empty() ? "" : "[player]\n" + player));
}

}  // namespace

TEST(BundlePlay, EachAddressOfTheMovieReachesItsFileOfContent) {
  // The file lies in a folder named after its host, and spoof_url gives the movie the matching web
  // address. base_url brings in a second host, so addresses on cdn.example.net reach files too.
  const BundleInfo spoofed =
      Info("file:///example.com/games/tetris.swf?mode=1",
           "spoof_url = \"http://example.com/games/tetris.swf\"\nbase_url = \"https://cdn.example.net/assets/\"\n");
  const BundleInfo plain = Info("file:///game.swf");
  const BundleInfo online = Info("https://example.org/g/game.swf");
  struct Case {
    // A pointer, so that many rows can share one bundle; the three bundles above must outlive the
    // table.
    const BundleInfo* info;
    std::string address;
    // The path inside content/, already decoded, or nullopt where the address reaches no file of
    // the bundle.
    std::optional<std::string> file;
  };
  const std::vector<Case> cases = {
      {&plain, "file:///game.swf", "game.swf"},
      {&plain, "file:///levels/level%202.swf?x=1#top", "levels/level 2.swf"},
      {&plain, "FILE:///Game.swf", "Game.swf"},
      {&plain, "file:///../ruffle-bundle.toml", std::nullopt},
      {&plain, "file:///a%2Fb.swf", std::nullopt},
      {&plain, "file://host/game.swf", std::nullopt},
      {&plain, "http://localhost/game.swf", "game.swf"},
      {&plain, "http://localhost/levels/level%202.swf", "levels/level 2.swf"},
      {&plain, "http://localhost/a%2Fb.swf", std::nullopt},
      {&plain, "http://localhost:8080/game.swf", std::nullopt},
      {&plain, "orvix://flash/20240101120000.swf", std::nullopt},
      {&plain, "javascript:alert(1)", std::nullopt},
      {&spoofed, "http://example.com/games/tetris.swf", "example.com/games/tetris.swf"},
      {&spoofed, "http://example.com/games/tetris.swf#frag", "example.com/games/tetris.swf"},
      {&spoofed, "http://example.com/games/level2.swf", "example.com/games/level2.swf"},
      {&spoofed, "http://EXAMPLE.com:80/images/bg%20one.png", "example.com/images/bg one.png"},
      {&spoofed, "https://cdn.example.net/assets/engine.swf", "cdn.example.net/assets/engine.swf"},
      {&spoofed, "http://example.com/games/score.php?level=2", std::nullopt},
      {&spoofed, "https://example.com/games/level2.swf", std::nullopt},
      {&spoofed, "http://evil.example/x.swf", std::nullopt},
      {&online, "https://example.org/g/game.swf", std::nullopt},
      {&online, "https://example.org/g/level.swf", "example.org/g/level.swf"},
  };
  // The lookup gets only the bundle's info and the address, so a path in the result does not prove
  // that such a file exists. The address is printed because all rows fail on the same line.
  for (const Case& c : cases) EXPECT_EQ(BundleFileFor(*c.info, c.address), c.file) << c.address;
  // spoof_url replaces the whole address: the ?mode=1 of the bundle's url is gone.
  EXPECT_EQ(BundleMovieAddress(spoofed), "http://example.com/games/tetris.swf");
  EXPECT_EQ(BundleMovieAddress(plain), "http://localhost/game.swf");
  EXPECT_EQ(BundleMovieAddress(online), "https://example.org/g/game.swf");
}

TEST(BundlePlay, TheMovieAndAKeptCopyKnowItsFilesByWebAddresses) {
  struct Case {
    BundleInfo info;
    // level is the address expected for the file "levels/level 2.swf"; base stays empty when the
    // bundle sets no base_url.
    std::string movie, level, base;
  };
  const std::vector<Case> cases = {
      {Info("file:///game.swf"), "http://localhost/game.swf", "http://localhost/levels/level%202.swf", ""},
      {Info("file:///game.swf?mode=1", "base_url = \"file:///levels/\"\n"), "http://localhost/game.swf?mode=1",
       "http://localhost/levels/level%202.swf", "http://localhost/levels/"},
      {Info("file:///example.com/g/t.swf",
            "spoof_url = \"http://example.com/g/t.swf\"\nbase_url = \"file:///example.com/g/\"\n"),
       "http://example.com/g/t.swf", "http://localhost/levels/level%202.swf", "http://example.com/g/"},
      {Info("file:///x.swf", "base_url = \"https://cdn.example.net/a/\"\n"), "http://localhost/x.swf",
       "http://localhost/levels/level%202.swf", "https://cdn.example.net/a/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.movie);
    EXPECT_EQ(BundleMovieAddress(c.info), c.movie);
    EXPECT_EQ(BundleAddressOf(c.info, "levels/level 2.swf"), c.level);
    EXPECT_EQ(BundleBase(c.info), c.base);
  }
  const BundleInfo spoofed = Info("file:///example.com/g/t.swf", "spoof_url = \"http://example.com/g/t.swf\"\n");
  // The way back from BundleFileFor: a path that starts with the spoofed host's folder gets that
  // host's address. In the third row above, levels/ lies outside that folder, so it stays on
  // localhost.
  EXPECT_EQ(BundleAddressOf(spoofed, "example.com/g/data/map.xml"), "http://example.com/g/data/map.xml");
}

TEST(BundlePlay, EveryPlayerFieldTheWebPlayerHasBecomesItsOption) {
  const BundleInfo info = Info("file:///game.swf",
                               "quality = \"best\"\nalign = \"bottom_left\"\nforce_align = true\n"
                               "scale_mode = \"no_border\"\nforce_scale_mode = false\nletterbox = \"off\"\n"
                               "frame_rate = 24.5\nversion = 9\nupgrade_http_to_https = false\n"
                               "script_timeout = 30\nruntime = \"air\"\nload_behavior = \"blocking\"\n"
                               "mock_external_interface = true\nbase_url = \"file:///levels/\"\n"
                               "[player.parameters]\nlevel = \"3\"\nname = \"Jürgen\"\n");
  // The second argument holds saved data by key and should come back under "saves" at the top
  // level, not among Ruffle's options.
  const std::string json = BundlePlayerOptions(info, {{"localhost/game.swf/save", "AAA="}});
  // The parser owns the tree, so root and each object taken from it are valid only while parser
  // lives.
  std::unique_ptr<JsonParser, decltype(&g_object_unref)> parser(json_parser_new(), g_object_unref);
  ASSERT_TRUE(json_parser_load_from_data(parser.get(), json.c_str(), -1, nullptr)) << json;
  JsonObject* root = json_node_get_object(json_parser_get_root(parser.get()));
  EXPECT_STREQ(json_object_get_string_member(root, "name"), "Game");
  EXPECT_STREQ(json_object_get_string_member(root, "url"), "http://localhost/game.swf");
  EXPECT_TRUE(json_object_get_boolean_member(root, "fromContent"));
  EXPECT_FALSE(json_object_get_boolean_member(root, "network"));
  JsonObject* ruffle = json_object_get_object_member(root, "ruffle");
  auto text = [&](const char* name) -> std::string {
    return json_object_has_member(ruffle, name) ? json_object_get_string_member(ruffle, name) : "<none>";
  };
  EXPECT_EQ(text("quality"), "best");
  // Names and values are both translated: align "bottom_left" becomes salign "bl", and scale_mode
  // "no_border" becomes scale "noBorder".
  EXPECT_EQ(text("salign"), "bl");
  EXPECT_EQ(text("scale"), "noBorder");
  EXPECT_EQ(text("letterbox"), "off");
  EXPECT_EQ(text("playerRuntime"), "air");
  EXPECT_EQ(text("base"), "http://localhost/levels/");
  EXPECT_TRUE(json_object_get_boolean_member(ruffle, "forceAlign"));
  EXPECT_FALSE(json_object_get_boolean_member(ruffle, "forceScale"));
  EXPECT_FALSE(json_object_get_boolean_member(ruffle, "upgradeToHttps"));
  EXPECT_DOUBLE_EQ(json_object_get_double_member(ruffle, "frameRate"), 24.5);
  EXPECT_DOUBLE_EQ(json_object_get_double_member(ruffle, "maxExecutionDuration"), 30);
  EXPECT_EQ(json_object_get_int_member(ruffle, "playerVersion"), 9);
  // load_behavior was set above but must not be passed on under a translated name.
  EXPECT_FALSE(json_object_has_member(ruffle, "loadBehavior"));
  JsonObject* parameters = json_object_get_object_member(ruffle, "parameters");
  EXPECT_STREQ(json_object_get_string_member(parameters, "level"), "3");
  EXPECT_STREQ(json_object_get_string_member(parameters, "name"), "Jürgen");
  EXPECT_STREQ(json_object_get_string_member(json_object_get_object_member(root, "saves"), "localhost/game.swf/save"),
               "AAA=");

  // A movie on the network: nothing of its own in content/.
  const std::string online = BundlePlayerOptions(Info("https://example.org/game.swf"), {});
  // These two checks search the raw text, so they also depend on the JSON being written without
  // spaces.
  EXPECT_NE(online.find("\"network\":true"), std::string::npos) << online;
  // Without [player], Ruffle's own defaults: no option but the parameters.
  const std::string bare = BundlePlayerOptions(Info("file:///game.swf"), {});
  EXPECT_NE(bare.find("\"ruffle\":{\"parameters\":{}}"), std::string::npos) << bare;
}
