// A tab recognises a game page and its movie from what the page declares.
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <fstream>
#include <memory>
#include <regex>

#include "config/ProgramPaths.h"
#include "platform/PlayerViews.h"
#include "platform/WebEngine.h"
#include "tabs/O_WebPageControlEx.h"
#include "tests/integration/GtkPump.h"
#include "tests/integration/WebKitWait.h"
#include "tests/support/HttpServer.h"
#include "tests/support/Swf.h"

namespace {

// Fixture for tabs that load real pages in a shown window. A test registers pages on `server`,
// opens them with Open() or `tabs.AddPage`, pumps the main loop until a condition holds, and then
// reads the fields the tab has filled in. Nothing happens in a tab unless the loop is pumped, so a
// check made right after opening would see the initial values.
class GameDetection : public ::testing::Test {
 protected:
  // GoogleTest runs this once per suite, before the suite's first test. EveryUsualMarkup inherits
  // it, so InitWebEngine is called again when both suites run in one process.
  static void SetUpTestSuite() {
    // Ruffle comes from the program folder's Data/ruffle, as in the program.
    InitWebEngine({DataPath(""), DataPath("ruffle/"), DataPath("Flash/swf.htm"), DataPath("Flash/")});
  }
  // The window is shown before a test adds its first page. ANewWindowOfAnotherTabFindsItsOwnMovie
  // clicks into it, so the views need a real place on the screen.
  void SetUp() override {
    window.set_default_size(800, 600);
    window.add(tabs);
    window.show_all();
    // The one movie file that every test finds on its server. The address /g.swf, which many pages
    // declare, is served nowhere: those pages fake the player with a script object, so nothing
    // loads it.
    server.Add("/game.swf", "application/x-shockwave-flash", MakeSwf(0x20, 0x40, 0xC0));
  }
  // The port as text, for pages to put at the front of `f`. The tab joins scheme and host, without
  // a port, directly to `f`: with port 8080, `f` = ':8080/g.swf' names a file on this server,
  // while '/g.swf' gives an address with no port at all.
  std::string Port() const { return std::to_string(server.port()); }
  // A page declaring the given script and body.
  TWebPageEx* Open(const std::string& script, const std::string& body = "") {
    // Gives each page a path of its own (/page1.html, /page2.html and so on), so that a second
    // Open() in the same test does not replace what the first page is served as, also when that
    // page reloads.
    static int n = 0;
    std::string path = "/page" + std::to_string(++n) + ".html";
    server.Add(path, "text/html",
               "<html><head><meta charset='utf-8'><title>t</title><script>" + script + "</script></head><body>" + body + "</body></html>");
    TWebPageEx* p = tabs.AddPage(server.Url(path), true);
    // The zero is written explicitly because the map is keyed by pointer: tests close tabs, and a
    // new tab may get the address of a closed one, whose old count would make Completed() hold too
    // early.
    notifications[p] = 0;
    // Assigning the callback replaces whatever was there, so the count is taken first and the
    // change is then passed on to the tab control, which still has to hear of it.
    p->OnStateChange = [this](TWebPageEx* s) {
      ++notifications[s];
      tabs.PageStateChange(s);
    };
    return p;
  }
  // Waits for the document completion's steps to have run.
  bool Completed(TWebPageEx* p) {
    // ReadyStateComplete alone can hold before the tab has acted on the completion, hence the
    // notification and the idle state as well; Settled() comes last, to let the scripts asked by
    // those steps answer. The count is not reset between documents, so this tells the first
    // completion only. For a later one compare with a count taken before, as
    // ThePlayersOfALastDocumentAreForgotten does.
    return PumpUntil([&] { return p->Browser->ReadyStateComplete() && notifications[p] > 0 && !p->IsBusy; }) &&
           Settled(p);
  }
  // Waits until what the tab asked of its page so far has been answered: the
  // page answers in the order asked, so a script asked now answers last.
  bool Settled(TWebPageEx* p) {
    // Shared with the callback, which may still run after PumpUntil has given up and this function
    // has returned; a local captured by reference would be gone by then.
    auto answered = std::make_shared<bool>(false);
    p->Browser->EvaluateScript("0", [answered](const ScriptResult&) { *answered = true; });
    return PumpUntil([&] { return *answered; });
  }

  // Members are destroyed in reverse order, so the tabs go before the window that holds them, and
  // the server outlives both. Keep `server` first.
  HttpServer server;
  Gtk::Window window;
  TWebPageControlEx tabs;
  // How often OnStateChange ran, per tab. Only tabs from Open() are counted; for one added with
  // `tabs.AddPage` the entry stays at zero and Completed() would not come true.
  std::map<TWebPageEx*, int> notifications;
};

}  // namespace

// The movie here is a bare script object, so no Ruffle takes part and the rules can be tested one
// by one. A percentage of 100 or -100 counts as loaded and 99 does not; an empty `f` gives no
// movie even at 100; without `n` the page is not searched at all.
TEST_F(GameDetection, FakeMoviesAndTheDeclarations) {
  struct Case {
    const char* what;
    std::string script;
    // What GameTitle and MovieURL must hold. `url` is empty in every row without a movie, even if
    // the page declares an `f`: the address is set only together with the find.
    std::string title, url;
    bool hasMovie;
    // Equals `title` except where `n` is not declared: then the document's own title, "t", stands.
    // An `n` declared without a value is different, as it empties the caption too.
    std::string caption;
  } cases[] = {
      {"movie at 100", "var n = '游戏一'; var f = ':" + Port() + "/g.swf'; var movie = {PercentLoaded: function () { return 100; }};",
       "游戏一", "http://127.0.0.1:" + Port() + "/g.swf", true, "游戏一"},
      {"movie at 99", "var n = 'G'; var f = '/g.swf'; var movie = {PercentLoaded: function () { return 99; }};", "G", "", false, "G"},
      {"negative percentage", "var n = 'G'; var f = '/g.swf'; var movie = {PercentLoaded: function () { return -100; }};", "G",
       "http://127.0.0.1/g.swf", true, "G"},
      {"no n: not searched", "var f = '/g.swf'; var movie = {PercentLoaded: function () { return 100; }};", "", "", false, "t"},
      {"n without value", "var n; var f = '/g.swf'; var movie = {PercentLoaded: function () { return 100; }};", "", "", false, ""},
      {"n a number", "var n = 42; var f = '';", "42", "", false, "42"},
      {"f empty", "var n = 'G'; var f = ''; var movie = {PercentLoaded: function () { return 100; }};", "G", "", false, "G"},
      {"f a full address", "var n = 'G'; var f = 'http://x/y.swf'; var movie = {PercentLoaded: function () { return 100; }};", "G",
       "http://127.0.0.1http://x/y.swf", true, "G"},
      {"no movie object", "var n = 'G'; var f = '/g.swf';", "G", "", false, "G"},
      {"a long name is not cut", "var n = '" + std::string(50, 'L') + "';", std::string(50, 'L'), "", false, std::string(50, 'L')},
  };
  for (auto& c : cases) {
    TWebPageEx* p = Open(c.script);
    // Several rows expect no movie, which is also the state before the search. Waiting for the
    // completion is what gives those checks a meaning.
    ASSERT_TRUE(Completed(p)) << c.what;
    EXPECT_EQ(p->GameTitle, c.title) << c.what;
    EXPECT_EQ(p->MovieURL, c.url) << c.what;
    EXPECT_EQ(p->HasMovie, c.hasMovie) << c.what;
    EXPECT_EQ(p->Caption(), c.caption) << c.what;
  }
}

// The page adds its frame 300 ms after its own load, so that the tab has found the movie by then
// and there is something to clear. The movie is a script object and no player element, and it is
// not found again; AGameFoundByItsPlayerOutlivesALateAdFrame shows the opposite outcome for a real
// player.
TEST_F(GameDetection, AFrameCompletingLaterClearsTheMovie) {
  server.Add("/frame.html", "text/html", "<html><body>frame</body></html>");
  TWebPageEx* p = Open("var n = 'G'; var f = '/g.swf'; var movie = {PercentLoaded: function () { return 100; }};"
                       "addEventListener('load', function () { setTimeout(function () {"
                       " var i = document.createElement('iframe'); i.src = '/frame.html';"
                       " document.body.appendChild(i); }, 300); });");
  ASSERT_TRUE(PumpUntil([&] { return p->HasMovie; }));
  // First found, then lost: the two waits must stay in this order, since HasMovie is also false
  // before the first find.
  ASSERT_TRUE(PumpUntil([&] { return !p->HasMovie; }));
  EXPECT_EQ(p->MovieURL, "");
  // The frame's navigation start cleared the title; its completion reads n
  // again, and the movie stays unfound.
  ASSERT_TRUE(PumpUntil([&] { return p->GameTitle == "G"; }));
  // A wrong second find would come a little after the title. This pause gives it time to show up
  // before HasMovie is checked.
  PumpFor(std::chrono::milliseconds(300));
  EXPECT_FALSE(p->HasMovie);
}

TEST_F(GameDetection, RufflePlaysARealMovieNamedMovie) {
  // An <embed name="movie"> and an <object id="movie">: both become Ruffle
  // players that report 100 percent once the movie has loaded.
  const std::string f = "var n = '真游戏'; var f = ':" + Port() + "/game.swf';";
  TWebPageEx* embed = Open(f, "<embed name='movie' src='/game.swf' width='200' height='150'>");
  // The limit is a minute because the page has to load Ruffle and then the movie, which can take
  // seconds on a busy machine.
  ASSERT_TRUE(PumpUntil([&] { return embed->HasMovie; }, std::chrono::seconds(60)))
      << "caption " << embed->Caption() << " url " << embed->MovieURL;
  EXPECT_EQ(embed->MovieURL, "http://127.0.0.1:" + Port() + "/game.swf");
  EXPECT_EQ(embed->Caption(), "真游戏");

  // The movie is named twice, in `data` and in the param called movie, as such markup usually
  // does. Here the id on the object, not a name on an embed, makes it the page's `movie`.
  TWebPageEx* object = Open(f, "<object id='movie' data='/game.swf' type='application/x-shockwave-flash' width='200'"
                               " height='150'><param name='movie' value='/game.swf'></object>");
  ASSERT_TRUE(PumpUntil([&] { return object->HasMovie; }, std::chrono::seconds(60)));
  EXPECT_EQ(object->MovieURL, "http://127.0.0.1:" + Port() + "/game.swf");
}

TEST_F(GameDetection, ANewWindowOfAnotherTabFindsItsOwnMovie) {
  // The engine hands a new window's helper messages to its opener; each
  // message still reaches the tab whose page sent it.
  server.Add("/portal.html", "text/html",
             "<html><body style='margin:0'><a href='/popgame.html' target='_blank' style='display:block;"
             "width:300px;height:200px;background:#eee'>play</a></body></html>");
  server.Add("/popgame.html", "text/html",
             "<html><head><script>var n = 'P'; var f = ':" + Port() +
                 "/game.swf';</script></head><body><embed name='movie' src='/game.swf'></body></html>");
  TWebPageEx* portal = tabs.AddPage(server.Url("/portal.html"), false);
  ASSERT_TRUE(PumpUntil([&] { return portal->Browser->ReadyStateComplete(); }));
  // A complete document need not be laid out and painted yet, and the click below goes to a
  // position, not to an element.
  PumpFor(std::chrono::milliseconds(300));
  // The link is a block of 300 by 200 pixels in a body without margin, so the point (100, 100)
  // lies inside it.
  ASSERT_TRUE(ClickWidget(portal->Browser->Widget(), 100, 100));
  ASSERT_TRUE(PumpUntil([&] { return tabs.PageCount() == 2; }));
  TWebPageEx* game = tabs.Page(1);
  ASSERT_TRUE(PumpUntil([&] { return game->HasMovie; }, std::chrono::seconds(60))) << game->Caption();
  EXPECT_EQ(game->MovieURL, "http://127.0.0.1:" + Port() + "/game.swf");
  // The opener must stay without title and movie: had the new window's messages been taken for its
  // own, they would show up here.
  EXPECT_FALSE(portal->HasMovie);
  EXPECT_EQ(portal->GameTitle, "");
}

// The page builds its own players: a div with the id movie, which browsers also expose as the
// global `movie`, whose PercentLoaded counts its calls. `flood` fires loadeddata on it as often as
// asked, all within one script run.
TEST_F(GameDetection, AMovieLoadIsActedOnOncePerDocumentAndPlayer) {
  // Each look at the movie asks its percentage once; the page counts them.
  TWebPageEx* p = Open("var n = 'G'; var f = '/g.swf'; window.asked = 0;"
                       "function player() { var m = document.createElement('div'); m.id = 'movie';"
                       " m.PercentLoaded = function () { ++window.asked; return 100; }; return m; }"
                       "function flood(m, times) { for (var i = 0; i < times; ++i)"
                       " m.dispatchEvent(new Event('loadeddata')); }",
                       "<p>game</p>");
  ASSERT_TRUE(Completed(p));
  // Reads the page's counter, or gives -1 when no answer comes in time, a value the counter itself
  // cannot have.
  auto asked = [&] {
    std::optional<int> out;
    p->Browser->EvaluateScript("window.asked", [&](const ScriptResult& r) { out = static_cast<int>(r.number); });
    PumpUntil([&] { return out.has_value(); });
    return out.value_or(-1);
  };
  // The appended 'ok' makes the script's result a plain string, whatever its last statement gives.
  // The pause afterwards matters for the rows that expect no look: an extra one must have had time
  // to arrive before the counts are compared.
  auto run = [&](const std::string& script) {
    std::optional<bool> done;
    p->Browser->EvaluateScript(script + "; 'ok'", [&](const ScriptResult& r) { done = r.ok(); });
    EXPECT_TRUE(PumpUntil([&] { return done.has_value(); }));
    PumpFor(std::chrono::milliseconds(1500));
  };
  // Baselines, taken after Completed() so that the document's own completion is not counted.
  // asked() pumps the loop, and `notified` is read after it, so whatever arrived meanwhile is in
  // the baseline too.
  const int before = asked(), notified = notifications[p];
  struct Case {
    const char* what;
    std::string script;
    int more;  // looks at the movie it causes
  } cases[] = {
      {"a player fires its load again and again", "var m = player(); document.body.append(m); flood(m, 5000)", 1},
      {"the same player once more", "flood(document.getElementById('movie'), 100)", 0},
      {"another player", "var old = document.getElementById('movie'); var m = player(); old.replaceWith(m);"
                         " flood(m, 100)", 1},
      {"an element of another name", "var o = document.createElement('div'); o.id = 'other';"
                                     " document.body.append(o); flood(o, 100)", 0},
      {"a new player at a time, many in a row", "for (var i = 0; i < 2000; ++i) { var m = player();"
                                                " document.getElementById('movie').replaceWith(m); flood(m, 1); }", 1},
  };
  // A running total, because the page and its counters live on from row to row: 1, 1, 2, 2, 3
  // after the five rows. The order of the rows therefore matters, and the second row also needs
  // the player which the first one left in the document.
  int expected = 0;
  for (const auto& c : cases) {
    run(c.script);
    expected += c.more;
    EXPECT_EQ(asked() - before, expected) << c.what;
    // One look gives one question to the page and one notification of the tab, so both counters
    // must grow by the same amount. In the last row 2000 players replace each other within one
    // script, and that still costs a single look.
    EXPECT_EQ(notifications[p] - notified, expected) << c.what;
  }
  EXPECT_TRUE(p->HasMovie);
}

TEST_F(GameDetection, FramesOfAnyOriginAndInPageNavigationsComplete) {
  // Each case runs `trigger` in a game page, waits until `happened` holds
  // there, then for what the completion that follows gives: the name back,
  // the movie found again after the top document's navigation, cleared after
  // a frame's.
  const std::string other = "http://localhost:" + Port();
  // localhost and the numeric loopback host reach the same server, but they are different hosts
  // and so different origins. This gives frames of another origin without a second server.
  server.Add("/frame.html", "text/html", "<html><head><title>ad</title></head><body>ad</body></html>");
  // The frame reports its own move with postMessage because its parent, being of another origin,
  // cannot read the frame's location.
  server.Add("/moving-frame.html", "text/html",
             "<html><body><script>addEventListener('load', function () { setTimeout(function () {"
             " location.hash = 'next'; parent.postMessage('moved', '*'); }, 200); });</script></body></html>");
  // Builds the script that inserts a frame. The attributes are set before appendChild, which
  // starts the load; sandbox in particular has no effect on a document already loading. The load
  // listener may follow, as the load cannot end before this script does.
  auto frame = [](const std::string& attributes) {
    return "var i = document.createElement('iframe'); " + attributes +
           " document.body.appendChild(i); i.addEventListener('load', function () { window.framed = true; });";
  };
  struct Case {
    const char* what;
    // `trigger` is run as a script body, while `happened` is an expression that the test wraps in
    // "return !!(...)", so it must not hold statements.
    std::string trigger, happened;
    bool hasMovie;
  } cases[] = {
      {"a late frame of another origin", frame("i.src = '" + other + "/frame.html';"), "window.framed", false},
      {"a sandboxed frame, an origin of its own", frame("i.sandbox = 'allow-scripts'; i.src = '/frame.html';"),
       "window.framed", false},
      {"a frame of another origin moving to its anchor",
       "addEventListener('message', function (e) { if (e.data === 'moved') window.moved = true; });" +
           frame("i.src = '" + other + "/moving-frame.html';"),
       "window.moved", false},
      {"an in-page anchor", "location.hash = 'part2'", "location.hash === '#part2'", true},
      {"anchors in a row", "location.hash = 'part2'; location.hash = ''; location.hash = 'part2'",
       "location.hash === '#part2'", true},
      {"the same anchor again",
       "location.hash = 'part2'; setTimeout(function () { location.hash = 'part2'; window.again = true; }, 300)",
       "window.again", true},
      {"back from an anchor",
       "addEventListener('popstate', function () { window.back = true; }); location.hash = 'part2';"
       " setTimeout(function () { history.back(); }, 300)",
       "window.back && location.hash === ''", true},
      {"a pushed history entry", "history.pushState({}, '', '/moved.html')", "location.pathname === '/moved.html'",
       true},
  };
  for (const auto& c : cases) {
    TWebPageEx* p = Open("var n = 'G'; var f = '/g.swf'; var movie = {PercentLoaded: function () { return 100; }};",
                         "<p id='part2'>game</p>");
    ASSERT_TRUE(PumpUntil([&] { return p->HasMovie; })) << c.what;
    ASSERT_TRUE(RunJs(p->Browser->View(), c.trigger).ok) << c.what;
    // In the rows with `hasMovie` true the expected end state is the same as the state before the
    // trigger. Without this wait the check below could pass before the navigation had even taken
    // place.
    ASSERT_TRUE(PumpUntil([&] { return RunJs(p->Browser->View(), "return !!(" + c.happened + ");").value == "true"; }))
        << c.what;
    // All fields are awaited in one condition, since a navigation's start clears them and its
    // completion fills them in again, so they are not right at the same moment.
    EXPECT_TRUE(PumpUntil([&] { return p->GameTitle == "G" && p->Caption() == "G" && p->HasMovie == c.hasMovie; }))
        << c.what << ": caption " << p->Caption() << ", title " << p->GameTitle << ", movie " << p->HasMovie;
    // The declared `f` is '/g.swf', without a port, hence the expected address has none either.
    EXPECT_EQ(p->MovieURL, c.hasMovie ? "http://127.0.0.1/g.swf" : "") << c.what;
    tabs.ClosePage(p);
  }
}

TEST_F(GameDetection, PagesNeverSeeTheHelpersAskForTheirToken) {
  // A frame of another origin asks the top document's helper for the page's
  // token; the page's own message listeners, which expect their own kind of
  // message, see none of it.
  server.Add("/frame.html", "text/html", "<html><body>ad</body></html>");
  // Listens in both ways a page can: a capturing listener, which notes the type of the data, and
  // the onmessage property. A message seen by either leaves an entry in `seen`.
  TWebPageEx* p = Open("var n = 'G'; window.seen = [];"
                       " addEventListener('message', function (e) { seen.push(typeof e.data); }, true);"
                       " onmessage = function (e) { seen.push('onmessage'); };",
                       "<p>game</p>");
  ASSERT_TRUE(Completed(p));
  ASSERT_TRUE(RunJs(p->Browser->View(), "const i = document.createElement('iframe'); i.src = 'http://localhost:" +
                                            Port() + "/frame.html'; document.body.appendChild(i);"
                                                     " await new Promise(r => i.addEventListener('load', r));")
                  .ok);
  // Having the name back shows that the frame's completion has been dealt with. Only after that
  // does an empty `seen` say anything, as before it nothing might have been asked yet.
  ASSERT_TRUE(PumpUntil([&] { return p->GameTitle == "G" && p->Caption() == "G"; })) << p->Caption();
  EXPECT_EQ(RunJs(p->Browser->View(), "return seen.join(',');").value, "");
}

TEST_F(GameDetection, APlayerThatHasLoadedIsFoundAgainAfterALateFrame) {
  // The late frame's completion clears the movie; the player still has it,
  // so the program looks at it again as after its load.
  server.Add("/ad.html", "text/html", "<html><body>ad</body></html>");
  TWebPageEx* p = Open("var n = '真游戏'; var f = ':" + Port() + "/game.swf';",
                       "<embed name='movie' src='/game.swf' width='200' height='150'>");
  ASSERT_TRUE(PumpUntil([&] { return p->HasMovie; }, std::chrono::seconds(60)));
  // The frame is added only once the movie is known, so that its completion has something to
  // clear. The script awaits the frame's load, and RunJs gives its result after that.
  ASSERT_TRUE(RunJs(p->Browser->View(), "const i = document.createElement('iframe'); i.src = 'http://localhost:" +
                                            Port() + "/ad.html'; document.body.appendChild(i);"
                                                     " await new Promise(r => i.addEventListener('load', r));")
                  .ok);
  EXPECT_TRUE(PumpUntil([&] { return p->HasMovie && p->Caption() == "真游戏"; }))
      << p->Caption() << " " << p->GameTitle;
  EXPECT_EQ(p->MovieURL, "http://127.0.0.1:" + Port() + "/game.swf");
}

TEST_F(GameDetection, AStormOfFramesLeavesTheTabRightAndTheWindowAnswering) {
  // Fifty ad frames of another origin at once, one that navigates itself two
  // hundred times, a page running through anchors: meanwhile another tab
  // answers, and at the end the game's name and its movie are back.
  const std::string other = "http://localhost:" + Port();
  server.Add("/ad.html", "text/html", "<html><body>ad</body></html>");
  // Counts through its own query: no query is 0, then ?1, ?2 and so on up to ?200, where it stops
  // and tells its parent. replace() keeps these steps out of the history.
  server.Add("/looping.html", "text/html",
             "<html><body><script>var i = +location.search.slice(1) || 0;"
             " if (i < 200) location.replace('?' + (i + 1)); else parent.postMessage('stopped', '*');"
             "</script></body></html>");
  struct Case {
    const char* what;
    // The script must return while the storm still runs, or the other tab could not be asked
    // meanwhile. So the promises of the fifty frames are not awaited, and the anchors advance by
    // timers, a0 to a1999.
    std::string storm;  // sets window.stormOver at its end
  } cases[] = {
      {"fifty ad frames",
       "const loads = []; for (let k = 0; k < 50; ++k) { const i = document.createElement('iframe');"
       " i.src = '" + other + "/ad.html?' + k; loads.push(new Promise(r => i.addEventListener('load', r)));"
       " document.body.appendChild(i); } Promise.all(loads).then(() => { window.stormOver = true; });"},
      {"a frame navigating in a loop",
       "addEventListener('message', e => { if (e.data === 'stopped') window.stormOver = true; });"
       " const i = document.createElement('iframe'); i.src = '" + other + "/looping.html';"
       " document.body.appendChild(i);"},
      {"anchors in a loop",
       "let k = 0; (function next() { location.hash = 'a' + k;"
       " if (++k < 2000) setTimeout(next, 0); else window.stormOver = true; })();"},
  };
  // Opened once and left idle for all rows; it serves to show that a storm in one tab does not
  // hold up the others.
  TWebPageEx* quiet = Open("", "<p>another tab</p>");
  ASSERT_TRUE(Completed(quiet));
  for (const auto& c : cases) {
    TWebPageEx* p = Open("var n = '真游戏'; var f = ':" + Port() + "/game.swf';",
                         "<embed name='movie' src='/game.swf' width='200' height='150'>");
    ASSERT_TRUE(PumpUntil([&] { return p->HasMovie; }, std::chrono::seconds(60))) << c.what;
    ASSERT_TRUE(RunJs(p->Browser->View(), c.storm).ok) << c.what;
    // Once false it stays false, because of the && in the poll. The wait then ends at once instead
    // of running for the full two minutes.
    bool answering = true;
    ASSERT_TRUE(PumpUntil(
        [&] {
          answering = answering && RunJs(quiet->Browser->View(), "return 6 * 7;").value == "42";
          return !answering || RunJs(p->Browser->View(), "return window.stormOver === true;").value == "true";
        },
        std::chrono::seconds(120)))
        << c.what;
    // The wait above ends both when the storm is over and when the quiet tab fails to answer; this
    // check tells the two apart.
    EXPECT_TRUE(answering) << c.what;
    EXPECT_TRUE(PumpUntil([&] { return p->HasMovie && p->GameTitle == "真游戏" && p->Caption() == "真游戏"; }))
        << c.what << ": caption " << p->Caption() << ", title " << p->GameTitle;
    EXPECT_EQ(p->MovieURL, "http://127.0.0.1:" + Port() + "/game.swf") << c.what;
    tabs.ClosePage(p);
  }
}

TEST_F(GameDetection, APlayersReportWaitsForAPageBusyLongAfterIt) {
  // The game's page is kept busy for 15 s right after its player has told
  // of the movie, the first the page tells (a heavy start on a busy machine),
  // so it answers nothing meanwhile; another tab loads page after page all
  // along. The report still reaches the game's tab once its page answers.
  server.Add("/busy", "text/plain", "");
  server.Add("/ad.html", "text/html", "<html><body>ad</body></html>");
  // The listener captures at the document, so it hears the player's event whether or not that
  // bubbles. The synchronous request to /busy tells the test that the busy time starts now; the
  // loop after it holds the page's script thread for 15 s.
  TWebPageEx* p = Open("document.addEventListener('loadeddata', function () {"
                       " var x = new XMLHttpRequest(); x.open('GET', '/busy', false); x.send();"
                       " var t = Date.now(); while (Date.now() - t < 15000); window.done = true; }, true);",
                       "<embed src='/game.swf' width='200' height='150'>");
  ASSERT_TRUE(PumpUntil([&] { return !server.Requests("/busy").empty(); }, std::chrono::seconds(60)));
  // This tab reloads itself 300 ms after every load, and its frame navigates too. That keeps
  // completions and messages of another page coming while the game's page is silent.
  Open("addEventListener('load', function () { setTimeout(function () { location.reload(); }, 300); });",
       "<iframe src='/ad.html'></iframe>");
  // The script asked here cannot run until the loop in the page ends, so the limit has to be well
  // above 15 s.
  ASSERT_TRUE(PumpUntil([&] { return RunJs(p->Browser->View(), "return window.done === true;").value == "true"; },
                        std::chrono::seconds(60)));
  EXPECT_TRUE(PumpUntil([&] { return p->HasMovie; })) << p->Caption();
  EXPECT_EQ(p->MovieURL, "http://127.0.0.1:" + Port() + "/game.swf");
  // The page declares no `n`, so the game goes by the document's title, which Open() sets to "t".
  EXPECT_EQ(p->GameTitle, "t");
}

namespace {
// Reads a file below the source folder. One that cannot be opened gives an empty string and no
// error, so the caller has to check the content.
std::string ReadSource(const std::string& rel) {
  std::ifstream in(std::string(ORVIX_SOURCE_DIR) + "/" + rel, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
// The class id by which an object element asks for the Flash player as an ActiveX control; markup
// from authoring tools carries it around an embed for the other browsers.
const char* const kFlashClassId = "clsid:D27CDB6E-AE6D-11cf-96B8-444553540000";

// A usual markup of game pages and what the tab finds in it. "%AT%" stands
// for the server's "http://127.0.0.1:<port>", "%PORT%" for its port.
struct UsualMarkup {
  // Also becomes the last part of the test's name, so it has to be unique and made of letters,
  // digits and underscores, as GoogleTest requires.
  const char* name;  // of its test
  // `head` and `body` may hold the placeholders, but `title` is used as written. The title is what
  // the game is called when the page declares no `n`; where both are given, `n` wins.
  std::string title, head, body;
  // With neither `n` nor a title the name comes from the movie's file: /game.swf gives "game", and
  // a percent-encoded name is decoded, as in the row that expects "游戏". `flashVars` may come from
  // the player's flashvars or from the query of the movie's address, as with "?stage=2".
  std::string gameTitle, movieURL, flashVars;
  std::string base;  // "page": the page's own folder, where a movie's loads go by default
};

// Named in test listings by its name alone.
void PrintTo(const UsualMarkup& m, std::ostream* os) { *os << m.name; }

// An object with an embed inside it as the fallback, both playing the same movie, which must be
// found as one game. `id` is the whole attribute, such as "id='movie'", or empty; the inner embed
// is named movie in every variant.
std::string Nested(const std::string& id) {
  return std::string("<object classid='") + kFlashClassId + "' width='300' height='200' " + id +
         "><param name='movie' value='/game.swf'><param name='quality' value='high'><embed name='movie'"
         " src='/game.swf' width='300' height='200' type='application/x-shockwave-flash'></object>";
}

// A movie carried inside its own address. The length is passed along because the bytes of a movie
// may include zeros, and the encoded text belongs to GLib's allocator, hence g_free. In its row
// this movie is much the larger one, 400 by 300 against 40 by 40, and still must not be chosen.
std::string DataMovie() {
  const std::string swf = MakeSwf(1, 2, 3);
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(swf.data()), swf.size());
  std::string out = std::string("data:application/x-shockwave-flash;base64,") + encoded;
  g_free(encoded);
  return out;
}

// Built when the program starts, before a server exists, so the port is not known yet. That is why
// the rows hold placeholders, which Filled() replaces inside the test.
const UsualMarkup kUsualMarkups[] = {
    {"Swfobject", "swfobject 游戏", "<script src='/swfobject.js'></script><script>"
     "swfobject.embedSWF('/game.swf', 'slot', '300', '200', '9.0.0', false, {level: '3'});</script>",
     "<div id='slot'>no Flash Player</div>", "swfobject 游戏", "%AT%/game.swf", "level=3", "page"},
    {"PlugInCheckInScript", "check", "<script>var p = navigator.plugins['Shockwave Flash'];"
     "var m = navigator.mimeTypes['application/x-shockwave-flash'];"
     "var v = p && parseInt(p.description.split(' ')[2], 10);"
     "if (v >= 9 && m.enabledPlugin === p) document.write(\"<embed src='/game.swf?stage=2' width='300'"
     " height='200'>\"); else document.write('no Flash Player');</script>",
     "", "check", "%AT%/game.swf?stage=2", "stage=2", "page"},
    {"AuthoringToolWithNAndF", "t", "<script>var n = '作者'; var f = ':%PORT%/game.swf';</script>",
     Nested("id='game'"), "作者", "%AT%/game.swf", "", "page"},
    {"AuthoringToolObjectNamedMovie", "t", "<script>var n = 'O'; var f = ':%PORT%/game.swf';</script>",
     Nested("id='movie'"), "O", "%AT%/game.swf", "", "page"},
    {"AuthoringToolWithoutN", "", "", Nested(""), "game", "%AT%/game.swf", "", "page"},
    {"BareEmbedWithFlashVarsAndBase", "", "",
     "<embed src='/m/%E6%B8%B8%E6%88%8F.swf' flashvars='a=1&b=2' base='/assets/' width='300' height='200'>",
     "游戏", "%AT%/m/%E6%B8%B8%E6%88%8F.swf", "a=1&b=2", "%AT%/assets/"},
    {"TheLargestOfSeveralPlayers", "many", "",
     "<embed src='/m/small.swf' width='40' height='40'><embed src='/game.swf' width='300' height='200'>", "many",
     "%AT%/game.swf", "", "page"},
    {"ALargerMovieOfAnotherSchemeIsNeverTheGame", "schemes", "",
     "<embed src='" + DataMovie() + "' width='400' height='300'><embed src='/m/small.swf' width='40' height='40'>",
     "schemes", "%AT%/m/small.swf", "", "page"},
    {"AGameBelowTheFold", "below", "",
     "<div style='height:3000px'>ads</div><embed src='/game.swf' width='300' height='200'>", "below",
     "%AT%/game.swf", "", "page"},
    {"AMovieInAFrame", "framed game", "", "<iframe src='/framed.html' width='320' height='220'></iframe>",
     "framed game", "%AT%/game.swf", "", "%AT%/"},
};

// Each markup is a test of its own: each loads Ruffle in a web process of
// its own, which on a busy machine takes seconds.
class EveryUsualMarkup : public GameDetection, public ::testing::WithParamInterface<UsualMarkup> {
 protected:
  // Puts the running server's address and port in place of the placeholders: with port 8080,
  // ":%PORT%/game.swf" becomes ":8080/game.swf". Only the full keys match, so escapes such as %E6
  // in a path stay as they are.
  std::string Filled(std::string s) const {
    const std::string at = "http://127.0.0.1:" + Port();
    for (auto [key, value] : {std::pair<std::string, std::string>{"%AT%", at}, {"%PORT%", Port()}})
      for (std::size_t i; (i = s.find(key)) != std::string::npos;) s.replace(i, key.size(), value);
    return s;
  }
};
}  // namespace

// All files that any row may need are registered for every row, and only the page itself differs.
// The tab must find the game without help from the test, whichever way the markup brings in its
// player.
TEST_P(EveryUsualMarkup, PlaysAndIsFound) {
  // The real swfobject 2.2, from the lock file's packages.
  const std::string swfobject = ReadSource("node_modules/swfobject/index.js");
  // ReadSource gives an empty string for a package that is not installed. Stopping here names the
  // cause, where otherwise the Swfobject row would run into its one-minute limit.
  ASSERT_NE(swfobject.find("SWFObject v2.2"), std::string::npos) << "run tools/setup";
  server.Add("/swfobject.js", "application/javascript", swfobject);
  server.Add("/m/small.swf", "application/x-shockwave-flash", MakeSwf(0xC0, 0x20, 0x20, 40, 40));
  // Registered in percent-encoded form, since that is how the path stands in the browser's
  // request.
  server.Add("/m/%E6%B8%B8%E6%88%8F.swf", "application/x-shockwave-flash", MakeSwf(0x20, 0xC0, 0x20));
  // The page for the row AMovieInAFrame: the movie is in the inner document, but the game is named
  // after the title of the outer one.
  server.Add("/framed.html", "text/html",
             "<html><body style='margin:0'><embed src='/game.swf' width='300' height='200'></body></html>");
  const UsualMarkup& c = GetParam();
  server.Add("/markup.html", "text/html",
             "<html><head><meta charset='utf-8'><title>" + c.title + "</title>" + Filled(c.head) + "</head><body>" +
                 Filled(c.body) + "</body></html>");
  TWebPageEx* p = tabs.AddPage(server.Url("/markup.html"), true);
  ASSERT_TRUE(PumpUntil([&] { return p->HasMovie; }, std::chrono::seconds(60))) << "caption " << p->Caption();
  EXPECT_EQ(p->GameTitle, c.gameTitle);
  EXPECT_EQ(p->Caption(), c.gameTitle);
  EXPECT_EQ(p->MovieURL, Filled(c.movieURL));
  EXPECT_EQ(p->FlashVars, c.flashVars);
  // Without a base of its own, the folder of the movie's document.
  EXPECT_EQ(p->MovieBase, c.base == "page" ? server.Url("/") : Filled(c.base));
}

// The names make single rows selectable, for example
// GameDetection/EveryUsualMarkup.PlaysAndIsFound/Swfobject, and they stay the same when rows are
// added or moved.
INSTANTIATE_TEST_SUITE_P(GameDetection, EveryUsualMarkup, ::testing::ValuesIn(kUsualMarkups),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameDetection, FlashIsThereBeforeThePagesScriptsAndRuffleOnlyWhereAMovieIs) {
  // Each document notes, in its first script, what a plug-in check sees.
  const std::string check =
      "<script>var p = navigator.plugins['Shockwave Flash'], m = navigator.mimeTypes['application/x-shockwave-flash'];"
      "window.saw = [typeof p, p && p.description, m && m.enabledPlugin === p, m && m.suffixes,"
      " navigator.plugins.namedItem('Shockwave Flash') === p,"
      " Array.prototype.some.call(navigator.plugins, function (x) { return x === p; })].join('|');</script>";
  // Of the same origin as the page on purpose, so that the test can read the frame's `saw` and its
  // document through frames[0].
  server.Add("/ad.html", "text/html", "<html><head>" + check + "</head><body>ad</body></html>");
  TWebPageEx* p = Open("", check + "<iframe src='/ad.html'></iframe>");
  ASSERT_TRUE(PumpUntil([&] { return p->Browser->ReadyStateComplete(); }));
  // Returns the script's string result. A failed script and a missing answer give texts of their
  // own, so that a comparison which fails shows what went wrong.
  auto ask = [&](const std::string& script) {
    std::optional<std::string> out;
    p->Browser->EvaluateScript(script, [&](const ScriptResult& r) { out = r.ok() ? r.str : "error " + *r.error; });
    PumpUntil([&] { return out.has_value(); });
    return out.value_or("no answer");
  };
  // In the order of `saw`: the plug-in is an object, its description, the MIME type points back to
  // that same object, the file suffix, and the plug-in is found both by name and by going through
  // the list.
  const std::string flash = "object|Shockwave Flash 32.0 r0|true|swf|true|true";
  // An expression that is true when the document put in place of %D holds the script element that
  // loads Ruffle.
  const std::string ruffle = "!!%D.querySelector('script[src=\"orvix://ruffle/ruffle.js\"]')";
  auto in = [&](const std::string& doc) { return std::regex_replace(ruffle, std::regex("%D"), doc); };
  EXPECT_EQ(ask("window.saw"), flash) << "top document";
  EXPECT_EQ(ask("frames[0].saw"), flash) << "frame";
  EXPECT_EQ(ask(in("document")), "false") << "no movie, no Ruffle";
  EXPECT_EQ(ask(in("frames[0].document")), "false") << "nor in the frame";
  // Markup written later brings Ruffle, which turns it into a player.
  ask("var d = document.createElement('div'); d.innerHTML = \"<embed src='/game.swf' width='200' height='150'>\";"
      " document.body.append(d); 'ok'");
  ASSERT_TRUE(PumpUntil([&] { return p->HasMovie; }, std::chrono::seconds(60))) << p->Caption();
  EXPECT_EQ(ask(in("document")), "true");
  EXPECT_EQ(p->MovieURL, "http://127.0.0.1:" + Port() + "/game.swf");
}

TEST_F(GameDetection, ThePlayerPageIsLeftAsItIs) {
  TWebPageEx* p = tabs.AddPage("", true);
  // The game is bound to the view first, under the same name as in the address opened next; the
  // page starts empty so that there is a view to bind to.
  BindKeptGame(p->Browser->View(), "none.swf");
  p->Browser->Navigate("orvix://player/swf.htm?none.swf");
  ASSERT_TRUE(PumpUntil([&] { return p->Browser->ReadyStateComplete(); }));
  std::optional<std::string> out;
  // Neither the plug-in of web pages nor their `movie`: it has its own Ruffle.
  p->Browser->EvaluateScript("[navigator.plugins.namedItem('Shockwave Flash') &&"
                             " navigator.plugins.namedItem('Shockwave Flash').version, 'movie' in window].join()",
                             [&](const ScriptResult& r) { out = r.str; });
  ASSERT_TRUE(PumpUntil([&] { return out.has_value(); }));
  // Joining an array writes null as an empty text, so the missing plug-in leaves nothing before
  // the comma. With the plug-in there, its version would stand in that place.
  EXPECT_EQ(*out, ",false");
}

TEST_F(GameDetection, AGameFoundByItsPlayerOutlivesALateAdFrame) {
  server.Add("/ad.html", "text/html", "<html><body>ad</body></html>");
  TWebPageEx* p = Open("", "<embed src='/game.swf' width='200' height='150'>");
  ASSERT_TRUE(PumpUntil([&] { return p->HasMovie; }, std::chrono::seconds(60))) << p->Caption();
  EXPECT_EQ(p->GameTitle, "t");
  p->Browser->EvaluateScript("var i = document.createElement('iframe'); i.src = '/ad.html';"
                             " document.body.append(i); 'ok'");
  // The frame's navigation start clears the fields; its completion finds
  // the game again.
  ASSERT_TRUE(PumpUntil([&] { return !p->HasMovie; }));
  // Meaningful only after the wait for the cleared state above: without that one, this would
  // accept the first find, still in place.
  ASSERT_TRUE(PumpUntil([&] { return p->HasMovie; }));
  EXPECT_EQ(p->GameTitle, "t");
  EXPECT_EQ(p->Caption(), "t");
  EXPECT_EQ(p->MovieURL, "http://127.0.0.1:" + Port() + "/game.swf");
}

TEST_F(GameDetection, ThePlayersOfALastDocumentAreForgotten) {
  server.Add("/next.html", "text/html", "<html><head><title>next</title></head><body>no game</body></html>");
  TWebPageEx* p = Open("", "<embed src='/game.swf' width='200' height='150'>");
  ASSERT_TRUE(PumpUntil([&] { return p->HasMovie; }, std::chrono::seconds(60))) << p->Caption();
  const int before = notifications[p];
  p->Browser->Navigate(server.Url("/next.html"));
  // Right after Navigate the old document may still count as complete, so a notification newer
  // than `before` is needed as well.
  ASSERT_TRUE(PumpUntil([&] { return p->Browser->ReadyStateComplete() && notifications[p] > before; }));
  // Lets any question put to the new page be answered first. A player wrongly remembered from the
  // last document would otherwise show only after the checks.
  ASSERT_TRUE(Settled(p));
  EXPECT_EQ(p->GameTitle, "");
  EXPECT_FALSE(p->HasMovie);
  EXPECT_EQ(p->MovieURL, "");
  EXPECT_EQ(p->Caption(), "next");
}

// The page's `n` and `f` decide the name and the address, while the flashvars and the base are
// taken from the player whose movie is `f`. The larger player in the first row must not win,
// unlike in the row TheLargestOfSeveralPlayers, where nothing is declared.
TEST_F(GameDetection, APageThatDeclaresItsGameGivesItWhatThePlayerOfItsMovieGot) {
  server.Add("/m/other.swf", "application/x-shockwave-flash", MakeSwf(0xC0, 0x20, 0x20, 40, 40));
  server.Add("/m/%E6%B8%B8%E6%88%8F.swf", "application/x-shockwave-flash", MakeSwf(0x20, 0xC0, 0x20));
  const std::string at = "http://127.0.0.1:" + Port();
  struct Case {
    const char* what;
    std::string f, body;
    // Both are empty in the last row, where no player plays `f`: the page's folder is not used as
    // a fallback then, though the movie itself still counts as found.
    std::string flashVars, base;  // "page": the page's folder
  } cases[] = {
      {"the player of f, not the larger one beside it", "/game.swf",
       "<embed src='/m/other.swf' flashvars='ad=1' width='400' height='300'>"
       "<embed name='movie' src='/game.swf' flashvars='x=200&y=150' base='/assets/' width='300' height='200'>",
       "x=200&y=150", at + "/assets/"},
      {"f as the page wrote it, the player's address resolved", "/m/游戏.swf",
       "<embed name='movie' src='/m/%E6%B8%B8%E6%88%8F.swf' flashvars='level=3' width='300' height='200'>",
       "level=3", "page"},
      {"no player plays f: none", "/game.swf",
       "<embed name='movie' src='/m/other.swf' flashvars='ad=1' width='300' height='200'>", "", ""},
  };
  for (const Case& c : cases) {
    TWebPageEx* p = Open("var n = 'declared'; var f = ':" + Port() + c.f + "';", c.body);
    ASSERT_TRUE(PumpUntil([&] { return p->HasMovie; }, std::chrono::seconds(60))) << c.what << ": " << p->Caption();
    // The movie may be found before the document's completion has been dealt with, and the fields
    // below are to be read when nothing is pending any more.
    ASSERT_TRUE(Completed(p)) << c.what;
    // The name and the movie are the page's own, as always.
    EXPECT_EQ(p->GameTitle, "declared") << c.what;
    // The address keeps the page's own spelling: "/m/游戏.swf" stays unencoded here, although the
    // player it is matched with has the percent-encoded form.
    EXPECT_EQ(p->MovieURL, at + c.f) << c.what;
    EXPECT_EQ(p->FlashVars, c.flashVars) << c.what;
    EXPECT_EQ(p->MovieBase, c.base == "page" ? at + "/" : c.base) << c.what;
  }
}
