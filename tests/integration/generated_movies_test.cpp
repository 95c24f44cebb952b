// The generated movies do in Ruffle what they are made for: a page on the
// loopback server embeds each, and the screen shows what the movie did (the
// files it loaded, the place its FlashVars gave, the count its save keeps).
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "config/ProgramPaths.h"
#include "platform/WebEngine.h"
#include "tests/integration/WebKitWait.h"
#include "tests/support/GeneratedMovies.h"
#include "tests/support/HttpServer.h"
#include "tests/support/Png.h"
#include "tests/support/ScreenImage.h"
#include "tests/support/Screenshot.h"

using namespace std::chrono_literals;

namespace {

// A page embedding `movie` at its own size, Ruffle polyfilling the embed.
std::string EmbeddingPage(const std::string& movie, int width, int height, const std::string& attributes = "") {
  // The configuration script has to come before ruffle.js, which finds window.RufflePlayer already
  // filled in when it starts. The zero margin puts the stage in the corner of the view. `movie`
  // goes inside single quotes and so must hold none, while `attributes` is inserted as it stands
  // and brings its own, as in flashvars='x=260&y=180'.
  return "<!doctype html><html><head><meta charset='utf-8'><title>movie</title>"
         "<style>html, body { margin: 0; background: #FFFFFF }</style>"
         "<script>window.RufflePlayer = {config: {autoplay: 'on', splashScreen: false, unmuteOverlay: 'hidden',"
         " letterbox: 'on'}};</script><script src='orvix://ruffle/ruffle.js'></script></head><body>"
         "<embed src='" +
         movie + "' width='" + std::to_string(width) + "' height='" + std::to_string(height) + "' " + attributes +
         "></body></html>";
}

class GeneratedMovies : public ::testing::Test {
 protected:
  // Runs once for the suite, ahead of the first SetUp, which already asks for WebEngineContext().
  static void SetUpTestSuite() {
    InitWebEngine({DataPath(""), DataPath("ruffle/"), DataPath("Flash/swf.htm"), DataPath("Flash/")});
  }
  void SetUp() override {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window_), 800, 600);
    gtk_window_move(GTK_WINDOW(window_), 0, 0);
    view_ = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(WebEngineContext()));
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    gtk_widget_show_all(window_);
  }
  // Destroying the toplevel window destroys the view inside it, so view_ needs no release of its
  // own. This runs before the fixture's members are destroyed, so server_ outlives the page.
  void TearDown() override { gtk_widget_destroy(window_); }

  // Waits until the screen shows each of `shows` on the stage of `background`
  // within 2 stage pixels; on failure says where each was seen last.
  ::testing::AssertionResult ScreenShows(const std::string& shot, Rgb background, int width, int height,
                                         const std::vector<StageShows>& shows) {
    // Declared outside the lambda so that the text of the last attempt is still there for the
    // failure message.
    std::string seen;
    // Each attempt takes a new screenshot and must find all the rectangles in that one picture; a
    // slow start of the player only costs more attempts, up to 60 seconds.
    const bool ok = PumpUntil(
        [&] {
          PumpFor(300ms);  // the view draws between two screenshots
          const ScreenImage image = ScreenImage::Read(Screenshot(shot));
          return ShowsOnStage(image, {0, 0, image.width(), image.height()}, background, width, height, shows, &seen);
        },
        60s);
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << shot << " shows" << seen;
  }

  HttpServer server_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
};

}  // namespace

TEST_F(GeneratedMovies, EachShowsWhatItDid) {
  // One colour per source: a rectangle of that colour on the screen proves that its own file was
  // loaded and used, not just that something was drawn.
  const Rgb child{0xE0, 0x40, 0x20}, image{0x20, 0x80, 0xE0}, drawn{0x30, 0xC0, 0x50}, loaded{0x60, 0x30, 0x90};
  // The parent's files: two beside it, by relative address; the XML by its
  // absolute address, in another folder.
  server_.Add("/games/parent.swf", "application/x-shockwave-flash",
              ParentMovie("child.swf", "picture.png", server_.Url("/data/layout.xml")));
  server_.Add("/games/child.swf", "application/x-shockwave-flash", ChildMovie(child));
  server_.Add("/games/picture.png", "image/png",
              MakePng(image, parent_movie::kImageSize, parent_movie::kImageSize));
  // The same rectangle, 180 by 180 at (410, 10), is expected as the third entry of the parent case
  // below; change both together.
  server_.Add("/data/layout.xml", "text/xml", RectangleXml(410, 10, 180, 180, drawn));
  server_.Add("/games/flashvars.swf", "application/x-shockwave-flash", FlashVarsMovie());
  server_.Add("/games/counter.swf", "application/x-shockwave-flash", CounterMovie());
  std::vector<std::string> files;
  for (int i = 1; i <= 5; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%04d.txt", i);
    files.push_back(std::string("/games/files/") + name);
    server_.Add(files.back(), "text/plain", "n=" + std::to_string(i));
  }
  // Three ways to name a file: relative to /games/, absolute on the server, and a full address.
  // All five lead to /games/files/, so `files` can serve as the list of expected requests.
  server_.Add("/games/loading.swf", "application/x-shockwave-flash",
              LoadingMovie({"files/f0001.txt", "files/f0002.txt", "files/f0003.txt", files[3], server_.Url(files[4])},
                           loaded));

  using namespace parent_movie;
  namespace fv = flashvars_movie;
  namespace cm = counter_movie;
  // The size of `loads` decides how often the page is loaded, so an empty one would check nothing
  // on the screen. `asked` holds server paths, whatever form the movie used to name them.
  struct Case {
    const char* what;
    std::string movie, attributes;
    int width, height;
    Rgb background;
    std::vector<std::vector<StageShows>> loads;  // what each load of the page shows
    std::vector<std::string> asked;         // what the movie must have fetched
  } cases[] = {
      {"parent: a child movie, an image and an XML file", "parent.swf", "", kWidth, kHeight, kBackground,
       {{{child, 10, 10, 180, 180}, {image, 210, 10, 180, 180}, {drawn, 410, 10, 180, 180}}},
       {"/games/child.swf", "/games/picture.png", "/data/layout.xml"}},
      {"FlashVars of the embed", "flashvars.swf", "flashvars='x=260&y=180'", fv::kWidth, fv::kHeight,
       fv::kBackground, {{{fv::kFill, 260, 180, fv::kBox, fv::kBox}}}, {}},
      {"FlashVars in the movie's query", "flashvars.swf?x=30&y=70", "", fv::kWidth, fv::kHeight, fv::kBackground,
       {{{fv::kFill, 30, 70, fv::kBox, fv::kBox}}}, {}},
      {"no FlashVars: the corner", "flashvars.swf", "", fv::kWidth, fv::kHeight, fv::kBackground,
       {{{fv::kFill, 0, 0, fv::kBox, fv::kBox}}}, {}},
      {"a counter kept in a SharedObject, page loaded three times", "counter.swf", "", cm::kWidth, cm::kHeight,
       cm::kBackground,
       {{{cm::kFill, 0, 10, 1 * cm::kStep, 80}},
        {{cm::kFill, 0, 10, 2 * cm::kStep, 80}},
        {{cm::kFill, 0, 10, 3 * cm::kStep, 80}}},
       {}},
      {"a movie loading five files", "loading.swf", "", 100, 100, loaded, {{{loaded, 0, 0, 100, 100}}}, files},
  };
  // Numbers both the page and its screenshots: the second case is /games/page2.html with the shot
  // generated-2-1.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string page = "/games/page" + std::to_string(++n) + ".html";
    // The page lies in /games/ beside the movies, so a bare "parent.swf" in the embed resolves to
    // /games/parent.swf.
    server_.Add(page, "text/html", EmbeddingPage(c.movie, c.width, c.height, c.attributes));
    for (std::size_t load = 0; load < c.loads.size(); ++load) {
      // Later loads are reloads of the same address, so the counter finds the save of the load
      // before: its bar grows from one kStep to two, then three.
      LoadOutcome r = load == 0 ? LoadAndWait(view_, server_.Url(page))
                                : (webkit_web_view_reload(view_), WaitForLoad(view_));
      ASSERT_TRUE(r.ok()) << r.error;
      EXPECT_TRUE(ScreenShows("generated-" + std::to_string(n) + "-" + std::to_string(load + 1), c.background,
                              c.width, c.height, c.loads[load]));
    }
    // Waits instead of looking once, as a request may reach the server after the stage already
    // shows its colours.
    for (const std::string& path : c.asked)
      EXPECT_TRUE(PumpUntil([&] { return !server_.Requests(path).empty(); }, 30s)) << path << " not asked";
  }
}
