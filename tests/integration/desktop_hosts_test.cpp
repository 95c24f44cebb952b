// The orvix: hosts of what the user brings from the desktop, in a real web
// context: a movie opened from disk goes only to the player page of the view
// it was given to, and only while it is still that file; the start page only
// to the home tab, with the path of Config.dat as text and no script.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <set>

#include "platform/DesktopHosts.h"
#include "platform/OrvixScheme.h"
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
