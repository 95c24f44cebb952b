// A movie starts as soon as Ruffle has built its player, in a web page and
// on the player page, with no wait for its sound; the sound itself still
// waits for the user's click in the movie, as the engine's autoplay rule
// has it, and then reaches the sound server.
#include "library/KeptGame.h"
#include "platform/PlayerViews.h"
#include "tests/integration/GtkPump.h"
#include "tests/integration/TabsFixture.h"
#include "tests/integration/TinyMovies.h"
#include "tests/support/HttpServer.h"
#include "tests/support/PulseServer.h"
#include "tests/support/TempDir.h"

namespace {
using namespace tiny;

// Page world of the top frame, at document start. Once a Ruffle player has
// loaded its movie, the title says whether the player's stage was hidden
// meanwhile (Ruffle hides it while it waits to see whether the sound starts
// by itself). The test reads the title, not the page: a script the program
// runs in a page counts as a user gesture there and could start the sound.
const char* const kStageWatch = R"JS(
(function () {
  var hidden = false;
  var watch = function (node) {
    var stage = node.shadowRoot && node.shadowRoot.getElementById('container');
    if (!stage || stage.watched) return;
    stage.watched = true;
    new MutationObserver(function (records) {
      records.forEach(function (r) {
        if (/visibility:\s*hidden/.test(r.oldValue || '') || stage.style.visibility === 'hidden') hidden = true;
      });
    }).observe(stage, { attributes: true, attributeFilter: ['style'], attributeOldValue: true });
    node.addEventListener('loadeddata', function () { document.title = 'loaded, stage hidden: ' + hidden; });
  };
  new MutationObserver(function (records) {
    records.forEach(function (r) { r.addedNodes.forEach(watch); });
  }).observe(document, { childList: true, subtree: true });
})();
)JS";

class GameSound : public TabsTest {
 protected:
  static void SetUpTestSuite() {
    flash_ = new TempDir;
    InitWebEngine(Folders(flash_->str()));
  }
  static void TearDownTestSuite() { delete flash_; }

  // A tab that watches its players from its first document on.
  TWebPageEx* Open(const std::string& address) {
    TWebPageEx* p = tabs.AddPage("", true);
    p->Browser->AddPageScript(kStageWatch, false, true);
    // The player page shows only in a tab bound to its kept game, as the
    // program binds it.
    const std::string player = "orvix://player/swf.htm?";
    if (address.starts_with(player)) BindKeptGame(p->Browser->View(), address.substr(player.size()));
    p->Browser->Navigate(address);
    return p;
  }
  static std::string Title(TWebPageEx* p) {
    const char* t = webkit_web_view_get_title(p->Browser->View());
    return t ? t : "";
  }
  // The streams the sound server plays; a paused (corked) one plays nothing.
  int Playing() const {
    const std::string all = sound_.Pactl({"list", "sink-inputs"});
    int n = 0;
    for (auto at = all.find("Corked: no"); at != std::string::npos; at = all.find("Corked: no", at + 1)) ++n;
    return n;
  }

  // Up before any web process, which finds it by the environment it starts with.
  PulseServer sound_;
  HttpServer server_;
  static inline TempDir* flash_ = nullptr;
};

}  // namespace

TEST_F(GameSound, AMovieStartsAtOnceAndItsSoundWaitsForTheClick) {
  const std::string movie = MovieWith({});
  server_.Add("/games/sound.swf", "application/x-shockwave-flash", movie);
  server_.Add("/games/play.html", "text/html; charset=utf-8",
              "<!doctype html><html><head><meta charset='utf-8'><title>game</title>"
              "<style>html, body { margin: 0; height: 100% } embed { display: block }</style></head>"
              "<body><embed src='sound.swf' width='100%' height='100%'></body></html>");
  // The same movie kept, under its original address.
  KeptGame kept;
  kept.page = server_.Url("/games/play.html");
  kept.movie = server_.Url("/games/sound.swf");
  WriteFile(flash_->path() / "20240101000000.swf", movie);
  WriteFile(flash_->path() / "20240101000000.json", WriteKeptGame(kept));

  struct Case {
    const char* what;
    std::string address;
  } cases[] = {{"a game page", server_.Url("/games/play.html")},
               {"a kept game on the player page", "orvix://player/swf.htm?20240101000000.swf"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TWebPageEx* p = Open(c.address);
    ASSERT_TRUE(PumpUntil([&] { return Title(p).rfind("loaded", 0) == 0; }, std::chrono::seconds(60)));
    EXPECT_EQ(Title(p), "loaded, stage hidden: false");
    // Nobody clicked in the page: it plays nothing.
    EXPECT_EQ(Playing(), 0);
    ASSERT_TRUE(ClickWidget(p->Browser->Widget()));
    EXPECT_TRUE(PumpUntil([&] { return Playing() == 1; }, std::chrono::seconds(30)));
    tabs.ClosePage(p);
    EXPECT_TRUE(PumpUntil([&] { return Playing() == 0; }, std::chrono::seconds(30)));
  }
}
