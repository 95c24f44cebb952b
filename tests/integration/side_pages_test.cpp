// The main window's side pages: header commands, toolbar state, folding and
// the side list's new windows, on the shipped pages.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>

#include "app/F_MainForm.h"
#include "config/U_Config.h"
#include "pages/SideContract.h"
#include "tests/integration/GtkPump.h"
#include "tests/integration/WebKitWait.h"
#include "tests/support/HttpServer.h"
#include "tests/support/Swf.h"
#include "tests/support/TempDir.h"

namespace {

// A port that takes connections and never answers, so a page using it keeps
// loading.
class SilentPort {
 public:
  // Port 0 is left in the address, so the kernel picks a free port at bind, and getsockname then
  // reads back which one it was. Nothing calls accept: the kernel completes connections into the
  // listen backlog by itself, so a client connects, sends its request and waits for a reply that
  // never comes.
  SilentPort() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd_, 16);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  // Closing the listening socket also drops the connections still queued on it, which would end a
  // page's wait. The object therefore has to live as long as the page is meant to keep loading.
  ~SilentPort() { close(fd_); }
  int port() const { return port_; }

 private:
  int fd_ = -1, port_ = 0;
};

// Fixture with one HTTP server and one configuration for the whole suite, and a new main window
// for each test. The window's Collect, Download and HideMainWindow actions are replaced by
// counters, so a test can tell that a command ran without its real effect.
class SidePages : public ::testing::Test {
 protected:
  // Built on first use and kept until the process ends. Pages added by one test stay for the next
  // ones, and so do the recorded requests, which is why tests compare request counts before and
  // after or use an address of their own.
  static HttpServer& Server() {
    static HttpServer server;
    return server;
  }
  // Config has to be set before the first TMainForm is made. The home page address holds the
  // server's port, known only at run time, so the configuration file is written here.
  static void SetUpTestSuite() {
    HttpServer& s = Server();
    s.Add("/home.html", "text/html", "<html><head><title>home</title></head><body>home</body></html>");
    s.Add("/one.html", "text/html", "<html><head><title>one</title></head><body>1</body></html>");
    s.Add("/two.html", "text/html", "<html><head><title>two</title></head><body>2</body></html>");
    // Static, so the folder outlives this function and is still there for the windows of every
    // test.
    static TempDir dir;
    std::filesystem::create_directories(dir / "Data");
    WriteFile(dir / "Data" / "Config.dat", "[System]\nSoftName=Orvix\nUpdatePath=\nHomePage=" + s.Url("/home.html") +
                                               "\nReportURL=about:blank\nCheckURL=\n");
    WriteFile(dir / "orvix", "");
    Config = new TConfig((dir / "orvix").string());
  }
  // Replaces the actions before the window is shown, then waits for the header connection, the
  // side list and the first tab. Tests click and read the toolbar straight away, and would
  // otherwise race with the first page loads.
  void SetUp() override {
    form = std::make_unique<TMainForm>();
    MainForm = form.get();
    form->Collect = [this] { ++collects; };
    form->Download = [this] { ++downloads; };
    form->HideMainWindow = [this] { ++hides; };
    form->show();
    ASSERT_TRUE(PumpUntil([&] {
      return form->HeaderConnected() && form->wb_left->ReadyStateComplete() &&
             form->pager_games->Page(0)->Browser->ReadyStateComplete();
    }));
  }
  // The global is cleared first, so code that runs while the window is being destroyed reads null
  // and not a window half gone.
  void TearDown() override {
    MainForm = nullptr;
    form.reset();
  }
  TWebPageEx* Home() { return form->pager_games->Page(0); }

  // Runs a script in a view's page world and waits for its string value.
  std::string Eval(TWebBrowser* b, const std::string& script) {
    // The answer arrives through the main loop, so the loop is pumped until the callback has
    // filled this. The result is the value of the script's last expression, hence the 'ok' at the
    // end of many scripts. A script error does not fail the test by itself: it comes back as text
    // starting with "error: ", for the caller to compare.
    std::optional<std::string> out;
    b->EvaluateScript(script, [&](const ScriptResult& r) { out = r.ok() ? r.str : "error: " + *r.error; });
    EXPECT_TRUE(PumpUntil([&] { return out.has_value(); }));
    return out.value_or("timeout");
  }
  // The header's state elements, as their inline display values.
  std::string States() {
    // Gives one "id=display" pair per element, in the order of the array and separated by spaces.
    // An empty value means no inline display is set, so "Back_active= Back_inactive=none" is a
    // live Back button. Callers match whole strings or neighbouring pairs, so changing the order
    // breaks their expected texts.
    return Eval(form->wb_top.get(),
                "['Back_active','Back_inactive','Forward_active','Forward_inactive','Stop_active','Stop_inactive',"
                "'Down_active','Down_inactive','Retract_leftBar','Open_leftBar'].map(function (id) {"
                " var e = document.getElementById(id); return id + '=' + (e ? e.style.display : 'missing'); }).join(' ')");
  }
  // Polls, because the toolbar is updated some time after the event that changes it. Each poll is
  // itself a script round trip through Eval.
  bool StatesAre(const std::string& expected) {
    return PumpUntil([&] { return States() == expected; }, std::chrono::seconds(10));
  }
  // A click on a header element with the real pointer, as the user clicks.
  void ClickHeader(const std::string& id) {
    // The pause afterwards lets the click travel from the page to the program, so callers can
    // check counters and widgets on the next line.
    EXPECT_TRUE(ClickElement(form->wb_top->View(), "#" + id)) << id;
    PumpFor(std::chrono::milliseconds(300));
  }
  bool WaitLoaded(TWebPageEx* p) {
    return PumpUntil([&] { return p->Browser->ReadyStateComplete(); });
  }

  std::unique_ptr<TMainForm> form;
  // Each test gets a new fixture object, so the counts start at zero every time.
  int collects = 0, downloads = 0, hides = 0;
};

}  // namespace

TEST_F(SidePages, CommandsActOnTheActiveTab) {
  TWebPageEx* home = Home();
  home->Browser->Navigate(Server().Url("/one.html"));
  ASSERT_TRUE(WaitLoaded(home));
  home->Browser->Navigate(Server().Url("/two.html"));
  // Waits for CanBack as well as the load, since the Back click below needs the tab to know its
  // history. By now that is home, one, two.
  ASSERT_TRUE(PumpUntil([&] { return WaitLoaded(home) && home->CanBack; }));

  // Case and the clicked element itself matter.
  Eval(form->wb_top.get(), "var b = document.createElement('span'); b.id = 'back'; b.textContent = 'back';"
                           " b.style = 'position:fixed;left:0;top:0;z-index:9;background:#fff';"
                           " document.body.appendChild(b);"
                           "var c = document.createElement('span'); c.id = 'inner'; c.textContent = 'c';"
                           " document.getElementById('Back').appendChild(c); 'ok'");
  // "back" differs from the command's id only in case, and "inner" lies inside the Back element,
  // so the click's target is the child. Had either counted as Back, the tab would leave two.html
  // within the pause that follows.
  ClickHeader("back");
  ClickHeader("inner");
  PumpFor(std::chrono::milliseconds(500));
  EXPECT_EQ(home->Browser->LocationURL(), Server().Url("/two.html"));

  ClickHeader("Back");
  ASSERT_TRUE(PumpUntil([&] { return home->Browser->LocationURL() == Server().Url("/one.html"); }));
  ASSERT_TRUE(PumpUntil([&] { return WaitLoaded(home) && home->CanForward; }));
  ClickHeader("Forward");
  ASSERT_TRUE(PumpUntil([&] { return home->Browser->LocationURL() == Server().Url("/two.html"); }));
  ASSERT_TRUE(WaitLoaded(home));

  // A refresh leaves the address as it was, so only a further request at the server shows that it
  // happened.
  auto before = Server().Requests("/two.html").size();
  ClickHeader("Refresh");
  ASSERT_TRUE(PumpUntil([&] { return Server().Requests("/two.html").size() > before; }));

  // HomePage from another tab loads the home page into tab 0 and shows it.
  TWebPageEx* other = form->pager_games->AddPage(Server().Url("/one.html"), true);
  ASSERT_TRUE(WaitLoaded(other));
  ClickHeader("HomePage");
  EXPECT_EQ(form->pager_games->ActivePage(), home);
  ASSERT_TRUE(PumpUntil([&] { return home->Browser->LocationURL() == Server().Url("/home.html"); }));
  EXPECT_EQ(other->Browser->LocationURL(), Server().Url("/one.html"));

  // The list files are there in the program folder: the operations run.
  ClickHeader("Collect");
  // The element is hidden while the tab has no movie. Clearing the inline value gives the real
  // pointer something to hit.
  Eval(form->wb_top.get(), "document.getElementById('Down_active').style.display = ''; 'ok'");
  ClickHeader("Down_active_click");
  ClickHeader("BossKey");
  EXPECT_EQ(collects, 1);
  EXPECT_EQ(hides, 1);
  // The download element shows only with a movie; clicked anyway, it runs.
  EXPECT_EQ(downloads, 1);
}

TEST_F(SidePages, HeaderLinksDoNotNavigate) {
  Eval(form->wb_top.get(), "var a = document.createElement('a'); a.href = " + JsString(Server().Url("/one.html")) +
                               "; a.textContent = 'x'; document.body.appendChild(a); a.click(); 'ok'");
  // A refused navigation gives no signal to wait for, so the test allows it time to happen and
  // then looks at the address.
  PumpFor(std::chrono::milliseconds(800));
  EXPECT_EQ(form->wb_top->LocationURL(), "orvix://data/top.html");
}

TEST_F(SidePages, ClicksThatAScriptMakesOnTheHeaderDoNothing) {
  TWebPageEx* home = Home();
  TWebPageEx* other = form->pager_games->AddPage(Server().Url("/one.html"), true);
  ASSERT_TRUE(WaitLoaded(other));
  Eval(form->wb_top.get(), "document.getElementById('Down_active').style.display = ''; 'ok'");
  // The tabs are set up so that each command would leave a trace: HomePage would activate tab 0
  // and request /home.html again, Refresh would request /one.html again, ShowLeftView would hide
  // the left panel, and the other three would raise a counter.
  const auto homeLoads = Server().Requests("/home.html").size(), otherLoads = Server().Requests("/one.html").size();
  // Both ways produce events whose isTrusted is false. The second also carries detail 1, as a
  // single click of the user's does, so the click count cannot be what tells them apart.
  const char* ways[] = {
      "e.click()",
      "e.dispatchEvent(new MouseEvent('click', {bubbles: true, cancelable: true, view: window, detail: 1}))",
  };
  for (const char* way : ways)
    for (const char* id : {"Collect", "Down_active_click", "BossKey", "ShowLeftView", "HomePage", "Refresh"})
      Eval(form->wb_top.get(), "(function (e) { " + std::string(way) + "; })(document.getElementById(" +
                                   JsString(id) + ")); 'ok'");
  PumpFor(std::chrono::milliseconds(800));
  EXPECT_EQ(collects, 0);
  EXPECT_EQ(downloads, 0);
  EXPECT_EQ(hides, 0);
  EXPECT_TRUE(form->pnl_left->get_visible());
  EXPECT_EQ(form->pager_games->ActivePage(), other);
  EXPECT_EQ(Server().Requests("/home.html").size(), homeLoads);
  EXPECT_EQ(Server().Requests("/one.html").size(), otherLoads);
  EXPECT_EQ(home->Browser->LocationURL(), Server().Url("/home.html"));
  // The user's own click still counts.
  ClickHeader("Collect");
  // Exactly one, although two scripted clicks on Collect came before. It also shows that the
  // header was connected all along, so the zeros above mean refusal and not a dead header.
  EXPECT_EQ(collects, 1);
}

TEST_F(SidePages, SideViewsStayOnTheirShippedPage) {
  Server().Add("/elsewhere.html", "text/html", "<html><body>elsewhere</body></html>");
  Server().Add("/framed.html", "text/html", "<html><body>framed</body></html>");
  const std::string elsewhere = JsString(Server().Url("/elsewhere.html"));
  // The other page is a shipped one too: a view must refuse even that when it is not its own.
  struct Side {
    TWebBrowser* view;
    std::string page, otherPage;
  } sides[] = {
      {form->wb_top.get(), "orvix://data/top.html", "orvix://data/left.html"},
      {form->wb_left.get(), "orvix://data/left.html", "orvix://data/top.html"},
  };
  for (const auto& side : sides) {
    const std::string ways[] = {
        "location.href = " + elsewhere,
        "location.replace(" + JsString(side.otherPage) + ")",
        "location.hash = 'x'",
        "var a = document.createElement('a'); a.href = " + elsewhere + "; document.body.append(a); a.click()",
        "var f = document.createElement('form'); f.action = " + elsewhere +
            "; document.body.append(f); f.submit()",
        "var i = document.createElement('iframe'); i.src = " + JsString(Server().Url("/framed.html")) +
            "; document.body.append(i)",
    };
    for (const std::string& way : ways) {
      // The marker lives in the current document. A new document would lose it even at the same
      // address, while a changed hash would keep it but alter the address, so both are checked
      // after each attempt.
      Eval(side.view, "window.stayed = 'yes'; " + way + "; 'ok'");
      PumpFor(std::chrono::milliseconds(600));
      EXPECT_EQ(side.view->LocationURL(), side.page) << way;
      EXPECT_EQ(Eval(side.view, "String(window.stayed)"), "yes") << way;
    }
    // The program's own navigations elsewhere are refused too, a javascript:
    // address included; a reload of the page is not.
    for (const std::string& url : {Server().Url("/elsewhere.html"), side.otherPage,
                                   std::string("javascript:window.stayed = 'no'; void 0")}) {
      // Here the marker catches the javascript: address, which would leave the location alone but
      // turn 'yes' into 'no'.
      side.view->Navigate(url);
      PumpFor(std::chrono::milliseconds(600));
      EXPECT_EQ(side.view->LocationURL(), side.page) << url;
      EXPECT_EQ(Eval(side.view, "String(window.stayed)"), "yes") << url;
    }
    side.view->Refresh();
    // Right after Refresh the view may still report the old document as complete. Only the
    // marker's disappearance proves that a new document is there.
    ASSERT_TRUE(PumpUntil([&] {
      return side.view->ReadyStateComplete() && Eval(side.view, "String(window.stayed)") == "undefined";
    }));
    EXPECT_EQ(side.view->LocationURL(), side.page);
  }
  EXPECT_TRUE(Server().Requests("/elsewhere.html").empty());
  // A frame changes neither the view's address nor its marker, so the server's record is the only
  // witness that it was not loaded.
  EXPECT_TRUE(Server().Requests("/framed.html").empty());
  // The reload replaced the header's document, and the program has to connect to the new one.
  ASSERT_TRUE(PumpUntil([&] { return form->HeaderConnected(); }));
}

TEST_F(SidePages, ToolbarFollowsTabsAndFolding) {
  TWebPageEx* home = Home();
  home->Browser->Navigate(Server().Url("/one.html"));
  ASSERT_TRUE(PumpUntil([&] { return WaitLoaded(home) && home->CanBack; }));
  // Tab 0 has home behind it and nothing ahead, so Back is live and Forward is not. No movie is
  // found and the list is unfolded, so Down is inactive and the retract element shows.
  ASSERT_TRUE(StatesAre("Back_active= Back_inactive=none Forward_active=none Forward_inactive= Stop_active=none "
                        "Stop_inactive= Down_active=none Down_inactive= Retract_leftBar= Open_leftBar=none"))
      << States();

  // A tab with a found movie, then back to one without.
  Server().Add("/game.html", "text/html",
               "<html><head><script>var n = 'G'; var f = '/g.swf';"
               " var movie = {PercentLoaded: function () { return 100; }};</script></head><body>g</body></html>");
  // The page's own script supplies a movie object with PercentLoaded, so no real Flash is needed.
  // A fresh tab has no history, which turns Back off while Down turns on.
  TWebPageEx* game = form->pager_games->AddPage(Server().Url("/game.html"), true);
  ASSERT_TRUE(PumpUntil([&] { return game->HasMovie; }));
  ASSERT_TRUE(StatesAre("Back_active=none Back_inactive= Forward_active=none Forward_inactive= Stop_active=none "
                        "Stop_inactive= Down_active= Down_inactive=none Retract_leftBar= Open_leftBar=none"))
      << States();
  // No page loads here. The toolbar has to be redrawn from what tab 0 already knows, with Back
  // live again and Down off.
  form->pager_games->set_current_page(0);
  ASSERT_TRUE(StatesAre("Back_active= Back_inactive=none Forward_active=none Forward_inactive= Stop_active=none "
                        "Stop_inactive= Down_active=none Down_inactive= Retract_leftBar= Open_leftBar=none"))
      << States();

  // Loading shows the live stop button until the load ends.
  SilentPort silent;
  // The document itself arrives at once from the normal server. Only its image hangs on the silent
  // port, and that keeps the load from ending until Stop is clicked.
  Server().Add("/slow.html", "text/html",
               "<html><body><img src='http://127.0.0.1:" + std::to_string(silent.port()) + "/never.png'></body></html>");
  home->Browser->Navigate(Server().Url("/slow.html"));
  ASSERT_TRUE(PumpUntil([&] { return States().find("Stop_active= Stop_inactive=none") != std::string::npos; }))
      << States();
  ClickHeader("Stop");
  ASSERT_TRUE(PumpUntil([&] { return States().find("Stop_active=none Stop_inactive=") != std::string::npos; }))
      << States();

  // Folding through the header and through the fold button.
  ClickHeader("ShowLeftView");
  EXPECT_FALSE(form->pnl_left->get_visible());
  EXPECT_FALSE(form->pnl_split->get_visible());
  EXPECT_EQ(form->btn_split->get_label(), "▼");
  // The panels changed within the click's pause, but the header's elements are written by a script
  // in its page, so those are waited for.
  ASSERT_TRUE(PumpUntil([&] { return States().find("Retract_leftBar=none Open_leftBar=") != std::string::npos; }));
  form->btn_split->clicked();
  EXPECT_TRUE(form->pnl_left->get_visible());
  EXPECT_TRUE(form->pnl_split->get_visible());
  EXPECT_EQ(form->btn_split->get_label(), "▲");
  ASSERT_TRUE(PumpUntil([&] { return States().find("Retract_leftBar= Open_leftBar=none") != std::string::npos; }));
  // Unfolded, the side list is left of the fold bar again.
  PumpFor(std::chrono::milliseconds(200));
  int x = 0, y = 0;
  // Turns the fold bar's left edge into window coordinates. The side list takes the 170 pixels
  // before it, so a bar put back ahead of the list would start further left.
  form->pnl_split->translate_coordinates(*form, 0, 0, x, y);
  EXPECT_EQ(x, 170);
}

TEST_F(SidePages, AMissingStateElementStopsTheWritesThere) {
  // 'inline-block' is a value the toolbar does not write, as it sets only '' or 'none', so an
  // element that still has it was not touched. Stop_active comes before the removed element in the
  // order of writing, the other two after it.
  Eval(form->wb_top.get(), "document.getElementById('Down_active').remove();"
                           "['Stop_active','Down_inactive','Retract_leftBar'].forEach(function (id) {"
                           " document.getElementById(id).style.display = 'inline-block'; }); 'ok'");
  form->pager_games->AddPage("", true);  // a tab switch updates the toolbar
  // Stop_active turning to none proves that the update has begun. The pause after it gives any
  // later writes time to show up.
  ASSERT_TRUE(PumpUntil([&] { return States().find("Stop_active=none") != std::string::npos; })) << States();
  PumpFor(std::chrono::milliseconds(300));
  std::string s = States();
  EXPECT_NE(s.find("Down_active=missing Down_inactive=inline-block Retract_leftBar=inline-block"), std::string::npos)
      << s;
}

TEST_F(SidePages, FoldBarShowsOnlyAtTheLeftEdgeWhileFolded) {
  // The window needs its GDK window and a size before its origin on the screen can be read.
  PumpUntil([&] { return form->get_window() && form->get_allocated_width() > 0; });
  int ox = 0, oy = 0;
  form->get_window()->get_origin(ox, oy);
  form->FoldBarReveal(ox + 2);  // unfolded: nothing to reveal
  EXPECT_TRUE(form->pnl_split->get_visible());
  form->ToggleLeftBar();
  EXPECT_FALSE(form->pnl_split->get_visible());
  // The argument is a screen position, so the origin is added. The bar shows for offsets 0 to 4
  // from the window's left edge and hides from 5 on. The calls go in, out and in again to test
  // both directions.
  form->FoldBarReveal(ox + 4);
  EXPECT_TRUE(form->pnl_split->get_visible());
  form->FoldBarReveal(ox + 5);
  EXPECT_FALSE(form->pnl_split->get_visible());
  form->FoldBarReveal(ox + 0);
  EXPECT_TRUE(form->pnl_split->get_visible());
  // Revealing brings back the bar alone; the list stays folded.
  EXPECT_FALSE(form->pnl_left->get_visible());
}

TEST_F(SidePages, SideListNewWindowsBecomeTabsAndForeignPagesTriggerNothing) {
  // A page of the side list asking for a new window: a new active closable
  // tab that loads it; the side list stays.
  Eval(form->wb_left.get(), "window.open(" + JsString(Server().Url("/one.html")) + "); 'ok'");
  // window.open needs a user gesture; the side page's own favourites do
  // that on a click. Without one nothing opens, as in any browser.
  PumpFor(std::chrono::milliseconds(300));
  int tabs = form->pager_games->PageCount();
  Eval(form->wb_left.get(), "var a = document.createElement('a'); a.href = " + JsString(Server().Url("/one.html")) +
                                "; a.target = '_blank'; a.id = 'probe'; a.textContent = 'open';"
                                " a.style = 'position:fixed;left:0;top:0;width:150px;height:40px;display:block;"
                                "background:red;z-index:99'; document.body.appendChild(a); 'ok'");
  PumpFor(std::chrono::milliseconds(200));
  // The point 60,20 falls inside the 150 by 40 link placed over the view's top left corner. A real
  // click supplies the user gesture that the scripted window.open lacked.
  ASSERT_TRUE(ClickWidget(form->wb_left->Widget(), 60, 20));
  ASSERT_TRUE(PumpUntil([&] { return form->pager_games->PageCount() == tabs + 1; }));
  TWebPageEx* opened = form->pager_games->ActivePage();
  EXPECT_TRUE(opened->ShowClose());
  ASSERT_TRUE(PumpUntil([&] { return opened->Browser->LocationURL() == Server().Url("/one.html"); }));
  EXPECT_EQ(form->wb_left->LocationURL(), "orvix://data/left.html");
  // The new tab has no handle on the side list that opened it, so its page cannot script that
  // view.
  EXPECT_EQ(Eval(opened->Browser.get(), "String(window.opener)"), "null");

  // A hostile page in that tab, and one loaded into the header's own view,
  // dress up as the side pages and click: nothing runs.
  const std::string hostile =
      "<html><body><span id='BossKey'>b</span><span id='Collect'>c</span><span id='ShowLeftView'>s</span>"
      "<span class='gamelocal'>x</span><script>['BossKey','Collect','ShowLeftView'].forEach(function (id) {"
      " document.getElementById(id).click(); });</script></body></html>";
  Server().Add("/hostile.html", "text/html", hostile);
  opened->Browser->Navigate(Server().Url("/hostile.html"));
  ASSERT_TRUE(WaitLoaded(opened));
  // The header refuses this address, as SideViewsStayOnTheirShippedPage checks, so the scripted
  // clicks that follow land on the shipped header's own elements of the same ids.
  form->wb_top->Navigate(Server().Url("/hostile.html"));
  ASSERT_TRUE(PumpUntil([&] { return form->wb_top->ReadyStateComplete(); }));
  Eval(form->wb_top.get(), "['BossKey','Collect','ShowLeftView'].forEach(function (id) {"
                           " document.getElementById(id).click(); }); 'ok'");
  PumpFor(std::chrono::milliseconds(500));
  EXPECT_EQ(hides, 0);
  EXPECT_EQ(collects, 0);
  EXPECT_TRUE(form->pnl_left->get_visible());
}

// Unlike the stub in ToolbarFollowsTabsAndFolding, this page defines no PercentLoaded. The
// embedded movie has to be loaded by a real player before HasMovie can turn true, hence the limit
// of 60 seconds.
TEST_F(SidePages, ARealMovieLightsTheDownloadButton) {
  Server().Add("/real.swf", "application/x-shockwave-flash", MakeSwf(0x10, 0x80, 0x30));
  Server().Add("/real.html", "text/html",
               "<html><head><meta charset='utf-8'><script>var n = '真的'; var f = ':" +
                   std::to_string(Server().port()) +
                   "/real.swf';</script></head><body><embed name='movie' src='/real.swf' width='200' height='150'>"
                   "</body></html>");
  TWebPageEx* game = form->pager_games->AddPage(Server().Url("/real.html"), true);
  ASSERT_TRUE(PumpUntil([&] { return game->HasMovie; }, std::chrono::seconds(60)));
  EXPECT_EQ(game->MovieURL, "http://127.0.0.1:" + std::to_string(Server().port()) + "/real.swf");
  ASSERT_TRUE(PumpUntil([&] { return States().find("Down_active= Down_inactive=none") != std::string::npos; }))
      << States();
}
