// The side list's mouse on a real main window: the real pointer (xdotool)
// over the shipped side page, its menu "删除", playing downloaded games in
// the local player with Ruffle, removal from the lists and the movies folder.
#include "tests/integration/LibraryFixture.h"
#include "tests/support/ExtraKeys.h"
#include "tests/support/Png.h"
#include "tests/support/Screenshot.h"

namespace {

struct Point {
  int x = 0, y = 0;
};

// Whether an element of the side page shows, as a person sees it: laid out,
// and not in a part folded away (which the page takes off the screen
// reader's tree too).
const char* const kShows =
    "(e => e.getClientRects().length > 0 && !e.closest('[aria-hidden=\"true\"]') &&"
    " e.getBoundingClientRect().height > 0)";

// Counts what reaches the side page's own scripts.
const char* const kCountSideEvents = R"JS(
window.seen = {down0: 0, up0: 0, click0: 0, down2: 0, up2: 0, menu: 0};
addEventListener('mousedown', e => { window.seen['down' + e.button]++; }, true);
addEventListener('mouseup', e => { window.seen['up' + e.button]++; }, true);
addEventListener('click', e => { window.seen['click' + e.button]++; }, true);
addEventListener('contextmenu', () => { window.seen.menu++; }, true);
return 'ok';)JS";

class SideList : public LibraryTest {
 protected:
  // Writes a list and has the side page show it.
  void Seed(const std::string& listName, const Entries& entries) {
    WriteList(listName, entries);
    library->ReloadList(listName);
    std::string titles;
    for (std::size_t i = 0; i < entries.size(); ++i) titles += (i ? "|" : "") + entries[i].first;
    ASSERT_TRUE(SideShows(listName, titles)) << SideEntries(listName);
  }

  // Where a view's top left corner is on the screen.
  static Point ScreenOrigin(GtkWidget* view) {
    Point p;
    gdk_window_get_origin(gtk_widget_get_window(view), &p.x, &p.y);
    if (!gtk_widget_get_has_window(view)) {
      GtkAllocation a;
      gtk_widget_get_allocation(view, &a);
      p.x += a.x;
      p.y += a.y;
    }
    return p;
  }
  // The middle of the index-th element matching `selector` that shows in
  // the side page.
  Point Centre(const std::string& selector, int index = 0) {
    std::string at =
        RunJs(Side(),
              "var r = Array.from(document.querySelectorAll(" + Js(selector) + ")).filter(" + kShows + ")[" +
                  std::to_string(index) +
                  "].getBoundingClientRect();"
                  " return Math.round(r.left + r.width / 2) + ',' + Math.round(r.top + r.height / 2);")
            .value;
    Point o = ScreenOrigin(form->wb_left->Widget());
    auto comma = at.find(',');
    EXPECT_NE(comma, std::string::npos) << selector << ": " << at;
    if (comma == std::string::npos) return o;
    return {o.x + std::stoi(at.substr(0, comma)), o.y + std::stoi(at.substr(comma + 1))};
  }
  Point Entry(const std::string& listName, int index) { return Centre("." + listName, index); }

  // Clicks with the real pointer. It comes from the game tab on the right,
  // once the tooltip of an entry pointed at before (which covers the entry
  // below) has gone.
  static void Click(Point p, int button, int repeat = 1) {
    ASSERT_EQ(
        ::Run({"xdotool", "mousemove", "--sync", std::to_string(p.x + 400), std::to_string(p.y)}).status, 0);
    EXPECT_TRUE(PumpUntil([] { return !TooltipShown(); }, 10s));
    ASSERT_EQ(
        ::Run({"xdotool", "mousemove", "--sync", std::to_string(p.x), std::to_string(p.y), "sleep", "0.2",
               "click", "--repeat", std::to_string(repeat), "--delay", "80", std::to_string(button)})
            .status,
        0);
  }
  static bool TooltipShown() {
    GList* all = gtk_window_list_toplevels();
    bool shown = false;
    for (GList* l = all; l; l = l->next)
      shown = shown || (gtk_widget_get_mapped(GTK_WIDGET(l->data)) &&
                        g_str_equal(G_OBJECT_TYPE_NAME(l->data), "GtkTooltipWindow"));
    g_list_free(all);
    return shown;
  }
  bool MenuShown() { return library->pm_left.get_mapped(); }
  // Right-clicks an entry and waits for the menu.
  void OpenMenuOn(const std::string& listName, int index) {
    Click(Entry(listName, index), 3);
    ASSERT_TRUE(PumpUntil([&] { return MenuShown(); }, 10s)) << listName << " " << index;
  }
  // Chooses "删除" with the pointer and waits for the list to be redrawn.
  void ChooseDelete(const std::string& listName, const std::string& shownAfter) {
    ASSERT_EQ(library->menu_delete.get_label(), "删除");
    ASSERT_TRUE(ClickWidget(GTK_WIDGET(library->menu_delete.gobj())));
    ASSERT_TRUE(PumpUntil([&] { return !MenuShown(); }, 10s));
    ASSERT_TRUE(SideShows(listName, shownAfter)) << SideEntries(listName);
  }

  void CountSideEvents() { ASSERT_EQ(RunJs(Side(), kCountSideEvents).value, "ok"); }
  std::string SideSeen() { return RunJs(Side(), "return JSON.stringify(window.seen);").value; }

  // Left-clicks a downloaded game and waits for the new tab.
  TWebPageEx* Play(int index) {
    int before = form->pager_games->PageCount();
    Click(Entry("gamelocal", index), 1);
    EXPECT_TRUE(PumpUntil([&] { return form->pager_games->PageCount() == before + 1; }, 10s));
    TWebPageEx* page = Active();
    EXPECT_TRUE(PumpUntil([&] { return page->Browser->ReadyStateComplete(); }));
    return page;
  }
  // How much of its movie the local player has loaded, or "none".
  std::string MoviePercent(TWebPageEx* page) {
    return RunJs(page->Browser->View(),
                 "var p = document.querySelector('#stage > *');"
                 " return p && p.PercentLoaded ? String(p.PercentLoaded()) : 'none';")
        .value;
  }
  // The local player's message, or "" while it shows none.
  std::string PlayerNotice(TWebPageEx* page) {
    return RunJs(page->Browser->View(),
                 "var n = document.getElementById('notice'); return n && !n.hidden ? n.textContent : '';")
        .value;
  }

  static std::string Log() { return fs::exists(DataPath("Log.dat")) ? ReadFile(DataPath("Log.dat")) : ""; }
};

const std::string kNothingSeen = R"({"down0":0,"up0":0,"click0":0,"down2":0,"up2":0,"menu":0})";

}  // namespace

TEST_F(SideList, RightClickOnAFavouriteOpensTheMenuAndDeleteRemovesTheOneClicked) {
  Seed("gamefavorites",
       {{"同名", "http://a.example/1"}, {"别的", "http://b.example/"}, {"同名", "http://a.example/2"}});
  CountSideEvents();
  Point p = Entry("gamefavorites", 2);
  OpenMenuOn("gamefavorites", 2);
  // At the pointer.
  int mx = 0, my = 0;
  library->pm_left.get_toplevel()->get_window()->get_origin(mx, my);
  EXPECT_LE(std::abs(mx - p.x), 12);
  EXPECT_LE(std::abs(my - p.y), 12);
  EXPECT_EQ(form->ClickedList, "gamefavorites");
  EXPECT_EQ(form->ClickedGame, "同名");

  // Of two of one title, the one under the pointer.
  ChooseDelete("gamefavorites", "同名|别的");
  EXPECT_EQ(ReadList("gamefavorites"),
            (Entries{{"同名", "http://a.example/1"}, {"别的", "http://b.example/"}}));
  EXPECT_TRUE(boxes.empty());
  // Neither the press nor the release nor a context menu reached the page.
  EXPECT_EQ(SideSeen(), kNothingSeen);
}

TEST_F(SideList, DeletingADownloadedGameDeletesItsMovieOnlyInsideTheMoviesFolder) {
  WriteFile(Data("Flash/a.swf"), "a");
  WriteFile(Data("Flash/b.swf"), "b");
  WriteFile(Data("Flash/swf.htm"), "the player");
  WriteFile(Data("x"), "outside");
  Seed("gamelocal", {{"同名", "a.swf"}, {"同名", "b.swf"}, {"越界", "../x"}, {"播放器", "swf.htm"}});

  // The second of a title goes, with its own movie.
  OpenMenuOn("gamelocal", 1);
  ChooseDelete("gamelocal", "同名|越界|播放器");
  EXPECT_EQ(ReadList("gamelocal"), (Entries{{"同名", "a.swf"}, {"越界", "../x"}, {"播放器", "swf.htm"}}));
  EXPECT_EQ(FlashFiles(), (std::vector<std::string>{"a.swf", "swf.htm"}));

  // A name that leaves the folder, and the player page: the entries go, the
  // files stay.
  OpenMenuOn("gamelocal", 1);
  ChooseDelete("gamelocal", "同名|播放器");
  OpenMenuOn("gamelocal", 1);
  ChooseDelete("gamelocal", "同名");
  EXPECT_EQ(ReadList("gamelocal"), (Entries{{"同名", "a.swf"}}));
  EXPECT_EQ(ReadFile(Data("x")), "outside");
  EXPECT_EQ(FlashFiles(), (std::vector<std::string>{"a.swf", "swf.htm"}));
}

TEST_F(SideList, OfDownloadedGamesOfOneTitleTheOneClickedIsPlayed) {
  WriteFile(Data("Flash/m1.swf"), MakeSwf(1, 1, 1));
  WriteFile(Data("Flash/m2.swf"), MakeSwf(2, 2, 2));
  Seed("gamelocal", {{"同名", "m1.swf"}, {"同名", "m2.swf"}});
  for (int index : {1, 0}) {
    TWebPageEx* player = Play(index);
    EXPECT_EQ(player->Browser->LocationURL(), LocalPlayerAddress(index ? "m2.swf" : "m1.swf")) << index;
    EXPECT_EQ(player->Caption(), "同名");
  }
}

// The side page shows the list as it was when it last read it; a file
// changed since (by hand, or by another program folder's copy) is acted on
// only where the clicked entry can still be told.
TEST_F(SideList, AListChangedSinceItWasShownLosesNoOtherGame) {
  Seed("gamefavorites", {{"同名", "http://a.example/1"}, {"唯一", "http://u.example/"}, {"同名", "http://a.example/2"}});
  // An entry comes in front: the one title there once is still found.
  WriteList("gamefavorites", {{"新", "http://n.example/"}, {"同名", "http://a.example/1"},
                              {"唯一", "http://u.example/"}, {"同名", "http://a.example/2"}});
  OpenMenuOn("gamefavorites", 1);
  EXPECT_EQ(form->ClickedGame, "唯一");
  ChooseDelete("gamefavorites", "新|同名|同名");
  EXPECT_EQ(ReadList("gamefavorites"),
            (Entries{{"新", "http://n.example/"}, {"同名", "http://a.example/1"}, {"同名", "http://a.example/2"}}));

  // Now the first of two of a title moves: which one was clicked cannot be
  // told, so neither goes; the list is shown as it is.
  const Entries moved{{"同名", "http://a.example/1"}, {"新", "http://n.example/"}, {"同名", "http://a.example/2"}};
  WriteList("gamefavorites", moved);
  OpenMenuOn("gamefavorites", 1);
  EXPECT_EQ(form->ClickedGame, "同名");
  ChooseDelete("gamefavorites", "同名|新|同名");
  EXPECT_EQ(ReadList("gamefavorites"), moved);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(SideList, RightClicksAnywhereElseOpenNothing) {
  Seed("gamefavorites", {{"收藏", "http://a.example/"}});
  // Over an element inside an entry the class is not the entry's.
  RunJs(Side(),
        "var b = document.createElement('b'); b.textContent = '粗体';"
        " document.querySelector('.gamefavorites').appendChild(b); return 'ok';");
  CountSideEvents();
  const std::string before = ReadFile(Data("gamefavorites.xml"));
  Point empty = Centre("#gamelocal-hint");
  for (Point p : {Centre("#favorites-head"), Centre(".gamefavorites b"), empty}) {
    Click(p, 3);
    PumpFor(800ms);
    EXPECT_FALSE(AnyMenuShown()) << p.x << "," << p.y;
  }
  // The keyboard's menu requests, with the pointer over nothing.
  Click(empty, 1);
  ASSERT_TRUE(PumpUntil([&] { return gtk_widget_has_focus(form->wb_left->Widget()); }, 10s));
  for (const char* key : {"Menu", "shift+F10"}) {
    ASSERT_EQ(::Run({"xdotool", "key", key}).status, 0);
    PumpFor(800ms);
    EXPECT_FALSE(AnyMenuShown()) << key;
  }
  EXPECT_EQ(form->ClickedList, "");
  EXPECT_EQ(SideSeen(), R"({"down0":1,"up0":1,"click0":1,"down2":0,"up2":0,"menu":0})");
  EXPECT_EQ(ReadFile(Data("gamefavorites.xml")), before);
}

TEST_F(SideList, LeftClickOnADownloadedGamePlaysItWithRuffle) {
  // Downloaded with a query in its address: stored, listed and played back.
  Server().Add("/m/game.swf", "application/x-shockwave-flash", MakeSwf(0, 160, 80));
  OpenGame(AddGame("/green.html", "绿色游戏", "/m/game.swf?v=2"));
  DownloadAndWait();
  ASSERT_EQ(ReadList("gamelocal"), (Entries{{"绿色游戏", "20240131235959.swf"}}));
  ASSERT_TRUE(SideShows("gamelocal", "绿色游戏"));
  CountSideEvents();

  TWebPageEx* player = Play(0);
  EXPECT_EQ(player->Browser->LocationURL(), "orvix://player/swf.htm?20240131235959.swf");
  EXPECT_EQ(player->Caption(), "绿色游戏");
  EXPECT_EQ(player->GameTitle, "绿色游戏");
  EXPECT_EQ(form->ClickedList, "gamelocal");
  EXPECT_EQ(form->ClickedGame, "绿色游戏");
  // The page had the press, not the release or the click.
  EXPECT_EQ(SideSeen(), R"({"down0":1,"up0":0,"click0":0,"down2":0,"up2":0,"menu":0})");

  ASSERT_TRUE(PumpUntil([&] { return MoviePercent(player) == "100"; }, 60s))
      << MoviePercent(player) << " " << PlayerNotice(player);
  // The movie's colour fills the middle of the tab.
  GtkWidget* view = player->Browser->Widget();
  Point o = ScreenOrigin(view);
  Point middle{o.x + gtk_widget_get_allocated_width(view) / 2,
               o.y + gtk_widget_get_allocated_height(view) / 2};
  std::string colour;
  EXPECT_TRUE(PumpUntil(
      [&] {
        PumpFor(300ms);  // the view draws between two screenshots
        return (colour = PixelAt(Screenshot("local-play"), middle.x, middle.y)) == "#00A050";
      },
      30s))
      << colour;
  // The player declares no game of its own: the tab keeps the game's title.
  PumpFor(1s);
  EXPECT_EQ(player->GameTitle, "绿色游戏");
  EXPECT_EQ(player->Caption(), "绿色游戏");
  EXPECT_FALSE(player->HasMovie);
}

TEST_F(SideList, AMovieKeptUnderAnOlderNameWithItsQueryStillPlaysAndGoes) {
  // Downloads once kept the movie address's query in the stored name.
  WriteFile(Data("Flash/20230101000000.swf?v=2"), MakeSwf(0, 160, 80));
  Seed("gamelocal", {{"旧名字", "20230101000000.swf?v=2"}});
  TWebPageEx* player = Play(0);
  EXPECT_EQ(player->Browser->LocationURL(), "orvix://player/swf.htm?20230101000000.swf%3Fv%3D2");
  EXPECT_TRUE(PumpUntil([&] { return MoviePercent(player) == "100"; }, 60s))
      << MoviePercent(player) << " " << PlayerNotice(player);
  OpenMenuOn("gamelocal", 0);
  ChooseDelete("gamelocal", "");
  EXPECT_TRUE(ReadList("gamelocal").empty());
  EXPECT_TRUE(FlashFiles().empty());
}

TEST_F(SideList, LeftClickOnAFavouriteOpensItsPageInANewTab) {
  Server().Add("/fav.html", "text/html", "<html><head><title>fav</title></head><body>fav</body></html>");
  Seed("gamefavorites", {{"收藏的游戏", Server().Url("/fav.html")}});
  CountSideEvents();
  int before = form->pager_games->PageCount();
  Click(Entry("gamefavorites", 0), 1);
  ASSERT_TRUE(PumpUntil([&] { return form->pager_games->PageCount() == before + 1; }, 10s));
  EXPECT_TRUE(PumpUntil([&] { return Active()->Browser->LocationURL() == Server().Url("/fav.html"); }));
  EXPECT_EQ(SideSeen(), R"({"down0":1,"up0":1,"click0":1,"down2":0,"up2":0,"menu":0})");
  EXPECT_EQ(form->ClickedList, "");
}

TEST_F(SideList, EventsThatAScriptMakesOnAnEntryPlayNothing) {
  WriteFile(Data("Flash/m1.swf"), MakeSwf(1, 1, 1));
  Seed("gamelocal", {{"游戏", "m1.swf"}});
  CountSideEvents();
  const int tabs = form->pager_games->PageCount();
  ASSERT_EQ(RunJs(Side(), R"(const e = document.querySelector('.gamelocal'), r = e.getBoundingClientRect();
      const at = {bubbles: true, cancelable: true, view: window, button: 0, detail: 1,
                  clientX: r.left + r.width / 2, clientY: r.top + r.height / 2};
      ['mousedown', 'mouseup', 'click'].forEach(type => e.dispatchEvent(new MouseEvent(type, at)));
      e.click();
      return 'ok';)")
                .value,
            "ok");
  PumpFor(1500ms);
  EXPECT_EQ(form->pager_games->PageCount(), tabs);
  EXPECT_EQ(form->ClickedGame, "");
  // They went on to the page as any script's events do.
  EXPECT_EQ(SideSeen(), R"({"down0":1,"up0":1,"click0":2,"down2":0,"up2":0,"menu":0})");
  // The user's own click plays it.
  TWebPageEx* player = Play(0);
  EXPECT_EQ(player->GameTitle, "游戏");
}

TEST_F(SideList, TitlesOfSpacesOrNothingArePlayedAndRemoved) {
  WriteFile(Data("Flash/m1.swf"), MakeSwf(1, 1, 1));
  WriteFile(Data("Flash/m2.swf"), MakeSwf(2, 2, 2));
  Seed("gamelocal", {{" a  b", "m1.swf"}, {"", "m2.swf"}});

  // A double click plays once.
  int before = form->pager_games->PageCount();
  Click(Entry("gamelocal", 0), 1, 2);
  ASSERT_TRUE(PumpUntil([&] { return form->pager_games->PageCount() == before + 1; }, 10s));
  PumpFor(800ms);
  EXPECT_EQ(form->pager_games->PageCount(), before + 1);
  EXPECT_EQ(Active()->Caption(), " a  b");
  EXPECT_EQ(Active()->Browser->LocationURL(), LocalPlayerAddress("m1.swf"));
  // Without a name the tab is no game tab: the player page's title shows.
  TWebPageEx* untitled = Play(1);
  EXPECT_TRUE(PumpUntil([&] { return untitled->Caption() == "本地游戏"; }, 10s)) << untitled->Caption();
  EXPECT_EQ(untitled->GameTitle, "");
  EXPECT_EQ(untitled->Browser->LocationURL(), LocalPlayerAddress("m2.swf"));

  OpenMenuOn("gamelocal", 0);
  EXPECT_EQ(form->ClickedGame, " a  b");
  ChooseDelete("gamelocal", "");
  OpenMenuOn("gamelocal", 0);
  EXPECT_EQ(form->ClickedGame, "");
  ChooseDelete("gamelocal", "");
  EXPECT_TRUE(ReadList("gamelocal").empty());
  EXPECT_TRUE(FlashFiles().empty());
}

TEST_F(SideList, ThePlayerTellsOfMissingMoviesAndNeverShowsADownloadedPage) {
  const std::string page = "<html><body style='background:#f00'><script>fetch('" + Server().Url("/pwned") +
                           "');</script></body></html>";
  WriteFile(Data("Flash/.html"), page);
  WriteFile(Data("Flash/x.html"), page);
  WriteFile(Data("x.html"), page);
  Seed("gamelocal", {{"丢失", "gone.swf"}, {"隐藏网页", ".html"}, {"网页", "x.html"}});

  TWebPageEx* gone = Play(0);
  EXPECT_TRUE(PumpUntil([&] { return PlayerNotice(gone).rfind("找不到这个游戏的文件", 0) == 0; }, 10s))
      << PlayerNotice(gone);
  TWebPageEx* hidden = Play(1);
  EXPECT_TRUE(
      PumpUntil([&] { return PlayerNotice(hidden) == "无法打开这个游戏：游戏文件的名字无效。"; }, 10s))
      << PlayerNotice(hidden);
  Play(2);
  // Nor as a page of its own.
  for (const char* uri : {"orvix://flash/x.html", "orvix://flash/.html", "orvix://flash/%2E%2E%2Fx.html"}) {
    WebKitWebView* view = form->pager_games->AddPage("", true)->Browser->View();
    LoadAndWait(view, uri);
    EXPECT_EQ(RunJs(view, "return location.href + ' ' + document.body.getAttribute('style');").value,
              "about:blank null")
        << uri;
  }
  PumpFor(2s);
  EXPECT_TRUE(Server().Requests("/pwned").empty());
}

TEST_F(SideList, ListFailuresOfPlayAndRemovalGoToTheLog) {
  Seed("gamelocal", {{"坏", "a.swf"}});
  Seed("gamefavorites", {{"收藏", "http://a.example/"}});
  int tabs = form->pager_games->PageCount();

  // A file that cannot be parsed: logged, no tab.
  std::string log = Log();
  WriteFile(Data("gamelocal.xml"), "<games><item>");
  Click(Entry("gamelocal", 0), 1);
  // The program folder's log is shared with other tests running at the same
  // time: look for this test's own entries only.
  auto logged = [&](const std::string& since, const fs::path& file) {
    std::string now = Log();
    return now.size() > since.size() && now.substr(since.size()).find(file.string()) != std::string::npos;
  };
  ASSERT_TRUE(PumpUntil([&] { return logged(log, Data("gamelocal.xml")); }, 10s)) << Log();
  EXPECT_EQ(form->pager_games->PageCount(), tabs);

  // A comment before the entry stops the walk without a word.
  log = Log();
  WriteFile(Data("gamelocal.xml"), "<games><!-- c --><item><txt>坏</txt><url>a.swf</url></item></games>");
  Click(Entry("gamelocal", 0), 1);
  PumpFor(1500ms);
  EXPECT_EQ(form->pager_games->PageCount(), tabs);
  EXPECT_FALSE(logged(log, Data("gamelocal.xml"))) << Log();

  // A missing list: logged, and not made.
  fs::remove(Data("gamefavorites.xml"));
  OpenMenuOn("gamefavorites", 0);
  ASSERT_TRUE(ClickWidget(GTK_WIDGET(library->menu_delete.gobj())));
  ASSERT_TRUE(PumpUntil([&] { return logged(log, Data("gamefavorites.xml")); }, 10s)) << Log();
  EXPECT_FALSE(fs::exists(Data("gamefavorites.xml")));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(SideList, AnEntryShownOtherwiseRemovesAndPlaysNothingButTheListIsRewritten) {
  WriteFile(Data("gamefavorites.xml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<games>\n  <item>\n    <txt>原名</txt>\n"
            "    <url><![CDATA[http://a.example/]]></url>\n  </item>\n</games>\n");
  library->ReloadList("gamefavorites");
  ASSERT_TRUE(SideShows("gamefavorites", "原名"));
  Seed("gamelocal", {{"原名", "a.swf"}});
  RunJs(Side(),
        "document.querySelector('.gamefavorites').textContent = '改名';"
        " document.querySelector('.gamelocal').textContent = '改名'; return 'ok';");

  int tabs = form->pager_games->PageCount();
  Click(Entry("gamelocal", 0), 1);
  PumpFor(1500ms);
  EXPECT_EQ(form->pager_games->PageCount(), tabs);

  OpenMenuOn("gamefavorites", 0);
  ChooseDelete("gamefavorites", "原名");
  EXPECT_EQ(ReadFile(Data("gamefavorites.xml")),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<games><item><txt>原名</txt>"
            "<url><![CDATA[http://a.example/]]></url></item></games>\n");
}

namespace {

// A side list that finds games as one types: the real pointer and keys
// (xdotool) over the shipped side page.
class SideSearch : public SideList {
 protected:
  // The titles of a list's entries that show, joined by "|".
  std::string Showing(const std::string& listName) {
    return RunJs(Side(), "return Array.from(document.querySelectorAll('." + listName + "')).filter(" + kShows +
                             ").map(e => e.textContent).join('|');")
        .value;
  }
  bool Shows(const std::string& listName, const std::string& titles) {
    return PumpUntil([&] { return Showing(listName) == titles; }, 10s);
  }
  // Whether the element of `id` shows.
  bool Visible(const std::string& id) {
    return RunJs(Side(), "var e = document.getElementById(" + Js(id) + "); return String(!!e && (" + kShows + ")(e));")
               .value == "true";
  }
  std::string Focused() { return RunJs(Side(), "return document.activeElement.id;").value; }
  // Clicks into the list's field and waits until it has the keys.
  void ClickIntoTheField(const std::string& listName) {
    Click(Centre("#" + listName + "-query"), 1);
    ASSERT_TRUE(PumpUntil([&] { return Focused() == listName + "-query"; }, 10s)) << Focused();
  }
  // Types `text` with the real keyboard, into what has the focus.
  static void Type(const std::string& text) {
    ASSERT_EQ(::Run({"xdotool", "type", "--delay", "120", text}, {}, 60s).status, 0) << text;
  }
  static void Key(const std::string& key) { ASSERT_EQ(::Run({"xdotool", "key", key}, {}, 20s).status, 0) << key; }
  // Keys for the characters of `chars` that the layout lacks, once the
  // window's own view of the layout has them.
  void AddKeys(const std::string& chars) {
    keys_ = std::make_unique<ScopedExtraKeys>(chars);
    ASSERT_TRUE(keys_->ok());
    GdkKeymap* map = gdk_keymap_get_for_display(gdk_display_get_default());
    ASSERT_TRUE(PumpUntil(
        [&] {
          return std::all_of(keys_->Keysyms().begin(), keys_->Keysyms().end(), [&](std::uint32_t sym) {
            GdkKeymapKey* keys = nullptr;
            gint n = 0;
            const bool has = gdk_keymap_get_entries_for_keyval(map, sym, &keys, &n) && n > 0;
            g_free(keys);
            return has;
          });
        },
        10s));
  }
  std::string Query(const std::string& listName) {
    return RunJs(Side(), "return document.getElementById(" + Js(listName + "-query") + ").value;").value;
  }

  std::unique_ptr<ScopedExtraKeys> keys_;

  // Twenty favourites, in both scripts and both widths.
  static Entries Twenty() {
    Entries games;
    for (const char* title : {"坦克大战", "Space Tank", "ＴＡＮＫ 全角", "超级玛丽", "泡泡龙", "Tetris", "俄罗斯方块",
                              "坦克大战 2", "tank attack", "Snake", "贪吃蛇", "连连看", "Mahjong 麻将", "麻将高手",
                              "Pac-Man", "吃豆人", "Racing", "赛车", "Tower Defense", "塔防"})
      games.emplace_back(title, Server().Url("/fav/" + std::to_string(games.size())));
    return games;
  }
};

}  // namespace

TEST_F(SideSearch, ALongListFiltersAsLettersAreTypedInBothScriptsAndItsFileStaysAsItWas) {
  const Entries twenty = Twenty();
  Seed("gamefavorites", twenty);
  // Twelve entries are short enough to see at a glance: no field there.
  Entries twelve(twenty.begin(), twenty.begin() + 12);
  Seed("gamelocal", twelve);
  EXPECT_TRUE(Visible("gamefavorites-query"));
  EXPECT_FALSE(Visible("gamelocal-query"));
  EXPECT_FALSE(Visible("gamefavorites-clear"));
  const std::string file = ReadFile(Data("gamefavorites.xml"));
  std::string all;
  for (const auto& [title, address] : twenty) all += (all.empty() ? "" : "|") + title;

  AddKeys("坦克大战麻将ＴＡ全龙");
  ClickIntoTheField("gamefavorites");
  // Letter by letter, then in the other script, then in full width.
  const struct {
    const char* keys;
    const char* shows;
  } steps[] = {
      {"t", "Space Tank|ＴＡＮＫ 全角|Tetris|tank attack|Tower Defense"},
      {"a", "Space Tank|ＴＡＮＫ 全角|tank attack"},
      {"n", "Space Tank|ＴＡＮＫ 全角|tank attack"},
      {"k", "Space Tank|ＴＡＮＫ 全角|tank attack"},
      {" ", "Space Tank|ＴＡＮＫ 全角|tank attack"},
      {"a", "Space Tank|ＴＡＮＫ 全角|tank attack"},
      {"t", "tank attack"},
  };
  std::string typed;
  for (const auto& step : steps) {
    Type(step.keys);
    typed += step.keys;
    EXPECT_TRUE(Shows("gamefavorites", step.shows)) << typed << ": " << Showing("gamefavorites");
    EXPECT_TRUE(Visible("gamefavorites-clear"));
  }
  EXPECT_EQ(Query("gamefavorites"), typed);
  // Nothing of the other list changed.
  EXPECT_EQ(Showing("gamelocal"), SideEntries("gamelocal"));

  // The clear button, with the pointer: all again, and the keys still go
  // to the field.
  Click(Centre("#gamefavorites-clear"), 1);
  EXPECT_TRUE(Shows("gamefavorites", all)) << Showing("gamefavorites");
  EXPECT_EQ(Query("gamefavorites"), "");
  EXPECT_TRUE(PumpUntil([&] { return Focused() == "gamefavorites-query"; }, 10s)) << Focused();

  Type("坦");
  EXPECT_TRUE(Shows("gamefavorites", "坦克大战|坦克大战 2")) << Showing("gamefavorites");
  Type("克大战 2");
  EXPECT_TRUE(Shows("gamefavorites", "坦克大战 2")) << Showing("gamefavorites");
  // A word of each script.
  Key("ctrl+a");
  Type("麻将 MAH");
  EXPECT_TRUE(Shows("gamefavorites", "Mahjong 麻将")) << Showing("gamefavorites");
  // Full width and its case find the half-width titles, and back.
  Key("ctrl+a");
  Type("ＴＡ");
  EXPECT_TRUE(Shows("gamefavorites", "Space Tank|ＴＡＮＫ 全角|tank attack")) << Showing("gamefavorites");
  Key("ctrl+a");
  Type("tank 全");
  EXPECT_TRUE(Shows("gamefavorites", "ＴＡＮＫ 全角")) << Showing("gamefavorites");

  // Nothing found says so.
  EXPECT_FALSE(Visible("gamefavorites-nomatch"));
  Type("x");
  EXPECT_TRUE(Shows("gamefavorites", "")) << Showing("gamefavorites");
  EXPECT_TRUE(Visible("gamefavorites-nomatch"));
  EXPECT_EQ(RunJs(Side(), "return document.getElementById('gamefavorites-nomatch').textContent;").value,
            "没有找到这样的游戏");
  // Esc clears it.
  Key("Escape");
  EXPECT_TRUE(Shows("gamefavorites", all)) << Showing("gamefavorites");
  EXPECT_FALSE(Visible("gamefavorites-nomatch"));

  // The list and its file are as they were; a redraw keeps what was typed.
  Type("龙");
  EXPECT_TRUE(Shows("gamefavorites", "泡泡龙"));
  library->ReloadList("gamefavorites");
  PumpFor(500ms);
  EXPECT_TRUE(Shows("gamefavorites", "泡泡龙"));
  EXPECT_EQ(SideEntries("gamefavorites").substr(0, all.size()), all);
  EXPECT_EQ(ReadFile(Data("gamefavorites.xml")), file);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(SideSearch, EntriesFoundAreClickedAsTheListsOwnAre) {
  // Two games of one title among fourteen: found, each is still itself.
  Entries games;
  for (int i = 0; i < 14; ++i) {
    const std::string movie = "m" + std::to_string(i) + ".swf";
    WriteFile(Data("Flash/" + movie), MakeSwf(i, i, i));
    games.emplace_back(i == 3 || i == 11 ? "同名游戏" : "游戏 " + std::to_string(i), movie);
  }
  Seed("gamelocal", games);
  Entries favourites = Twenty();
  Seed("gamefavorites", favourites);

  AddKeys("同名");
  ClickIntoTheField("gamelocal");
  Type("同名");
  ASSERT_TRUE(Shows("gamelocal", "同名游戏|同名游戏")) << Showing("gamelocal");
  // The second found plays its own movie.
  TWebPageEx* player = Play(1);
  EXPECT_EQ(player->Browser->LocationURL(), LocalPlayerAddress("m11.swf"));
  EXPECT_EQ(player->Caption(), "同名游戏");

  // The first found goes with 删除, and only it; what was typed stays.
  OpenMenuOn("gamelocal", 0);
  EXPECT_EQ(form->ClickedGame, "同名游戏");
  ASSERT_TRUE(ClickWidget(GTK_WIDGET(library->menu_delete.gobj())));
  ASSERT_TRUE(PumpUntil([&] { return !MenuShown(); }, 10s));
  EXPECT_TRUE(Shows("gamelocal", "同名游戏")) << Showing("gamelocal");
  Entries left = games;
  left.erase(left.begin() + 3);
  EXPECT_EQ(ReadList("gamelocal"), left);
  EXPECT_FALSE(fs::exists(Data("Flash/m3.swf")));
  EXPECT_TRUE(fs::exists(Data("Flash/m11.swf")));
  EXPECT_EQ(Query("gamelocal"), "同名");

  // A favourite found opens its page.
  ClickIntoTheField("gamefavorites");
  Type("Snake");
  ASSERT_TRUE(Shows("gamefavorites", "Snake")) << Showing("gamefavorites");
  const int tabs = form->pager_games->PageCount();
  Click(Entry("gamefavorites", 0), 1);
  EXPECT_TRUE(PumpUntil([&] { return form->pager_games->PageCount() == tabs + 1; }, 10s));
}

TEST_F(SideList, AKeptGamesPictureIsItsIconForTheSideListOnlyAndAnOldGameKeepsTheListsIcon) {
  TempDir outside;
  WriteFile(outside / "picture.png", MakePng(Rgb{0xCC, 0x33, 0x99}, 96, 72));
  for (const char* movie : {"20240101000000.swf", "20230101000000.swf", "20220101000000.swf"})
    WriteFile(Data("Flash") / movie, MakeSwf(1, 2, 3));
  WriteFile(Data("Flash/20240101000000.png"), MakePng(Rgb{0x30, 0x60, 0xC0}, 96, 72));
  // A link is never followed to a picture elsewhere.
  fs::create_symlink(outside / "picture.png", Data("Flash/20220101000000.png"));
  Seed("gamelocal", {{"有图", "20240101000000.swf"}, {"旧的", "20230101000000.swf"}, {"链接", "20220101000000.swf"}});

  const std::string icons =
      "return Array.from(document.querySelectorAll('.gamelocal')).map(e => getComputedStyle(e).backgroundImage"
      ".replace(/^.*\\//, '').replace(/\\W+$/, '')).join('|');";
  EXPECT_TRUE(PumpUntil([&] { return RunJs(Side(), icons).value == "20240101000000.png|pad.svg|pad.svg"; }, 10s))
      << RunJs(Side(), icons).value;

  // Only the side list's page reads them: not the header, not a web page.
  const std::string ask = "return fetch(" + Js("orvix://data/pictures/20240101000000.png") +
                          ").then(r => r.status + ' ' + r.headers.get('Content-Type'), () => 'refused');";
  EXPECT_EQ(RunJs(Side(), ask).value, "200 image/png");
  EXPECT_EQ(RunJs(form->wb_top->View(), ask).value, "refused");
  EXPECT_EQ(RunJs(Home()->Browser->View(), ask).value, "refused");
  EXPECT_EQ(RunJs(Side(), "return fetch('pictures/20220101000000.png').then(r => r.status, () => 'refused');").value,
            "refused");

  // Resting on it shows it larger, with the game's title, and no title
  // tooltip besides; moving off hides it.
  auto tip = [&] {
    return RunJs(Side(), "var t = document.getElementById('picture-tip'), p = t.firstChild;"
                         " return t.hidden ? 'hidden' : [p.offsetWidth, p.offsetHeight, t.textContent,"
                         " document.querySelector('.gamelocal').hasAttribute('title')].join(' ');")
        .value;
  };
  Point p = Entry("gamelocal", 0);
  ASSERT_EQ(::Run({"xdotool", "mousemove", "--sync", std::to_string(p.x), std::to_string(p.y)}).status, 0);
  EXPECT_TRUE(PumpUntil([&] { return tip() == "96 72 有图 false"; }, 10s)) << tip();
  ASSERT_EQ(::Run({"xdotool", "mousemove", "--sync", std::to_string(p.x + 400), std::to_string(p.y)}).status, 0);
  EXPECT_TRUE(PumpUntil([&] { return tip() == "hidden"; }, 10s)) << tip();

  // 删除 takes the picture with its game.
  OpenMenuOn("gamelocal", 0);
  ChooseDelete("gamelocal", "旧的|链接");
  EXPECT_EQ(FlashFiles(), (std::vector<std::string>{"20220101000000.png", "20220101000000.swf", "20230101000000.swf"}));
  EXPECT_TRUE(fs::exists(outside / "picture.png"));
}
