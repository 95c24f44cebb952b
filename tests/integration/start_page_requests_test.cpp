// What the start page's helper hands over is acted on only from the start
// page itself in the home tab, and only in its own forms: the same words
// from the helper of a web page shown there, or in another form, open
// nothing.
#include "pages/SideContract.h"
#include "platform/StartPage.h"
#include "tests/integration/ShellFixture.h"

namespace {
class StartPageRequests : public ShellTest {
 protected:
  void Post(TWebPageEx* page, const std::string& value) {
    page->Browser->EvaluateInHelperWorld("orvixPost(" + value + "); 0");
  }
};
}  // namespace

TEST_F(StartPageRequests, OnlyTheStartPageInTheHomeTabOpensWhatItsHelperHandsOver) {
  server.Add("/refused.html", "text/html", "<html><head><title>refused</title></head><body></body></html>");
  server.Add("/opened.html", "text/html", "<html><head><title>opened</title></head><body></body></html>");
  Start({.trayHost = false});
  TWebPageEx* home = form->pager_games->Page(0);
  const std::string refused = JsString(server.Url("/refused.html"));

  // A web page in the home tab: its helper speaks for no one.
  Post(home, "{type: 'open-address', address: " + refused + "}");
  Post(home, "{type: 'choose-file'}");
  PumpFor(500ms);

  home->Browser->Navigate(std::string(kStartPageAddress));
  ASSERT_TRUE(PumpUntil([&] { return home->Browser->ReadyStateComplete() &&
                                     home->Browser->LocationURL() == kStartPageAddress; }));
  // Forms that are not the start page's own.
  const std::string others[] = {"{type: 'navigate', address: " + refused + "}", "{type: 'open-address'}",
                                "{type: 'open-address', address: [" + refused + "]}",
                                "{type: 'open-address', address: 7}", "'open-address ' + " + refused};
  for (const std::string& other : others) Post(home, other);
  Post(home, "{type: 'open-address', address: " + JsString(server.Url("/opened.html")) + "}");
  ASSERT_TRUE(PumpUntil([&] { return !server.Requests("/opened.html").empty(); }, 30s));
  PumpFor(300ms);
  EXPECT_EQ(form->pager_games->PageCount(), 2);
  EXPECT_EQ(form->pager_games->ActivePage()->Browser->LocationURL(), server.Url("/opened.html"));
  EXPECT_TRUE(server.Requests("/refused.html").empty());
  // No file chooser opened for the web page.
  EXPECT_FALSE(ModalLoopRunning());
}
