/*
 * Drives a real tab control in a shown GTK window, with pages served by a local HTTP server. A
 * test registers its pages, opens tabs with AddPage and then pumps the main loop until the awaited
 * state shows, because loads, titles and signals arrive only while the loop runs. Where something
 * must not happen, a test pumps for a fixed time or waits for a later event before it checks.
 * Captions, new windows, history, closing, dialogs, scripts, redirects, downloads, label layout
 * and accessibility are covered this way.
 */
#include "tabs/O_WebPageControlEx.h"

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include "config/ProgramPaths.h"
#include "platform/GuardedCallback.h"
#include "platform/WebEngine.h"
#include "tabs/CaptionRules.h"
#include "tests/integration/GtkPump.h"
#include "tests/support/HttpServer.h"

namespace {

// Each test gets its own server, window and control, while the web engine is set up once for the
// whole suite. Members are destroyed in reverse order, so the control and its browsers go before
// the window and the server they use.
class TabControl : public ::testing::Test {
 protected:
  // GoogleTest runs this before it constructs the first fixture object, so the engine is ready by
  // the time the member control exists.
  static void SetUpTestSuite() {
    InitWebEngine({DataPath(""), DataPath("ruffle/"), DataPath("Flash/swf.htm"), DataPath("Flash/")});
  }
  void SetUp() override {
    window.set_default_size(900, 600);
    window.add(tabs);
    window.show_all();
    // Counts each call of the control's change callback; a test that needs an exact count sets the
    // counter back to zero once its pages have settled.
    tabs.OnChange = [this](TWebPageControlEx*) { ++changes; };
  }
  bool Loaded(TWebPageEx* p) { return p->Browser->ReadyStateComplete(); }
  // Pumps the main loop while waiting, since the load cannot progress without it. False means the
  // page did not finish in time, so callers assert the result.
  bool WaitLoaded(TWebPageEx* p) {
    return PumpUntil([&] { return Loaded(p); });
  }

  HttpServer server;
  Gtk::Window window;
  TWebPageControlEx tabs;
  int changes = 0;
};

}  // namespace

TEST_F(TabControl, CaptionFollowsAddressThenTitle) {
  // Five letters more than a caption keeps: 35 go in, and 30 followed by ".." are expected below.
  std::string title(35, 'T');
  server.Add("/a-rather-long-address-of-more-than-forty-characters.html", "text/html",
             "<html><head><title>" + title + "</title></head><body>x</body></html>");
  std::string url = server.Url("/a-rather-long-address-of-more-than-forty-characters.html");
  TWebPageEx* p = tabs.AddPage(url, false);
  // The navigation start has set the caption before AddPage returned.
  EXPECT_EQ(p->Caption(), NavigationCaption(url));
  // Spells the cut out as well: the first 20 characters of the address and two dots. The
  // comparison with NavigationCaption alone would still hold if that rule itself changed.
  EXPECT_EQ(p->Caption(), url.substr(0, 20) + "..");
  // The engine may name the document just after its load has finished.
  ASSERT_TRUE(WaitLoaded(p));
  ASSERT_TRUE(PumpUntil([&] { return p->Caption() == std::string(30, 'T') + ".."; })) << p->Caption();

  // While a game title is set, title changes leave it whole.
  p->GameTitle = std::string(50, 'G');
  p->Browser->EvaluateScript("document.title = 'other'");
  PumpUntil([&] { return p->Browser->Title() == "other"; });
  // Gives a caption change that trails the title change time to arrive. The game title's 50
  // letters exceed the 30 at which a document title is cut, so a whole caption also shows that the
  // cut does not apply to it.
  PumpFor(std::chrono::milliseconds(100));
  EXPECT_EQ(p->Caption(), std::string(50, 'G'));
}

TEST_F(TabControl, NewWindowsBecomeActiveClosableTabsWithTheirOpener) {
  // The fixed positions make the click points predictable: the button covers 0 to 200 by 0 to 100,
  // so (100, 50) is its centre, and the link starts at 200 from the top, so (100, 250) is its
  // centre.
  server.Add("/opener.html", "text/html",
             "<html><body style='margin:0'>"
             "<button id=b style='position:fixed;left:0;top:0;width:200px;height:100px'"
             " onclick=\"window.open('/popup.html')\">open</button>"
             "<a id=l href='/blank.html' target=_blank style='position:fixed;left:0;top:200px;"
             "display:block;width:200px;height:100px'>blank</a></body></html>");
  // The page writes into its own title whether it has an opener, so the tab's caption reveals it
  // without a script call from the test.
  server.Add("/popup.html", "text/html",
             "<html><head><title>popup</title></head><body>"
             "<script>document.title = window.opener ? 'has opener' : 'no opener';</script></body></html>");
  server.Add("/blank.html", "text/html", "<html><head><title>blank</title></head><body>b</body></html>");
  TWebPageEx* home = tabs.AddPage(server.Url("/opener.html"), false);
  ASSERT_TRUE(WaitLoaded(home));
  // A finished load does not yet mean that the page is drawn and takes pointer input, so the click
  // waits a little longer.
  PumpFor(std::chrono::milliseconds(200));

  ASSERT_TRUE(ClickWidget(home->Browser->Widget(), 100, 50));
  ASSERT_TRUE(PumpUntil([&] { return tabs.PageCount() == 2; }));
  TWebPageEx* popup = tabs.Page(1);
  EXPECT_EQ(tabs.ActivePage(), popup);
  EXPECT_TRUE(popup->ShowClose());
  ASSERT_TRUE(PumpUntil([&] { return popup->Caption() == "has opener"; })) << popup->Caption();

  // The popup has become the active tab and covers the opener, which must be in front again before
  // its link can be clicked.
  tabs.set_current_page(0);
  PumpFor(std::chrono::milliseconds(300));
  ASSERT_TRUE(ClickWidget(home->Browser->Widget(), 100, 250));
  ASSERT_TRUE(PumpUntil([&] { return tabs.PageCount() == 3; }));
  TWebPageEx* blank = tabs.Page(2);
  EXPECT_EQ(tabs.ActivePage(), blank);
  ASSERT_TRUE(PumpUntil([&] { return blank->Caption() == "blank"; })) << blank->Caption();
  EXPECT_EQ(blank->Browser->LocationURL(), server.Url("/blank.html"));
}

TEST_F(TabControl, OnlyTheActivePageRaisesOnChange) {
  server.Add("/one.html", "text/html", "<html><body>1</body></html>");
  server.Add("/two.html", "text/html", "<html><body>2</body></html>");
  TWebPageEx* background = tabs.AddPage(server.Url("/one.html"), true);
  ASSERT_TRUE(WaitLoaded(background));
  TWebPageEx* active = tabs.AddPage(server.Url("/one.html"), true);
  ASSERT_TRUE(WaitLoaded(active));
  // Lets late notifications of the first two loads arrive before the counter is reset; otherwise
  // they would be taken for the background page's.
  PumpFor(std::chrono::milliseconds(200));

  changes = 0;
  background->Browser->Navigate(server.Url("/two.html"));
  // Completion alone could still be that of the first page. CanBack needs an earlier entry in the
  // history, so both together mean that the second page has loaded.
  ASSERT_TRUE(PumpUntil([&] { return background->Browser->ReadyStateComplete() && background->CanBack; }));
  EXPECT_EQ(changes, 0);

  active->Browser->Navigate(server.Url("/two.html"));
  ASSERT_TRUE(PumpUntil([&] { return active->Browser->ReadyStateComplete() && active->CanBack; }));
  // One navigation may raise the callback several times, so only its having been raised is
  // checked.
  EXPECT_GT(changes, 0);
  EXPECT_TRUE(active->CanBack);
  EXPECT_FALSE(active->CanForward);
  EXPECT_FALSE(active->IsBusy);
}

TEST_F(TabControl, HomeTabStaysAndClosedTabTakesItsViewAlong) {
  TWebPageEx* home = tabs.AddPage("", false);
  TWebPageEx* other = tabs.AddPage("", true);
  // A weak pointer does not keep the view alive and becomes null once the view is destroyed, which
  // is how the test sees the browser go.
  GWeakPtr<WebKitWebView> view(other->Browser->View());

  // The home tab was added with false as the second argument, so asking to close it changes
  // nothing and both pages remain.
  tabs.ClosePage(home);
  EXPECT_EQ(tabs.PageCount(), 2);
  tabs.ClosePage(other);
  EXPECT_EQ(tabs.PageCount(), 1);
  EXPECT_EQ(tabs.ActivePage(), home);
  // The view need not be gone when ClosePage returns, so the loop runs until it is.
  ASSERT_TRUE(PumpUntil([&] { return !view.lock(); }));
}

TEST_F(TabControl, AClosedTabGoesWithItsControlAtTheLatest) {
  // A tab closed just before its control goes (a window closed at once):
  // nothing of it is left to answer its page's late events.
  server.Add("/page.html", "text/html", "<html><head><title>page</title></head><body>page</body></html>");
  // A control of the test's own, because the fixture's member cannot be destroyed in the middle of
  // a test.
  auto control = std::make_unique<TWebPageControlEx>();
  control->AddPage("", false);
  TWebPageEx* page = control->AddPage(server.Url("/page.html"), true);
  GWeakPtr<WebKitWebView> view(page->Browser->View());
  control->ClosePage(page);
  // The loop is not pumped between closing, destroying and checking, so cleanup left to a later
  // loop iteration would come too late for the check below.
  control.reset();
  EXPECT_FALSE(view.lock()) << "the closed tab's browser outlived its control";
}

TEST_F(TabControl, PageDialogsNeverShow) {
  server.Add("/alert.html", "text/html",
             "<html><body><script>alert('hi'); var c = confirm('sure?'); print();"
             " document.title = 'after ' + c;</script></body></html>");
  // A window that shows meanwhile is counted and closed, so that a modal
  // one (the print dialog runs its own loop) cannot hold the test.
  struct Watch {
    Gtk::Window* main;
    int others = 0;
  } watch{&window};
  // A GLib timeout also fires inside the nested loop of a modal dialog, so this one can end a
  // dialog while the test itself is blocked in it.
  guint watching = g_timeout_add(
      20,
      [](gpointer data) -> gboolean {
        auto* w = static_cast<Watch*>(data);
        for (Gtk::Window* t : Gtk::Window::list_toplevels()) {
          if (t == w->main || !t->get_mapped()) continue;
          ++w->others;
          // A dialog gets a cancel response, which ends its own loop; any other window is simply
          // hidden.
          if (GTK_IS_DIALOG(t->gobj()))
            gtk_dialog_response(GTK_DIALOG(t->gobj()), GTK_RESPONSE_CANCEL);
          else
            t->hide();
        }
        return G_SOURCE_CONTINUE;
      },
      &watch);
  // Uses forall rather than foreach because forall also visits a container's internal children,
  // where an overlaid dialog might be placed.
  auto childrenOf = [](GtkWidget* w) {
    int n = 0;
    gtk_container_forall(GTK_CONTAINER(w), [](GtkWidget*, gpointer c) { ++*static_cast<int*>(c); }, &n);
    return n;
  };
  TWebPageEx* p = tabs.AddPage("", true);
  // The baseline is taken before the page with the dialogs loads, so the later comparison finds
  // anything added to the view.
  const int before = childrenOf(p->Browser->Widget());
  p->Browser->Navigate(server.Url("/alert.html"));
  ASSERT_TRUE(WaitLoaded(p));
  // The script went on past both calls, the confirmation answered "no".
  ASSERT_TRUE(PumpUntil([&] { return p->Browser->Title() == "after false"; })) << p->Browser->Title();
  // The engine shows its dialogs inside the view; nothing was put there, and
  // no other visible window appeared.
  EXPECT_EQ(childrenOf(p->Browser->Widget()), before);
  // Each window that is both visible and mapped adds one; the fixture's window accounts for the
  // single one expected.
  int visible = 0;
  for (Gtk::Window* w : Gtk::Window::list_toplevels()) visible += w->get_visible() && w->get_mapped();
  EXPECT_EQ(visible, 1);
  g_source_remove(watching);
  EXPECT_EQ(watch.others, 0);
}

TEST_F(TabControl, ScriptResultsOfAnEarlierPageAreDropped) {
  server.Add("/slow.html", "text/html", "<html><body>s</body></html>");
  TWebPageEx* p = tabs.AddPage(server.Url("/slow.html"), true);
  ASSERT_TRUE(WaitLoaded(p));
  bool delivered = false, current = false;
  // The page is busy for a while; the navigation starts before its answer.
  p->Browser->EvaluateScript("(function () { var t = Date.now(); while (Date.now() - t < 300) {} return 1; })()",
                             [&](const ScriptResult&) { delivered = true; });
  p->Browser->Navigate(server.Url("/slow.html?again"));
  ASSERT_TRUE(PumpUntil([&] { return p->Browser->ReadyStateComplete(); }));
  // This answer proves that results for the current page are delivered, and waiting for it gives
  // the earlier script's result its chance to arrive before its absence is checked.
  p->Browser->EvaluateScript("40 + 2", [&](const ScriptResult& r) { current = r.isNumber && r.number == 42; });
  ASSERT_TRUE(PumpUntil([&] { return current; }));
  EXPECT_FALSE(delivered);
}

TEST_F(TabControl, ARedirectIsNoNewNavigationStart) {
  server.AddStatus("/moved", "302 Found", "text/html", "", {{"Location", "/target.html"}});
  server.Add("/target.html", "text/html", "<html><head><title>target</title></head><body>t</body></html>");
  TWebPageEx* p = tabs.AddPage("", true);
  std::vector<std::string> starts;
  // The handler already installed is kept and called from the replacement, so the test can record
  // the starts while the page's own handling of a navigation goes on.
  auto inner = p->Browser->OnBeforeNavigate2;
  p->Browser->OnBeforeNavigate2 = [&](const std::string& url) {
    starts.push_back(url);
    inner(url);
  };
  p->Browser->Navigate(server.Url("/moved"));
  ASSERT_TRUE(WaitLoaded(p));
  EXPECT_EQ(p->Browser->LocationURL(), server.Url("/target.html"));
  // One entry with the address first asked for: the redirect's target appears in LocationURL but
  // not among the starts.
  EXPECT_EQ(starts, std::vector<std::string>{server.Url("/moved")});
  // A link the page follows itself is a start of its own.
  p->Browser->EvaluateScript("location.href = '/target.html?again'");
  ASSERT_TRUE(PumpUntil([&] { return starts.size() == 2; }));
  EXPECT_EQ(starts[1], server.Url("/target.html?again"));
  // Same title as before: the engine names nothing new, the completed
  // document's title step does.
  EXPECT_TRUE(PumpUntil([&] { return p->Caption() == "target"; })) << p->Caption();
}

TEST_F(TabControl, DownloadsThatPagesStartAreCancelled) {
  server.Add("/file.bin", "application/octet-stream", std::string(100000, 'x'),
             {{"Content-Disposition", "attachment; filename=file.bin"}});
  // Starts two downloads from script: a file from the server, and a blob that exists only inside
  // the page and so causes no request.
  server.Add("/page.html", "text/html",
             "<html><body><a id=a href='/file.bin' download>get</a><a id=b download='b.txt'>blob</a><script>"
             "document.getElementById('a').click();"
             "var b = document.getElementById('b'); b.href = URL.createObjectURL(new Blob(['data']));"
             "b.click();</script></body></html>");
  struct Counts {
    int started = 0, failed = 0, finished = 0;
  } counts;
  // Listens on the engine's shared context, so downloads from both tabs are counted. The counters
  // go to the C callbacks as user data, since a lambda with captures cannot become a plain
  // function pointer.
  SignalConnection c = ConnectGuarded<void(WebKitDownload*)>(
      WebEngineContext(), "download-started", [&](WebKitDownload* d) {
        ++counts.started;
        g_signal_connect(d, "failed",
                         G_CALLBACK(+[](WebKitDownload*, GError*, gpointer n) { ++static_cast<Counts*>(n)->failed; }),
                         &counts);
        g_signal_connect(d, "finished",
                         G_CALLBACK(+[](WebKitDownload*, gpointer n) { ++static_cast<Counts*>(n)->finished; }), &counts);
      });
  TWebPageEx* p = tabs.AddPage(server.Url("/page.html"), true);
  ASSERT_TRUE(WaitLoaded(p));
  // The third way to a download: the tab is sent straight to the file, whose headers mark it as an
  // attachment.
  TWebPageEx* q = tabs.AddPage(server.Url("/file.bin"), true);
  ASSERT_TRUE(PumpUntil([&] { return server.Requests("/file.bin").size() >= 1 && !q->Browser->Busy(); }));
  // Leaves time for late downloads and their closing signals before the totals are compared.
  PumpFor(std::chrono::milliseconds(1500));
  // Whatever the engine began ended as a failure (cancelled); none completed.
  EXPECT_EQ(counts.failed, counts.started);
  EXPECT_EQ(counts.finished, counts.failed);  // "finished" follows every failure too
}

TEST_F(TabControl, ALongCaptionStaysWholeAndItsLabelIsClipped) {
  window.resize(900, 600);
  ASSERT_TRUE(PumpUntil([&] { return window.get_allocated_width() == 900; }));
  std::string chinese;
  for (int i = 0; i < 3000; ++i) chinese += "游";
  // The page's title is a plain "t", while its script variable n holds the 2,000 letters expected
  // as the game title. The caption therefore has to come from the script, not from the title.
  server.Add("/long.html", "text/html",
             "<html><head><title>t</title><script>var n = '" + std::string(2000, 'N') +
                 "';</script></head><body></body></html>");
  TWebPageEx* home = tabs.AddPage("", false);
  struct Case {
    const char* name;
    std::string caption;
    bool gamePage;  // the caption comes from the page's game name
    bool cut;       // shown cut with an ellipsis
  } cases[] = {
      {"2,000 letters", std::string(2000, 'x'), false, true},
      {"3,000 Chinese characters", chinese, false, true},
      {"a game name of 2,000 letters", std::string(2000, 'N'), true, true},
      {"as long as the caption rules make", std::string(30, 'T') + "..", false, false},
      {"a short one", "小游戏 Game", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TWebPageEx* p = c.gamePage ? tabs.AddPage(server.Url("/long.html"), true) : tabs.AddPage("", true);
    if (c.gamePage)
      ASSERT_TRUE(PumpUntil([&] { return p->GameTitle == c.caption; })) << p->Caption().size();
    else
      p->SetCaption(c.caption);
    EXPECT_EQ(p->Caption(), c.caption);
    // As GTK laid it out: a label of a tab's width, a long text cut with
    // an ellipsis, a short one whole, and the window as wide as before.
    Gtk::Widget* tab = tabs.get_tab_label(*p);
    ASSERT_TRUE(tab);
    Gtk::Label* label = nullptr;
    // The tab's label widget is a box that holds the caption and, on closable tabs, a button; the
    // first label among its children is the caption.
    for (Gtk::Widget* w : static_cast<Gtk::Box*>(tab)->get_children())
      if (!label) label = dynamic_cast<Gtk::Label*>(w);
    ASSERT_TRUE(label);
    // GTK gives a widget a width of 1 before its first real layout, so a larger one shows that the
    // measurements below mean something.
    ASSERT_TRUE(PumpUntil([&] { return label->get_mapped() && label->get_allocated_width() > 1; }));
    PumpFor(std::chrono::milliseconds(200));
    // The label still holds the full text; the ellipsis exists only in the Pango layout, which is
    // asked separately below.
    EXPECT_EQ(label->get_text(), c.caption);
    EXPECT_LE(label->get_allocated_width(), 400);
    EXPECT_EQ(pango_layout_is_ellipsized(label->get_layout()->gobj()), c.cut);
    EXPECT_EQ(window.get_allocated_width(), 900);
    EXPECT_LE(tabs.get_allocated_width(), 900);
    // Leaves only the home tab for the next case, so the widths measured there are not affected by
    // this one.
    tabs.ClosePage(p);
    PumpFor(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(tabs.ActivePage(), home);
}

// An assistive technology (a screen reader, the accessibility bus) asks
// the tab strip's accessible object about each page it loses; closing tabs
// prints no warning of GTK's.
TEST_F(TabControl, ClosingTabsWarnsOfNothing) {
  // Static so that the log handler, a lambda without captures, can reach it; the assignment below
  // resets it when the test is repeated in one process.
  static int warnings = 0;
  warnings = 0;
  const guint handler = g_log_set_handler(
      "Gtk", GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
      [](const gchar*, GLogLevelFlags, const gchar* message, gpointer) {
        ++warnings;
        ADD_FAILURE() << message;
      },
      nullptr);
  AtkObject* strip = gtk_widget_get_accessible(GTK_WIDGET(tabs.gobj()));
  // Plays the part of the screen reader: while a page is being removed, its accessible object is
  // asked for its name and states. The name stays the object's own, but the state set is a new
  // reference and is released.
  const gulong asked = g_signal_connect(strip, "children-changed::remove",
                                        G_CALLBACK(+[](AtkObject*, guint, gpointer child, gpointer) {
                                          AtkObject* page = ATK_OBJECT(child);
                                          atk_object_get_name(page);
                                          g_object_unref(atk_object_ref_state_set(page));
                                        }),
                                        nullptr);
  TWebPageEx* home = tabs.AddPage("", false);
  std::vector<TWebPageEx*> pages;
  for (int i = 0; i < 3; ++i) {
    pages.push_back(tabs.AddPage("", true));
    pages.back()->SetCaption("tab " + std::to_string(i));
  }
  // The strip's accessible object knows every page, as after a look by a
  // screen reader.
  for (int i = 0; i < atk_object_get_n_accessible_children(strip); ++i)
    g_object_unref(atk_object_ref_accessible_child(strip, i));
  PumpFor(std::chrono::milliseconds(300));
  // The active tab, then one behind it, by their close buttons.
  for (TWebPageEx* p : {pages[2], pages[0], pages[1]}) {
    auto* tab = static_cast<Gtk::Box*>(tabs.get_tab_label(*p));
    // Away first: the next button may have moved to where the pointer is.
    ASSERT_EQ(::Run({"xdotool", "mousemove", "--sync", "0", "0"}).status, 0);
    Gtk::Widget* close = nullptr;
    for (Gtk::Widget* w : tab->get_children())
      if (dynamic_cast<Gtk::Button*>(w)) close = w;
    ASSERT_TRUE(close);
    ASSERT_TRUE(ClickWidget(GTK_WIDGET(close->gobj())));
    // A page number below zero means that the notebook no longer contains the page.
    ASSERT_TRUE(PumpUntil([&] { return tabs.page_num(*p) < 0; }));
    PumpFor(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(tabs.PageCount(), 1);
  EXPECT_EQ(tabs.ActivePage(), home);
  EXPECT_EQ(warnings, 0);
  // The signal and log handlers go before the fixture destroys the control, so the removal of the
  // home tab at teardown is not part of what is tested.
  g_signal_handler_disconnect(strip, asked);
  g_log_remove_handler("Gtk", handler);
}
