// The game library's favourites and downloads on a real main window: real
// pages from a loopback server, the engine's own downloads, the lists and
// movies in a folder of the test's own, the program's modal dialogs answered
// as a user would.
#include "tests/integration/LibraryFixture.h"

namespace {

const std::string kEmptyLists = [] {
  std::string empty = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<games></games>\n";
  return empty + empty;
}();

class Collect : public LibraryTest {
 protected:
  // Collects the active tab and waits for the program's answer.
  void CollectAndWait(std::size_t boxesAfter) {
    form->Collect();
    EXPECT_TRUE(PumpUntil([&] { return boxes.size() == boxesAfter; }, 10s));
    PumpFor(200ms);  // the save and the reload follow the box
  }
  // Collects and checks that nothing at all happens.
  void CollectNothingHappens() {
    std::string before = ReadFile(Data("gamefavorites.xml"));
    form->Collect();
    PumpFor(1500ms);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(ReadFile(Data("gamefavorites.xml")), before);
  }
  TWebPageEx* Show(const std::string& url) {
    TWebPageEx* page = form->pager_games->AddPage(url, true);
    EXPECT_TRUE(PumpUntil([&] { return page->Browser->ReadyStateComplete(); }));
    return page;
  }
};

class Download : public LibraryTest {
 protected:
  // Every way a transfer fails ends alike: no message, no entry, nothing in
  // the movies folder.
  void ExpectNothingStored(const std::string& why) {
    EXPECT_TRUE(boxes.empty()) << why << ": " << (boxes.empty() ? "" : boxes[0].text);
    EXPECT_TRUE(ReadList("gamelocal").empty()) << why;
    EXPECT_TRUE(FlashFiles().empty()) << why << ": " << (FlashFiles().empty() ? "" : FlashFiles()[0]);
  }
};

}  // namespace

TEST_F(Collect, AddsTheActivePageOnceAndSaysWhichHappened) {
  Server().Add(
      "/tank.html", "text/html; charset=utf-8",
      "<html><head><meta charset='utf-8'><title>坦克 &amp; &lt;大战&gt;</title></head><body>t</body></html>");
  Server().Add("/untitled.html", "text/html", "<html><body>no title</body></html>");
  std::string tank = Server().Url("/tank.html");
  Show(tank);
  // The box is centred on the screen, not on the window.
  form->move(0, 0);
  ASSERT_TRUE(PumpUntil(
      [&] {
        int x = -1, y = -1;
        form->get_window()->get_root_origin(x, y);
        return x == 0 && y == 0;
      },
      5s));

  // Through the header's button, as the user collects.
  ASSERT_TRUE(ClickElement(form->wb_top->View(), "#Collect"));
  ASSERT_TRUE(PumpUntil([&] { return boxes.size() == 1; }, 10s));
  const ShownBox& added = boxes[0];
  EXPECT_EQ(added.text, "该游戏收藏成功！");
  EXPECT_EQ(added.caption, ApplicationTitle());
  EXPECT_EQ(added.caption, "游戏盒子测试");
  EXPECT_EQ(added.buttons, std::vector<std::string>{"确定"});
  EXPECT_FALSE(added.icon);
  EXPECT_TRUE(added.centred);
  // Shown before the file is written.
  EXPECT_EQ(added.listsWhenShown, kEmptyLists);
  ASSERT_TRUE(PumpUntil([&] { return ReadList("gamefavorites").size() == 1; }));
  EXPECT_EQ(ReadList("gamefavorites"), (Entries{{"坦克 & <大战>", tank}}));
  EXPECT_TRUE(SideShows("gamefavorites", "坦克 & <大战>")) << SideEntries("gamefavorites");

  // The same address again: said so, and the file is left byte for byte.
  std::string saved = ReadFile(Data("gamefavorites.xml"));
  CollectAndWait(2);
  EXPECT_EQ(boxes[1].text, "该游戏已经收藏！");
  EXPECT_EQ(ReadFile(Data("gamefavorites.xml")), saved);

  // Another query string is another address; a page without a title is
  // stored with an empty one.
  Active()->Browser->Navigate(tank + "?level=2");
  ASSERT_TRUE(PumpUntil([&] { return Active()->Browser->ReadyStateComplete(); }));
  CollectAndWait(3);
  Show(Server().Url("/untitled.html"));
  CollectAndWait(4);
  EXPECT_EQ(boxes[2].text, "该游戏收藏成功！");
  EXPECT_EQ(boxes[3].text, "该游戏收藏成功！");
  EXPECT_EQ(ReadList("gamefavorites"), (Entries{{"坦克 & <大战>", tank},
                                                {"坦克 & <大战>", tank + "?level=2"},
                                                {"", Server().Url("/untitled.html")}}));
  EXPECT_TRUE(SideShows("gamefavorites", "坦克 & <大战>|坦克 & <大战>|"));
}

TEST_F(Collect, KeysOnTheTopDocumentAndStopsQuietlyOnBadLists) {
  Server().Add("/inner.html", "text/html", "<html><head><title>inner</title></head><body>i</body></html>");
  Server().Add(
      "/framed.html", "text/html",
      "<html><head><title>outer</title></head><body><iframe src='/inner.html'></iframe></body></html>");
  Show(Server().Url("/framed.html"));
  CollectAndWait(1);
  EXPECT_EQ(ReadList("gamefavorites"), (Entries{{"outer", Server().Url("/framed.html")}}));
  boxes.clear();

  // A comment ahead of the entries stops the walk; a file that is not XML
  // and a missing file end the operation at once.
  WriteFile(Data("gamefavorites.xml"), "<games><!-- mine --></games>");
  CollectNothingHappens();
  WriteFile(Data("gamefavorites.xml"), "<games><item>");
  CollectNothingHappens();
  fs::remove(Data("gamefavorites.xml"));
  form->Collect();
  PumpFor(1500ms);
  EXPECT_TRUE(boxes.empty());
  EXPECT_FALSE(fs::exists(Data("gamefavorites.xml")));

  // A tab with no document at all.
  WriteList("gamefavorites", {});
  form->pager_games->AddPage("", true);
  CollectNothingHappens();
}

TEST_F(Download, StoresTheMovieUnderTheTimeAndListsItOnce) {
  // Long enough for the engine to pass on part of it (it looks at the first
  // 512 bytes before it says anything).
  const std::string movie = MakeSwf(255, 0, 0) + std::string(2048, '\0');
  Server().Add("/tank.swf", "application/x-shockwave-flash", movie);
  Server().Add("/other.swf", "application/x-shockwave-flash", MakeSwf(0, 0, 255));
  // The page's cookie goes with the movie's request: the tab's own session.
  OpenGame(AddGame("/tank.html", "坦克大战", "/tank.swf", "document.cookie = 'session=42';"));
  // Held halfway, so that the progress shows.
  Server().Hold("/tank.swf", 1024);
  const std::string halfway = TransferProgressText(1024, movie.size());
  std::vector<std::string> shown;
  onProgress = [&](Gtk::Dialog&, const std::vector<std::string>& texts) {
    if (std::find(texts.begin(), texts.end(), halfway) == texts.end()) return;
    shown = texts;
    Server().Release("/tank.swf");
  };
  form->Download();

  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "该游戏下载成功！");
  EXPECT_EQ(boxes[0].caption, ApplicationTitle());
  EXPECT_EQ(boxes[0].listsWhenShown, kEmptyLists);
  EXPECT_EQ(FlashFiles(), std::vector<std::string>{"20240131235959.swf"});
  EXPECT_EQ(ReadFile(Data("Flash/20240131235959.swf")), movie);
  EXPECT_EQ(ReadList("gamelocal"), (Entries{{"坦克大战", "20240131235959.swf"}}));
  EXPECT_TRUE(SideShows("gamelocal", "坦克大战")) << SideEntries("gamelocal");
  ASSERT_EQ(Server().Requests("/tank.swf").size(), 1u);
  EXPECT_EQ(Server().Requests("/tank.swf")[0].Header("Cookie"), "session=42");
  EXPECT_EQ(shown, (std::vector<std::string>{"正在下载：坦克大战", halfway, "取消"}));

  // Again, and another game under the same title: refused, nothing fetched.
  form->Download();
  OpenGame(AddGame("/other.html", "坦克大战", "/other.swf"));
  form->Download();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[1].text, "该游戏已经下载！");
  EXPECT_EQ(boxes[2].text, "该游戏已经下载！");
  EXPECT_EQ(Server().Requests("/tank.swf").size(), 1u);
  EXPECT_TRUE(Server().Requests("/other.swf").empty());
  EXPECT_EQ(FlashFiles(), std::vector<std::string>{"20240131235959.swf"});
}

TEST_F(Download, NamesFollowTheMovieAddress) {
  Server().Add("/m/query.swf", "application/x-shockwave-flash", MakeSwf(1, 2, 3));
  Server().Add("/m/bare", "application/x-shockwave-flash", MakeSwf(4, 5, 6));
  Server().Add("/m/real.swf", "application/x-shockwave-flash", MakeSwf(7, 8, 9));
  Server().AddStatus("/m/moved.swf", "302 Found", "text/plain", "", {{"Location", "/m/real.swf"}});
  struct Case {
    const char* title;
    const char* movie;
    const char* stored;
    std::string bytes;
  } cases[] = {
      {"带查询", "/m/query.swf?v=2", "20240131235959.swf?v=2", MakeSwf(1, 2, 3)},
      {"无扩展名", "/m/bare", "20240131235959", MakeSwf(4, 5, 6)},
      // Redirected on the web: followed; the name comes from the address asked for.
      {"转址", "/m/moved.swf", "20240131235959.swf", MakeSwf(7, 8, 9)},
  };
  Entries expected;
  int i = 0;
  for (const Case& c : cases) {
    OpenGame(AddGame("/game" + std::to_string(i++) + ".html", c.title, c.movie));
    form->Download();
    EXPECT_EQ(ReadFile(Data("Flash") / c.stored), c.bytes) << c.title;
    expected.emplace_back(c.title, c.stored);
  }
  EXPECT_EQ(ReadList("gamelocal"), expected);
  EXPECT_EQ(boxes.size(), 3u);
  EXPECT_EQ(FlashFiles(),
            (std::vector<std::string>{"20240131235959", "20240131235959.swf", "20240131235959.swf?v=2"}));
}

TEST_F(Download, FailedTransfersLeaveNothingBehind) {
  TempDir outside;
  WriteFile(outside / "secret.swf", MakeSwf(9, 9, 9));
  Server().AddStatus("/gone.swf", "404 Not Found", "text/html", "<p>not here</p>");
  Server().AddStatus("/local.swf", "302 Found", "text/plain", "",
                     {{"Location", "file://" + (outside / "secret.swf").string()}});
  Server().AddStatus("/inline.swf", "302 Found", "text/plain", "",
                     {{"Location", "data:application/x-shockwave-flash;base64,RldT"}});
  std::string big(64 * 1024, 'x');
  Server().Add("/big.swf", "application/x-shockwave-flash", big);
  Server().Hold("/big.swf", 4096);

  struct Case {
    const char* why;
    const char* movie;
    std::string cancelWhenShown;  // a progress text; empty: never cancel
  } cases[] = {
      {"error status", "/gone.swf", ""},
      {"redirect off the web", "/inline.swf", ""},
      // The engine never answers a redirect to a local file: the user gives up.
      {"redirect to a local file", "/local.swf", "正在连接…"},
      {"cancelled", "/big.swf", "已接收 4.0 KB / 64.0 KB（6%）"},
  };
  int i = 0;
  for (const Case& c : cases) {
    int ticks = 0;
    onProgress = [&](Gtk::Dialog& dialog, const std::vector<std::string>& texts) {
      bool shows = std::find(texts.begin(), texts.end(), c.cancelWhenShown) != texts.end();
      if (!c.cancelWhenShown.empty() && shows && ++ticks == 25) dialog.response(Gtk::RESPONSE_CANCEL);
    };
    OpenGame(AddGame("/fail" + std::to_string(i++) + ".html", c.why, c.movie));
    form->Download();
    ExpectNothingStored(c.why);
    if (!c.cancelWhenShown.empty()) {
      EXPECT_EQ(ticks, 25) << c.why;
    }
  }
  EXPECT_FALSE(Server().Requests("/gone.swf").empty());
  EXPECT_FALSE(Server().Requests("/local.swf").empty());

  // A page that names no movie.
  OpenGame(AddGame("/nomovie.html", "没有影片", "/big.swf"));
  Active()->MovieURL.clear();
  form->Download();
  ExpectNothingStored("empty movie address");
}

TEST_F(Download, TwoInOneSecondKeepBothMovies) {
  Server().Add("/one.swf", "application/x-shockwave-flash", MakeSwf(10, 0, 0));
  Server().Add("/two.swf", "application/x-shockwave-flash", MakeSwf(0, 20, 0));
  OpenGame(AddGame("/one.html", "第一个", "/one.swf"));
  form->Download();
  OpenGame(AddGame("/two.html", "第二个", "/two.swf"));
  form->Download();
  EXPECT_EQ(FlashFiles(), (std::vector<std::string>{"20240131235959-1.swf", "20240131235959.swf"}));
  EXPECT_EQ(ReadFile(Data("Flash/20240131235959.swf")), MakeSwf(10, 0, 0));
  EXPECT_EQ(ReadFile(Data("Flash/20240131235959-1.swf")), MakeSwf(0, 20, 0));
  EXPECT_EQ(ReadList("gamelocal"),
            (Entries{{"第一个", "20240131235959.swf"}, {"第二个", "20240131235959-1.swf"}}));
  EXPECT_TRUE(SideShows("gamelocal", "第一个|第二个"));
}

TEST_F(Download, WithoutAMoviesFolderNothingIsStored) {
  Server().Add("/tank.swf", "application/x-shockwave-flash", MakeSwf(255, 0, 0));
  OpenGame(AddGame("/tank.html", "坦克", "/tank.swf"));
  fs::remove_all(Data("Flash"));
  form->Download();
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(ReadList("gamelocal").empty());
  // The program never makes the folder.
  EXPECT_FALSE(fs::exists(Data("Flash")));
}

TEST_F(Download, ThePageMovingOnDuringTheTransferChangesNothing) {
  const std::string movie = MakeSwf(0, 255, 0) + std::string(2048, '\0');
  Server().Add("/slow.swf", "application/x-shockwave-flash", movie);
  Server().Hold("/slow.swf", 1024);
  Server().Add("/other.swf", "application/x-shockwave-flash", MakeSwf(1, 1, 1));
  TWebPageEx* page = OpenGame(AddGame("/slow.html", "慢游戏", "/slow.swf"));
  std::string other = AddGame("/other.html", "别的游戏", "/other.swf");

  bool navigated = false, released = false;
  int collectBoxes = 0;
  onProgress = [&](Gtk::Dialog&, const std::vector<std::string>& texts) {
    bool receiving =
        std::any_of(texts.begin(), texts.end(), [](auto& t) { return t.rfind("已接收", 0) == 0; });
    if (!receiving) return;
    if (!navigated) {
      navigated = true;
      page->Browser->Navigate(other);
      // The header cannot be used meanwhile.
      RunJs(form->wb_top->View(), "document.getElementById('Collect').click(); return 'ok';");
    } else if (!released && page->HasMovie && page->GameTitle == "别的游戏") {
      released = true;
      collectBoxes = static_cast<int>(boxes.size());
      Server().Release("/slow.swf");
    }
  };
  form->Download();
  EXPECT_TRUE(released);
  EXPECT_EQ(collectBoxes, 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "该游戏下载成功！");
  EXPECT_EQ(ReadList("gamelocal"), (Entries{{"慢游戏", "20240131235959.swf"}}));
  EXPECT_EQ(ReadFile(Data("Flash/20240131235959.swf")), movie);
  EXPECT_TRUE(Server().Requests("/other.swf").empty());
  EXPECT_TRUE(ReadList("gamefavorites").empty());
}
