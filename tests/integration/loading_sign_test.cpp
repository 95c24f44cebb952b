// The tab's loading sign: a spinner before the caption while the tab's page
// loads, and in a kept game's tab until its movie has loaded (or the player
// page says it cannot play it); none once the tab has shown what it holds.
#include <gtkmm/box.h>

#include "platform/PlayerViews.h"
#include "tests/integration/GtkPump.h"
#include "tests/integration/TabsFixture.h"
#include "tests/integration/WebKitWait.h"
#include "tests/support/HttpServer.h"
#include "tests/support/Swf.h"
#include "tests/support/TempDir.h"

namespace {
using namespace std::chrono_literals;

class LoadingSign : public TabsTest {
 protected:
  static void SetUpTestSuite() {
    flash_ = new TempDir;
    InitWebEngine(Folders(flash_->str()));
  }
  static void TearDownTestSuite() { delete flash_; }

  // Shown and turning, before the caption in the tab's label.
  bool Spins(TWebPageEx* p) {
    const Gtk::Spinner& s = p->LoadingSign();
    auto* label = dynamic_cast<Gtk::Box*>(tabs.get_tab_label(*p));
    const bool first = label && !label->get_children().empty() && label->get_children().front() == &s;
    return first && s.get_visible() && s.get_mapped() && s.property_active().get_value();
  }
  bool Still(TWebPageEx* p) {
    const Gtk::Spinner& s = p->LoadingSign();
    return !s.get_visible() && !s.property_active().get_value();
  }
  // Ruffle's player on the page has loaded its movie.
  static bool MovieLoaded(TWebPageEx* p) {
    return RunJs(p->Browser->View(),
                 "const r = document.querySelector('ruffle-player'); return String(!!r && r.readyState === 2);")
               .value == "true";
  }

  // The player page in a tab of its own, bound to the kept game `movie`
  // as the program binds it (none: a player view bound to no game).
  TWebPageEx* Player(const std::string& address, const std::string& movie = "") {
    TWebPageEx* p = tabs.AddPage("", true);
    if (movie.empty())
      MakePlayerView(p->Browser->View());
    else
      BindKeptGame(p->Browser->View(), movie);
    p->Browser->Navigate(address);
    return p;
  }

  static inline TempDir* flash_ = nullptr;
};
}  // namespace

TEST_F(LoadingSign, SpinsWhileThePageLoads) {
  HttpServer server;
  const std::string page = "<html><head><title>slow page</title></head><body>" + std::string(4000, 'x') +
                           "</body></html>";
  server.Add("/slow.html", "text/html", page);
  server.Hold("/slow.html", 100);
  TWebPageEx* p = tabs.AddPage(server.Url("/slow.html"), true);
  ASSERT_TRUE(PumpUntil([&] { return !server.Requests("/slow.html").empty(); }));
  ASSERT_TRUE(PumpUntil([&] { return Spins(p); })) << "no spinner while the page loads";
  PumpFor(300ms);
  EXPECT_TRUE(Spins(p)) << "the page is held: it still loads";
  server.Release("/slow.html");
  ASSERT_TRUE(PumpUntil([&] { return p->Browser->ReadyStateComplete(); }));
  EXPECT_TRUE(PumpUntil([&] { return Still(p); })) << "the spinner stayed after the page had loaded";
}

TEST_F(LoadingSign, AKeptGamesTabSpinsUntilItsMovieHasLoaded) {
  WriteFile(flash_->path() / "20240102030405.swf", MakeSwf(0x33, 0x66, 0x99, 400, 300));
  TWebPageEx* p = Player("orvix://player/swf.htm?20240102030405.swf", "20240102030405.swf");
  ASSERT_TRUE(PumpUntil([&] { return Spins(p); }));
  // The player page has loaded long before Ruffle has its movie: the sign
  // stays until then.
  ASSERT_TRUE(PumpUntil([&] { return p->Browser->ReadyStateComplete(); }));
  if (!MovieLoaded(p)) EXPECT_TRUE(Spins(p)) << "the spinner stopped with the page, before the movie";
  ASSERT_TRUE(PumpUntil([&] { return Still(p); }, 60s)) << "the spinner stayed after the movie had loaded";
  EXPECT_TRUE(MovieLoaded(p));
}

TEST_F(LoadingSign, APlayerPageThatCannotPlayStopsSpinning) {
  for (const char* address : {"orvix://player/swf.htm?20240102030406.swf", "orvix://player/swf.htm?..%2Fx.swf"}) {
    TWebPageEx* p = Player(address);
    ASSERT_TRUE(PumpUntil([&] { return p->Browser->ReadyStateComplete(); })) << address;
    EXPECT_TRUE(PumpUntil([&] { return Still(p); }, 60s)) << address << ": the spinner stayed over the notice";
  }
}
