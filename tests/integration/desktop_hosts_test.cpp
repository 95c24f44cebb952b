// The orvix: hosts of what the user brings from the desktop, in a real web
// context: a movie opened from disk goes only to the player page of the view
// it was given to, and only while it is still that file; a bundle's files
// likewise, never through a link, and its unpacked copy goes with the view;
// the start page only to the home tab, with the path of Config.dat as text
// and no script.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <set>

#include "bundle/BundleReader.h"
#include "platform/BundleHost.h"
#include "platform/DesktopHosts.h"
#include "platform/OrvixScheme.h"
#include "platform/PlayerViews.h"
#include "tests/integration/GtkPump.h"
#include "tests/integration/WebKitWait.h"
#include "tests/support/HttpServer.h"
#include "tests/support/Swf.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

class DesktopHostsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new TempDir;
    fs::create_directories(*root_ / "player");
    WriteFile(*root_ / "player/swf.htm", "<!doctype html><title>player</title><body></body>");
    WriteFile(*root_ / "start.html",
              "<!doctype html><meta charset='utf-8'><title>start</title><body><p id='path'><!--config-path--></p>"
              "<script>document.title = 'script ran';</script></body>");
    context_ = webkit_web_context_new();
    webkit_web_context_set_sandbox_enabled(context_, TRUE);
    RegisterOrvixScheme(context_, {root_->str(), root_->str(), (*root_ / "player/swf.htm").string(), root_->str()},
                        [](WebKitWebView*) { return false; });
  }
  static void TearDownTestSuite() {
    g_object_unref(context_);
    delete root_;
  }
  void TearDown() override {
    for (GtkWidget* w : windows_) gtk_widget_destroy(w);
  }
  WebKitWebView* NewView() {
    GtkWidget* window = gtk_offscreen_window_new();
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, nullptr));
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show_all(window);
    windows_.push_back(window);
    return view;
  }
  // What a fetch of `uri` from the view's page gets: "ok <status> <length>" or "refused".
  static std::string Fetch(WebKitWebView* view, const std::string& uri) {
    return RunJs(view, "try { const r = await fetch('" + uri +
                           "'); return 'ok ' + r.status + ' ' + (await r.arrayBuffer()).byteLength; }"
                           " catch (e) { return 'refused'; }")
        .value;
  }

  static TempDir* root_;
  static WebKitWebContext* context_;
  std::vector<GtkWidget*> windows_;
};

TempDir* DesktopHostsTest::root_ = nullptr;
WebKitWebContext* DesktopHostsTest::context_ = nullptr;

}  // namespace

TEST_F(DesktopHostsTest, AnOpenedMovieGoesOnlyToThePlayerPageOfItsOwnViewWhileItIsThatFile) {
  TempDir home;
  const fs::path movie = home / "game.swf";
  const std::string bytes = MakeSwf(0x10, 0x20, 0x30);
  WriteFile(movie, bytes);
  const MovieFileFacts facts = InspectMovieFile(movie.string());
  ASSERT_TRUE(facts.ok());

  WebKitWebView* own = NewView();
  WebKitWebView* other = NewView();
  const std::string token = IssueLocalMovieToken(own, movie.string(), facts);
  EXPECT_TRUE(IsLocalMovieToken(token)) << token;
  EXPECT_NE(IssueLocalMovieToken(own, movie.string(), facts), token);
  const std::string address = "orvix://local/" + token;
  const std::string length = std::to_string(bytes.size());

  ASSERT_TRUE(LoadAndWait(own, "orvix://player/swf.htm?local=" + token).ok());
  EXPECT_EQ(Fetch(own, address), "ok 200 " + length);
  // Another player view's page (a movie of its own), with the same address,
  // gets nothing.
  IssueLocalMovieToken(other, movie.string(), facts);
  ASSERT_TRUE(LoadAndWait(other, "orvix://player/swf.htm?local=" + token).ok());
  EXPECT_EQ(Fetch(other, address), "refused");
  EXPECT_EQ(Fetch(own, "orvix://local/" + std::string(32, '0')), "refused");
  // Never as a page of its own, and not to a web page in its own view.
  EXPECT_FALSE(LoadAndWait(own, address).ok());
  HttpServer server;
  server.Add("/page.html", "text/html", "<html><body>web</body></html>");
  ASSERT_TRUE(LoadAndWait(own, server.Url("/page.html")).ok());
  EXPECT_EQ(Fetch(own, address), "refused");

  // Once the name holds another file, the token serves nothing.
  ASSERT_TRUE(LoadAndWait(own, "orvix://player/swf.htm?local=" + token).ok());
  fs::rename(movie, home / "moved.swf");
  WriteFile(movie, bytes);
  EXPECT_EQ(Fetch(own, address), "refused");
}

TEST_F(DesktopHostsTest, TheStartPageGoesOnlyToTheHomeTabWithThePathAsText) {
  WebKitWebView* home = NewView();
  WebKitWebView* other = NewView();
  SetStartPage((*root_ / "start.html").string(), "/data/<b>Config.dat</b>",
               [home](WebKitWebView* v) { return v == home; });
  ASSERT_TRUE(LoadAndWait(home, "orvix://start/index.html").ok());
  EXPECT_EQ(RunJs(home, "return document.getElementById('path').textContent;").value, "/data/<b>Config.dat</b>");
  EXPECT_EQ(RunJs(home, "return document.querySelectorAll('b').length;").value, "0");
  // The page's own scripts do not run.
  EXPECT_EQ(std::string(webkit_web_view_get_title(home)), "start");
  LoadOutcome refused = LoadAndWait(other, "orvix://start/index.html");
  EXPECT_FALSE(refused.ok());
  SetStartPage("", "", {});
}

TEST_F(DesktopHostsTest, AnOpenedBundleGoesOnlyToThePlayerPageOfItsOwnViewAndFollowsNoLink) {
  TempDir home;
  const fs::path bundleDir = home / "game";
  fs::create_directories(bundleDir / "content/levels");
  const std::string movie = MakeSwf(0x10, 0x20, 0x30);
  WriteFile(bundleDir / "ruffle-bundle.toml", "[bundle]\nname = \"Game\"\nurl = \"file:///game.swf\"\n");
  WriteFile(bundleDir / "content/game.swf", movie);
  WriteFile(bundleDir / "content/levels/one.xml", "<one/>");
  WriteFile(bundleDir / "content/levels/two.xml", "<two/>");
  WriteFile(home / "secret.txt", "secret");
  fs::create_directories(home / "Flash");

  WebKitWebView* own = NewView();
  WebKitWebView* other = NewView();
  auto opened = std::make_shared<const OpenedBundle>(RuffleBundle::Open(bundleDir.string()), bundleDir.string(),
                                                     (home / "Flash/").string());
  const std::string content = opened->Content();
  ASSERT_TRUE(fs::is_regular_file(fs::path(content) / "levels/one.xml"));
  const std::string token = IssueBundleToken(own, opened);
  opened.reset();  // the view holds it now
  const std::string base = "orvix://bundle/" + token + "/";
  auto at = [&](const std::string& address) {
    gchar* encoded = g_uri_escape_string(address.c_str(), nullptr, FALSE);
    std::string uri = base + "at/" + encoded;
    g_free(encoded);
    return uri;
  };

  ASSERT_TRUE(LoadAndWait(own, OpenedBundleAddress(token)).ok());
  EXPECT_EQ(RunJs(own, "const r = await fetch('" + base + "options.json'); return (await r.json()).url;").value,
            "http://localhost/game.swf");
  EXPECT_EQ(Fetch(own, at("http://localhost/game.swf")), "ok 200 " + std::to_string(movie.size()));
  EXPECT_EQ(
      RunJs(own, "return (await fetch('" + at("http://localhost/game.swf") + "')).headers.get('Content-Type');").value,
      "application/x-shockwave-flash");
  EXPECT_EQ(Fetch(own, at("file:///levels/one.xml")), "ok 200 6");
  EXPECT_EQ(Fetch(own, at("http://localhost/levels/missing.xml")), "refused");
  EXPECT_EQ(Fetch(own, at("file:///../secret.txt")), "refused");
  EXPECT_EQ(Fetch(own, at("http://evil.example/levels/one.xml")), "refused");
  // Another view is not even shown the player page; another player view's
  // page with the same address, and a web page in its own view: nothing.
  EXPECT_FALSE(LoadAndWait(other, OpenedBundleAddress(token)).ok());
  MakePlayerView(other);
  ASSERT_TRUE(LoadAndWait(other, OpenedBundleAddress(token)).ok());
  EXPECT_EQ(Fetch(other, at("file:///levels/one.xml")), "refused");
  EXPECT_EQ(Fetch(other, base + "options.json"), "refused");
  // A file of the unpacked copy that became a link is not followed.
  fs::remove(fs::path(content) / "levels/two.xml");
  fs::create_symlink(home / "secret.txt", fs::path(content) / "levels/two.xml");
  fs::rename(fs::path(content) / "levels", fs::path(content) / "real");
  fs::create_directory_symlink(fs::path(content) / "real", fs::path(content) / "levels");
  EXPECT_EQ(Fetch(own, at("file:///real/two.xml")), "refused");
  EXPECT_EQ(Fetch(own, at("file:///levels/one.xml")), "refused");
  EXPECT_EQ(Fetch(own, at("file:///real/one.xml")), "ok 200 6");
  HttpServer server;
  server.Add("/page.html", "text/html", "<html><body>web</body></html>");
  ASSERT_TRUE(LoadAndWait(own, server.Url("/page.html")).ok());
  EXPECT_EQ(Fetch(own, at("file:///real/one.xml")), "refused");

  // The unpacked copy goes with the view.
  for (GtkWidget* w : windows_) gtk_widget_destroy(w);
  windows_.clear();
  EXPECT_TRUE(PumpUntil([&] { return !fs::exists(content); })) << content;
  EXPECT_TRUE(fs::is_empty(home / "Flash"));
}
