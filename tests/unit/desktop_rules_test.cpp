// The pure rules of starting from the desktop: one application id per data
// root, the home tab's start page, and the two orvix: hosts for it.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <vector>

#include "app/ApplicationId.h"
#include "platform/SchemePaths.h"
#include "platform/StartPage.h"

// The ids are checked for form and length one by one, then for being distinct as a group. The
// pattern needs at least one dot, and no element may be empty.
TEST(DesktopRules, EachDataRootHasAnApplicationIdOfItsOwn) {
  // GApplication's rules: dot-separated elements of letters, digits, "_"
  // and "-", none starting with a digit, at most 255 characters.
  const std::regex valid(R"(([A-Za-z_-][A-Za-z0-9_-]*)(\.[A-Za-z_-][A-Za-z0-9_-]*)+)");
  // A set keeps one copy of equal ids, so its size shows whether two roots collided.
  std::set<std::string> ids;
  // The roots include one with non-ASCII letters, the bare "/" and two that differ in one letter.
  // Characters such as "/" and the Chinese letters are not allowed in an id, so a path cannot
  // simply be copied into it.
  for (const char* root : {"/home/u/.local/share/orvix/Data", "/opt/orvix/Data", "/tmp/游戏/Data", "/", "/a",
                           "/b"}) {
    const std::string id = ApplicationIdFor(root);
    EXPECT_TRUE(std::regex_match(id, valid)) << id;
    EXPECT_LE(id.size(), 255u);
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 6u);
  // A trailing slash names the same folder, so it must not lead to a second id.
  EXPECT_EQ(ApplicationIdFor("/opt/orvix/Data/"), ApplicationIdFor("/opt/orvix/Data"));
  // Stable from run to run and build to build.
  EXPECT_EQ(ApplicationIdFor("/opt/orvix/Data"), "org.orvix.Orvix.r" + ApplicationIdFor("/opt/orvix/Data").substr(17));
  EXPECT_EQ(ApplicationIdFor("/a"), ApplicationIdFor(std::string("/a")));
}

// The comparison is exact: an empty setting and the literal "about:blank" give the start page, and
// other text comes back unchanged.
TEST(DesktopRules, TheStartPageStandsInOnlyForAnEmptyHomePage) {
  EXPECT_EQ(HomeTabAddress(""), kStartPageAddress);
  EXPECT_EQ(HomeTabAddress("about:blank"), kStartPageAddress);
  // Each of these is near "about:blank" but differs by a fragment, by case or by a leading space,
  // so it counts as configured.
  for (const char* configured : {"http://games.example/", "about:blank#x", "ABOUT:BLANK", " about:blank"})
    EXPECT_EQ(HomeTabAddress(configured), configured);
}

TEST(DesktopRules, TheStartPageShowsTheConfigPathAsText) {
  // The mark stands twice so that replacing just the first one would fail.
  const std::string page = "<p><!--config-path--></p><code><!--config-path--></code>";
  EXPECT_EQ(StartPageText(page, "/home/u/Data/Config.dat"),
            "<p>/home/u/Data/Config.dat</p><code>/home/u/Data/Config.dat</code>");
  // The path holds the mark itself. Its "<" is escaped to "&lt;", so the inserted text no longer
  // matches the mark and is not expanded again. The "&" must not be escaped after the others, or
  // "&lt;" would turn into "&amp;lt;".
  EXPECT_EQ(StartPageText(page, "/t/<script>&\"x\"<!--config-path-->"),
            "<p>/t/&lt;script&gt;&amp;&quot;x&quot;&lt;!--config-path--&gt;</p>"
            "<code>/t/&lt;script&gt;&amp;&quot;x&quot;&lt;!--config-path--&gt;</code>");
  EXPECT_EQ(StartPageText("no mark", "/x"), "no mark");
}

// A folder's name need not be UTF-8; the page is, so such bytes show as
// U+FFFD.
TEST(DesktopRules, TheStartPageShowsAPathOfAnyBytesAsUtf8Text) {
  // One U+FFFD stands for each bad byte: one for FF, then one each for E6 and B8, because "/"
  // comes where their third byte should be. The complete E6 B8 B8 stays as it is.
  EXPECT_EQ(StartPageText("<code><!--config-path--></code>", "/t/\xFF\xE6\xB8/\xE6\xB8\xB8's/Config.dat"),
            "<code>/t/\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD/\xE6\xB8\xB8&apos;s/Config.dat</code>");
}

TEST(DesktopRules, LocalMoviesAndTheStartPageHaveHostsOfTheirOwn) {
  // A token is 32 lowercase hexadecimal digits.
  const std::string token = "0123456789abcdef0123456789abcdef";
  OrvixLookup local = ResolveOrvixUri("orvix://local/" + token);
  ASSERT_TRUE(local.ok());
  EXPECT_EQ(local.resource->host, OrvixHost::Local);
  EXPECT_EQ(local.resource->file, token);
  EXPECT_EQ(local.resource->contentType, "application/x-shockwave-flash");
  // The flags are gathered with |= so that the order of the headers does not matter; name and
  // value must match in the same header.
  bool sandboxed = false, nosniff = false, onlyPlayer = false;
  for (const auto& [name, value] : local.resource->headers) {
    sandboxed |= name == "Content-Security-Policy" && value == "sandbox";
    nosniff |= name == "X-Content-Type-Options" && value == "nosniff";
    onlyPlayer |= name == "Access-Control-Allow-Origin" && value == "orvix://player";
  }
  EXPECT_TRUE(sandboxed && nosniff && onlyPlayer);
  // One digit too few, one too many, capital letters, a climbing path, a trailing path and an
  // empty token are all refused.
  for (const std::string& bad : std::vector<std::string>{token.substr(1), token + "0", "0123456789ABCDEF0123456789abcdef",
                          "../" + token, token + "/x", std::string("")})
    EXPECT_FALSE(ResolveOrvixUri("orvix://local/" + bad).ok()) << bad;
  // A query and a fragment after the token do not spoil the match.
  EXPECT_TRUE(ResolveOrvixUri("orvix://local/" + token + "?x#y").ok());

  // Only the player page, in a view it is the top document of, reads it.
  const std::string player = "orvix://player/swf.htm?local=" + token;
  // This request is granted; the four after it each change one of its values, which shows that
  // every condition is needed by itself.
  EXPECT_TRUE(OrvixMayRead(*local.resource, {"orvix://player", player, true}));
  EXPECT_FALSE(OrvixMayRead(*local.resource, {"orvix://player", "http://127.0.0.1/", true}));
  EXPECT_FALSE(OrvixMayRead(*local.resource, {"http://127.0.0.1", player, true}));
  EXPECT_FALSE(OrvixMayRead(*local.resource, {"", player, true}));
  EXPECT_FALSE(OrvixMayRead(*local.resource, {"orvix://player", player, false}));

  OrvixLookup start = ResolveOrvixUri(std::string(kStartPageAddress));
  ASSERT_TRUE(start.ok());
  EXPECT_EQ(start.resource->host, OrvixHost::Start);
  EXPECT_EQ(start.resource->contentType, "text/html; charset=utf-8");
  // A script-src directive would override default-src for scripts, so the policy must hold
  // default-src 'none' and must not mention "script" at all.
  bool noScripts = false;
  for (const auto& [name, value] : start.resource->headers)
    noScripts |= name == "Content-Security-Policy" && value.find("default-src 'none'") != std::string::npos &&
                 value.find("script") == std::string::npos;
  EXPECT_TRUE(noScripts);
  // The folder alone, another name, a climbing path and a longer path are refused, so nothing
  // falls back to the start page.
  for (const char* bad : {"orvix://start/", "orvix://start/other.html", "orvix://start/../data/top.html",
                          "orvix://start/index.html/x"})
    EXPECT_FALSE(ResolveOrvixUri(bad).ok()) << bad;
}
