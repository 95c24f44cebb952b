// The game library's favourites and downloads on a real main window: real
// pages from a loopback server, the engine's own downloads, the lists and
// movies in a folder of the test's own, the program's modal dialogs answered
// as a user would.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <regex>

#include "library/KeptGame.h"
#include "tests/integration/LibraryFixture.h"

namespace {

// Writes of this process beyond `bytes` fail (EFBIG), as on a full disk;
// the engine's own processes are not bound by it.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : oldSignal_(signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, oldSignal_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_;
  sighandler_t oldSignal_;
};

// A loopback port where nothing listens.
int ClosedPort() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof addr;
  bind(fd, reinterpret_cast<sockaddr*>(&addr), size);
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size);
  close(fd);
  return ntohs(addr.sin_port);
}

// A small file system of its own mounted over `where` for as long as it
// lives (root only); Mounted() tells whether it could be.
class ScopedTmpfs {
 public:
  ScopedTmpfs(const fs::path& where, const std::string& options) : where_(where) {
    mounted_ = mount("tmpfs", where.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
  }
  ~ScopedTmpfs() {
    if (mounted_) umount2(where_.c_str(), MNT_DETACH);
  }
  ScopedTmpfs(const ScopedTmpfs&) = delete;
  ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;
  bool Mounted() const { return mounted_; }

 private:
  fs::path where_;
  bool mounted_ = false;
};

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
  // Collects and checks that it is refused with `told`, and nothing else
  // happens.
  void CollectIsRefused(const std::string& told) {
    const bool existed = fs::exists(Data("gamefavorites.xml"));
    std::string before = existed ? ReadFile(Data("gamefavorites.xml")) : "";
    boxes.clear();
    form->Collect();
    ASSERT_TRUE(PumpUntil([&] { return !boxes.empty(); }, 10s)) << told;
    PumpFor(500ms);
    std::vector<std::string> texts;
    for (const ShownBox& b : boxes) texts.push_back(b.text);
    EXPECT_EQ(texts, std::vector<std::string>{told});
    EXPECT_EQ(fs::exists(Data("gamefavorites.xml")), existed);
    if (existed) EXPECT_EQ(ReadFile(Data("gamefavorites.xml")), before);
    boxes.clear();
  }
  TWebPageEx* Show(const std::string& url) {
    TWebPageEx* page = form->pager_games->AddPage(url, true);
    EXPECT_TRUE(PumpUntil([&] { return page->Browser->ReadyStateComplete(); }));
    return page;
  }
};

class Download : public LibraryTest {
 protected:
  static std::string Hex(std::size_t n) {
    char s[32];
    std::snprintf(s, sizeof s, "%zx", n);
    return s;
  }
  // Every way a transfer fails ends alike: the user told why (unless they
  // cancelled it), no entry, nothing in the movies folder.
  void ExpectNothingStored(const std::string& why, const std::string& told = "") {
    std::vector<std::string> texts;
    for (const ShownBox& b : boxes) texts.push_back(b.text);
    EXPECT_EQ(texts, told.empty() ? std::vector<std::string>{} : std::vector<std::string>{told}) << why;
    for (const ShownBox& b : boxes) EXPECT_EQ(b.listsWhenShown, kEmptyLists) << why;
    boxes.clear();
    EXPECT_TRUE(ReadList("gamelocal").empty()) << why;
    EXPECT_TRUE(FlashFiles().empty()) << why << ": " << (FlashFiles().empty() ? "" : FlashFiles()[0]);
  }
  // As the program runs it: a list that stops the operation ends it there.
  void DownloadAsTheProgramDoes() {
    try {
      form->Download();
    } catch (const SilentAbort&) {
    }
    EXPECT_TRUE(Settled());
  }
};

class Removal : public LibraryTest {};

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
  // Shown once the file is written.
  EXPECT_EQ(ReadList("gamefavorites"), (Entries{{"坦克 & <大战>", tank}}));
  EXPECT_EQ(added.listsWhenShown, ReadFile(Data("gamefavorites.xml")) + ReadFile(Data("gamelocal.xml")));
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

TEST_F(Collect, KeysOnTheTopDocumentAndSaysWhatItCannotCollect) {
  Server().Add("/inner.html", "text/html", "<html><head><title>inner</title></head><body>i</body></html>");
  Server().Add(
      "/framed.html", "text/html",
      "<html><head><title>outer</title></head><body><iframe src='/inner.html'></iframe></body></html>");
  Show(Server().Url("/framed.html"));
  CollectAndWait(1);
  EXPECT_EQ(ReadList("gamefavorites"), (Entries{{"outer", Server().Url("/framed.html")}}));
  boxes.clear();

  // A comment ahead of the entries stops the walk; a file that is not XML
  // and a missing file end the operation at once. Each is said.
  WriteFile(Data("gamefavorites.xml"), "<games><!-- mine --></games>");
  CollectIsRefused("收藏列表无法读取");
  WriteFile(Data("gamefavorites.xml"), "<games><item>");
  CollectIsRefused("收藏列表无法读取");
  fs::remove(Data("gamefavorites.xml"));
  CollectIsRefused("收藏列表无法读取");

  // A title the list cannot hold.
  WriteList("gamefavorites", {});
  Server().Add("/unstorable.html", "text/html; charset=utf-8",
               "<html><head><title>a&#xFFFE;b</title></head><body>u</body></html>");
  Show(Server().Url("/unstorable.html"));
  CollectIsRefused("该网页的标题或地址无法存入收藏列表！");

  // A tab with no document at all.
  form->pager_games->AddPage("", true);
  CollectIsRefused("该网页无法收藏！");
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
  DownloadAndWait();

  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "该游戏下载成功！");
  EXPECT_EQ(boxes[0].caption, ApplicationTitle());
  EXPECT_EQ(boxes[0].listsWhenShown, ReadFile(Data("gamefavorites.xml")) + ReadFile(Data("gamelocal.xml")));
  EXPECT_EQ(FlashFiles(), std::vector<std::string>{"20240131235959.swf"});
  EXPECT_EQ(ReadFile(Data("Flash/20240131235959.swf")), movie);
  EXPECT_EQ(ReadList("gamelocal"), (Entries{{"坦克大战", "20240131235959.swf"}}));
  EXPECT_TRUE(SideShows("gamelocal", "坦克大战")) << SideEntries("gamelocal");
  ASSERT_EQ(Server().Requests("/tank.swf").size(), 1u);
  EXPECT_EQ(Server().Requests("/tank.swf")[0].Header("Cookie"), "session=42");
  EXPECT_EQ(shown, (std::vector<std::string>{"正在下载：坦克大战", halfway, "取消"}));

  // Again, and another game under the same title while the kept one's movie
  // address is not known (a movie kept alone may be any game of its title):
  // refused, nothing fetched.
  DownloadAndWait();
  OpenGame(AddGame("/other.html", "坦克大战", "/other.swf"));
  DownloadAndWait();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[1].text, "该游戏已经下载！");
  EXPECT_EQ(boxes[2].text, "该游戏已经下载！");
  EXPECT_EQ(Server().Requests("/tank.swf").size(), 1u);
  EXPECT_TRUE(Server().Requests("/other.swf").empty());
  EXPECT_EQ(FlashFiles(), std::vector<std::string>{"20240131235959.swf"});
}

TEST_F(Download, TheDialogTellsTheSpeedAndTheTimeLeftOnceTheyCanBeKnown) {
  std::string movie = MakeSwf(0, 0, 255);
  movie += std::string(4096 - movie.size(), '\0');
  Server().Add("/slow.swf", "application/x-shockwave-flash", movie);
  OpenGame(AddGame("/slow.html", "慢游戏", "/slow.swf"));
  // A quarter comes, then the line stops: a second later the dialog knows
  // a speed and what is left at it, and says so in the units it divides by.
  Server().Hold("/slow.swf", 1024);
  const std::regex told("已接收 1\\.0 KiB / 4\\.0 KiB（25%）\n[0-9.]+ (字节|KiB)/秒，还剩 [0-9]+ (秒|分 [0-9]+ 秒)");
  std::vector<std::string> first, timed;
  onProgress = [&](Gtk::Dialog&, const std::vector<std::string>& texts) {
    if (texts.size() < 2) return;
    if (first.empty() && texts[1].rfind("已接收", 0) == 0) first = texts;
    if (timed.empty() && std::regex_match(texts[1], told)) {
      timed = texts;
      Server().Release("/slow.swf");
    }
  };
  // Should it never say so, the movie comes all the same, far later.
  sigc::connection deadline = Glib::signal_timeout().connect(
      [] {
        Server().Release("/slow.swf");
        return false;
      },
      30000);
  DownloadAndWait();
  deadline.disconnect();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "该游戏下载成功！");
  ASSERT_EQ(timed.size(), 3u) << (first.size() > 1 ? first[1] : "");
  EXPECT_EQ(timed[0], "正在下载：慢游戏");
  // Before a second had passed it said only what had come.
  EXPECT_EQ(first[1].find("/秒"), std::string::npos) << first[1];
  EXPECT_EQ(ReadFile(Data("Flash/20240131235959.swf")), movie);
}

TEST_F(Download, NamesFollowTheMovieAddress) {
  Server().Add("/m/query.swf", "application/x-shockwave-flash", MakeSwf(1, 2, 3));
  Server().Add("/m/bare", "application/x-shockwave-flash", MakeSwf(4, 5, 6));
  Server().Add("/m/real.swf", "application/x-shockwave-flash", MakeSwf(7, 8, 9));
  Server().AddStatus("/m/moved.swf", "302 Found", "text/plain", "", {{"Location", "/m/real.swf"}});
  const std::string chunked = MakeSwf(3, 2, 1);
  Server().AddRaw("/m/chunked.spl", "HTTP/1.1 200 OK\r\nContent-Type: application/x-shockwave-flash\r\n"
                                    "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n10\r\n" +
                                        chunked.substr(0, 16) + "\r\n" + Hex(chunked.size() - 16) + "\r\n" +
                                        chunked.substr(16) + "\r\n0\r\n\r\n");
  struct Case {
    const char* title;
    std::string movie;
    const char* stored;
    std::string bytes;
  } cases[] = {
      // The extension is the path's: no query, however long, comes into the name.
      {"带查询", "/m/query.swf?v=2", "20240131235959.swf", MakeSwf(1, 2, 3)},
      {"长查询", "/m/query.swf?level=" + std::string(250, 'x') + "#top", "20240131235959-1.swf", MakeSwf(1, 2, 3)},
      {"无扩展名", "/m/bare", "20240131235959", MakeSwf(4, 5, 6)},
      // Redirected on the web: followed; the name comes from the address asked for.
      {"转址", "/m/moved.swf", "20240131235959-2.swf", MakeSwf(7, 8, 9)},
      // No length announced: a chunked answer that has ended properly.
      {"分块", "/m/chunked.spl", "20240131235959.spl", chunked},
  };
  Entries expected;
  int i = 0;
  for (const Case& c : cases) {
    OpenGame(AddGame("/game" + std::to_string(i++) + ".html", c.title, c.movie));
    DownloadAndWait();
    EXPECT_EQ(ReadFile(Data("Flash") / c.stored), c.bytes) << c.title;
    expected.emplace_back(c.title, c.stored);
  }
  EXPECT_EQ(ReadList("gamelocal"), expected);
  EXPECT_EQ(boxes.size(), 5u);
  for (const ShownBox& b : boxes) EXPECT_EQ(b.text, "该游戏下载成功！");
  EXPECT_EQ(FlashFiles(), (std::vector<std::string>{"20240131235959", "20240131235959-1.swf", "20240131235959-2.swf",
                                                    "20240131235959.spl", "20240131235959.swf"}));
}

TEST_F(Download, FailedTransfersLeaveNothingBehind) {
  TempDir outside;
  WriteFile(outside / "secret.swf", MakeSwf(9, 9, 9));
  Server().AddStatus("/gone.swf", "404 Not Found", "text/html", "<p>not here</p>");
  Server().Add("/forbidden.swf", "application/x-shockwave-flash", MakeSwf(9, 9, 9));
  Server().Guard("/forbidden.swf", [](const HttpServer::Request&) { return false; });
  Server().AddStatus("/broken.swf", "500 Internal Server Error", "text/html", "<p>oops</p>");
  Server().AddStatus("/password.swf", "401 Unauthorized", "text/html", "<p>who?</p>",
                     {{"WWW-Authenticate", "Basic realm=\"games\""}});
  Server().AddStatus("/local.swf", "302 Found", "text/plain", "",
                     {{"Location", "file://" + (outside / "secret.swf").string()}});
  Server().AddStatus("/inline.swf", "302 Found", "text/plain", "",
                     {{"Location", "data:application/x-shockwave-flash;base64,RldT"}});
  std::string big(64 * 1024, 'x');
  Server().Add("/big.swf", "application/x-shockwave-flash", big);
  Server().Hold("/big.swf", 4096);
  Server().Stall("/stalled.swf");
  // The connection closes before the announced length has come.
  Server().AddRaw("/short.swf", "HTTP/1.0 200 OK\r\nContent-Type: application/x-shockwave-flash\r\n"
                                "Content-Length: 5030\r\n\r\n" + std::string(30, 's'));
  // Chunks that stop before the last (empty) one.
  Server().AddRaw("/chunked.swf", "HTTP/1.1 200 OK\r\nContent-Type: application/x-shockwave-flash\r\n"
                                  "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                                  "800\r\n" + std::string(2048, 'c') + "\r\n800\r\n" + std::string(1000, 'c'));

  struct Case {
    const char* why;
    const char* movie;
    std::string cancelWhenShown;  // a progress text; empty: never cancel
    std::string told;             // the message box; empty: none
    std::string url = "";         // the movie's address; empty: the page's
  } cases[] = {
      {"error status", "/gone.swf", "", "游戏“error status”下载失败：服务器上没有这个影片（HTTP 404）。"},
      {"forbidden", "/forbidden.swf", "", "游戏“forbidden”下载失败：服务器拒绝提供影片（HTTP 403）。"},
      {"server error", "/broken.swf", "", "游戏“server error”下载失败：服务器出错（HTTP 500）。"},
      // Asked for a password, which the program never gives.
      {"password", "/password.swf", "", "游戏“password”下载失败：服务器拒绝提供影片（HTTP 401）。"},
      {"refused connection", "/m.swf", "", "游戏“refused connection”下载失败：无法连接到服务器。",
       "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/m.swf"},
      {"redirect off the web", "/inline.swf", "",
       "游戏“redirect off the web”下载失败：影片地址被转到了网络以外。"},
      // The engine never answers a redirect to a local file: the transfer
      // stops waiting for it.
      {"redirect to a local file", "/local.swf", "",
       "游戏“redirect to a local file”下载失败：服务器没有应答。"},
      {"cancelled", "/big.swf", "已接收 4.0 KiB / 64.0 KiB（6%）", ""},
      {"cancelled before an answer", "/stalled.swf", "正在连接…", ""},
      {"cut off before its length", "/short.swf", "",
       "游戏“cut off before its length”下载失败：传输中断，影片没有完整收到。"},
      {"chunked without its last chunk", "/chunked.swf", "",
       "游戏“chunked without its last chunk”下载失败：传输中断，影片没有完整收到。"},
  };
  int i = 0;
  for (const Case& c : cases) {
    int ticks = 0, waited = 0;
    bool gaveUp = false;
    onProgress = [&](Gtk::Dialog& dialog, const std::vector<std::string>& texts) {
      // Its first line: a second later the speed follows on the next.
      bool shows = std::any_of(texts.begin(), texts.end(), [&](const std::string& t) {
        return t.substr(0, t.find('\n')) == c.cancelWhenShown;
      });
      if (!c.cancelWhenShown.empty() && shows && ++ticks == 25) dialog.response(Gtk::RESPONSE_CANCEL);
      // A transfer that has ended takes its dialog with it; one left open
      // for ever is given up on as a user would.
      if (c.cancelWhenShown.empty() && ++waited == 1000) {
        gaveUp = true;
        dialog.response(Gtk::RESPONSE_CANCEL);
      }
    };
    OpenGame(AddGame("/fail" + std::to_string(i++) + ".html", c.why, c.movie));
    if (!c.url.empty()) Active()->MovieURL = c.url;
    DownloadAndWait();
    ExpectNothingStored(c.why, c.told);
    EXPECT_FALSE(gaveUp) << c.why << ": the progress dialog stayed open";
    if (!c.cancelWhenShown.empty()) {
      EXPECT_EQ(ticks, 25) << c.why;
    }
  }
  EXPECT_FALSE(Server().Requests("/short.swf").empty());
  EXPECT_FALSE(Server().Requests("/chunked.swf").empty());
  EXPECT_FALSE(Server().Requests("/gone.swf").empty());
  EXPECT_FALSE(Server().Requests("/local.swf").empty());
  EXPECT_FALSE(Server().Requests("/stalled.swf").empty());

  // A page that names no movie.
  OpenGame(AddGame("/nomovie.html", "没有影片", "/big.swf"));
  Active()->MovieURL.clear();
  DownloadAndWait();
  ExpectNothingStored("empty movie address", "游戏“没有影片”下载失败：影片地址不是网络地址。");
}

// Sites that keep their movies to their own pages, their sessions and the
// engine's proxy: the movie is asked for as the game page itself would.
TEST_F(Download, GoesOutAsTheGamePagesOwnRequest) {
  const std::string movie = MakeSwf(10, 20, 30) + std::string(1024, '\0');
  // The page's address as a browser names it: without its fragment.
  const std::string refererPage = Server().Url("/own/referer.html");
  Server().Add("/own/referer.swf", "application/x-shockwave-flash", movie);
  Server().Guard("/own/referer.swf",
                 [refererPage](const HttpServer::Request& r) { return r.Header("Referer") == refererPage; });
  Server().Add("/own/session.swf", "application/x-shockwave-flash", movie);
  Server().Guard("/own/session.swf", [](const HttpServer::Request& r) {
    return r.Header("Cookie").find("sid=s3cr3t") != std::string::npos;
  });
  // Reached only through the proxy, which is the test's server.
  const std::string proxied = "http://movies.example/own/proxied.swf";
  Server().Add(proxied, "application/x-shockwave-flash", movie);
  WebKitWebsiteDataManager* data =
      webkit_web_context_get_website_data_manager(WebEngineContext());

  struct Case {
    const char* title;
    const char* page;
    const char* movie;
    std::map<std::string, std::string> headers;  // of the page
    std::string url;                             // the movie's address; empty: the page's
  } cases[] = {
      {"认来源", "/own/referer.html", "/own/referer.swf", {}, ""},
      // A session the site opened with the page, out of its scripts' reach.
      {"认会话",
       "/own/session.html",
       "/own/session.swf",
       {{"Set-Cookie", "sid=s3cr3t; HttpOnly; Path=/"}},
       ""},
      {"走代理", "/own/proxied.html", "/own/proxied.swf", {}, proxied},
  };
  Entries expected;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    boxes.clear();
    OpenGame(AddGame(c.page, c.title, c.movie, "", c.headers) + "#play");
    std::unique_ptr<WebKitNetworkProxySettings, decltype(&webkit_network_proxy_settings_free)> proxy(
        nullptr, webkit_network_proxy_settings_free);
    if (!c.url.empty()) {
      Active()->MovieURL = c.url;
      proxy.reset(webkit_network_proxy_settings_new(Server().Url("").c_str(), nullptr));
      webkit_website_data_manager_set_network_proxy_settings(data, WEBKIT_NETWORK_PROXY_MODE_CUSTOM,
                                                             proxy.get());
    }
    DownloadAndWait();
    if (proxy)
      webkit_website_data_manager_set_network_proxy_settings(data, WEBKIT_NETWORK_PROXY_MODE_DEFAULT,
                                                             nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "该游戏下载成功！");
    const std::string path = c.url.empty() ? c.movie : c.url;
    ASSERT_FALSE(Server().Requests(path).empty());
    EXPECT_EQ(Server().Requests(path).back().Header("Referer"), Server().Url(c.page));
    const std::string stored = expected.empty()
                                   ? "20240131235959.swf"
                                   : "20240131235959-" + std::to_string(expected.size()) + ".swf";
    EXPECT_EQ(ReadFile(Data("Flash") / stored), movie);
    expected.emplace_back(c.title, stored);
  }
  EXPECT_EQ(ReadList("gamelocal"), expected);
}

// A movies folder that cannot take the movie: the user is told which game
// and why, and nothing stays behind.
TEST_F(Download, AFullOrReadOnlyMoviesFolderIsTold) {
  Server().Add("/large.swf", "application/x-shockwave-flash",
               MakeSwf(1, 1, 1) + std::string(256 * 1024, 'x'));
  struct Case {
    const char* title;
    const char* options;  // of the movies folder's file system
    const char* told;
    bool fetched;
  } cases[] = {
      {"满盘", "size=64k", "游戏“满盘”下载失败：磁盘空间不足。", true},
      {"只读", "ro,size=1m", "游戏“只读”下载失败：影片文件夹无法写入。", false},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    OpenGame(AddGame("/folder" + std::to_string(i++) + ".html", c.title, "/large.swf"));
    const std::size_t before = Server().Requests("/large.swf").size();
    {
      ScopedTmpfs small(Data("Flash"), c.options);
      if (!small.Mounted()) GTEST_SKIP() << "no file system can be mounted here: " << strerror(errno);
      DownloadAndWait();
      ExpectNothingStored(c.title, c.told);
    }
    EXPECT_EQ(Server().Requests("/large.swf").size() > before, c.fetched);
  }
}

TEST_F(Download, TwoInOneSecondKeepBothMovies) {
  Server().Add("/one.swf", "application/x-shockwave-flash", MakeSwf(10, 0, 0));
  Server().Add("/two.swf", "application/x-shockwave-flash", MakeSwf(0, 20, 0));
  OpenGame(AddGame("/one.html", "第一个", "/one.swf"));
  DownloadAndWait();
  OpenGame(AddGame("/two.html", "第二个", "/two.swf"));
  DownloadAndWait();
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
  DownloadAndWait();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "游戏“坦克”下载失败：影片文件夹无法写入。");
  EXPECT_TRUE(ReadList("gamelocal").empty());
  EXPECT_TRUE(Server().Requests("/tank.swf").empty());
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
  DownloadAndWait();
  EXPECT_TRUE(released);
  EXPECT_EQ(collectBoxes, 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "该游戏下载成功！");
  EXPECT_EQ(ReadList("gamelocal"), (Entries{{"慢游戏", "20240131235959.swf"}}));
  EXPECT_EQ(ReadFile(Data("Flash/20240131235959.swf")), movie);
  EXPECT_TRUE(Server().Requests("/other.swf").empty());
  EXPECT_TRUE(ReadList("gamefavorites").empty());
}

TEST_F(Collect, AFailedSaveIsToldAndNoSuccess) {
  Show(Server().Url("/home.html"));
  const std::string before = ReadFile(Data("gamefavorites.xml"));
  {
    FileSizeLimit full(before.size() + 10);
    form->Collect();
    ASSERT_TRUE(PumpUntil([&] { return boxes.size() == 1; }, 10s));
  }
  EXPECT_EQ(boxes[0].text, "游戏列表无法保存！");
  EXPECT_EQ(boxes[0].caption, ApplicationTitle());
  PumpFor(500ms);
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(ReadFile(Data("gamefavorites.xml")), before);
}

// A title the list cannot hold is refused before the movie is fetched, and
// said.
TEST_F(Download, AnUnstorableTitleIsToldAndFetchesNothing) {
  const char* titles[] = {"bell\x07game", "non\xEF\xBF\xBE" "character"};
  Server().Add("/bell.swf", "application/x-shockwave-flash", MakeSwf(7, 7, 7));
  int i = 0;
  for (const char* title : titles) {
    SCOPED_TRACE(title);
    OpenGame(AddGame("/unstorable" + std::to_string(i++) + ".html", title, "/bell.swf"));
    ASSERT_EQ(Active()->GameTitle, title);
    for (int click = 0; click < 2; ++click) {
      DownloadAndWait();
      ExpectNothingStored("click " + std::to_string(click), "游戏名“" + std::string(title) + "”无法存入下载列表！");
    }
  }
  for (const HttpServer::Request& r : Server().Requests())
    EXPECT_EQ(r.path.find(".swf"), std::string::npos) << "fetched " << r.target;

  // A character after the movie's extension is no part of its stored name:
  // the engine asks for the address without it.
  Server().Add("/esc.swf", "application/x-shockwave-flash", MakeSwf(7, 7, 7));
  OpenGame(AddGame("/escape.html", "escape", "/esc.swf\x1b"));
  DownloadAndWait();
  EXPECT_EQ(ReadList("gamelocal"), (Entries{{"escape", "20240131235959.swf"}}));
}

// Whatever stops the listing once the movie has come takes it away again;
// only a failed save is told.
TEST_F(Download, WhatStopsTheListingAfterTheFetchTakesTheMovieAway) {
  const std::string movie = MakeSwf(5, 5, 5) + std::string(2048, '\0');
  Server().Add("/late.swf", "application/x-shockwave-flash", movie);
  const std::string listed = "<games><item><txt>晚到</txt><url>x.swf</url></item></games>";
  struct Case {
    const char* why;
    std::string listDuringTransfer;  // empty: the list stays, but cannot be saved
    std::vector<std::string> told;
    std::string listAfter;
  } cases[] = {
      {"the disk is full", "", {"游戏列表无法保存！"}, ""},
      {"the title was listed meanwhile", listed, {"该游戏已经下载！"}, listed},
      {"the list cannot be walked", "<games><!-- mine --></games>", {"下载列表无法读取"}, "<games><!-- mine --></games>"},
      {"the list cannot be parsed", "<games><item>", {"下载列表无法读取"}, "<games><item>"},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    WriteList("gamelocal", {});
    const std::string before = ReadFile(Data("gamelocal.xml"));
    boxes.clear();
    OpenGame(AddGame("/late" + std::to_string(i++) + ".html", "晚到", "/late.swf"));
    Server().Hold("/late.swf", 1024);
    std::unique_ptr<FileSizeLimit> full;
    bool changed = false;
    onProgress = [&](Gtk::Dialog&, const std::vector<std::string>& texts) {
      bool receiving =
          std::any_of(texts.begin(), texts.end(), [](auto& t) { return t.rfind("已接收", 0) == 0; });
      if (!receiving || changed) return;
      changed = true;
      if (c.listDuringTransfer.empty())
        full = std::make_unique<FileSizeLimit>(before.size() + 10);
      else
        WriteFile(Data("gamelocal.xml"), c.listDuringTransfer);
      Server().Release("/late.swf");
    };
    DownloadAsTheProgramDoes();
    full.reset();
    onProgress = nullptr;
    std::vector<std::string> told;
    for (const ShownBox& b : boxes) told.push_back(b.text);
    EXPECT_EQ(told, c.told);
    EXPECT_EQ(ReadFile(Data("gamelocal.xml")), c.listAfter.empty() ? before : c.listAfter);
    EXPECT_TRUE(changed);
    EXPECT_EQ(FlashFiles(), std::vector<std::string>{});
  }
  EXPECT_EQ(Server().Requests("/late.swf").size(), 4u);
}

// 删除 saves the list before it removes a downloaded game's files: a list
// that cannot be saved is told, and the game stays whole and listed.
TEST_F(Removal, AListThatCannotBeSavedIsToldAndKeepsTheGame) {
  struct Case {
    const char* list;
    Entries entries;
  } cases[] = {
      {"gamelocal", {{"留下", "20240101000000.swf"}}},
      {"gamefavorites", {{"留下", "http://a.example/"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    boxes.clear();
    WriteFile(Data("Flash/20240101000000.swf"), MakeSwf(1, 2, 3));
    WriteFile(Data("Flash/20240101000000.json"), "{\"version\": 1}");
    fs::create_directories(Data("Flash/20240101000000.files"));
    WriteFile(Data("Flash/20240101000000.files/0000-a.png"), "png");
    WriteList(c.list, c.entries);
    const std::string before = ReadFile(Data(std::string(c.list) + ".xml"));
    const std::vector<std::string> kept = FlashFiles();
    form->ClickedList = c.list;
    form->ClickedGame = "留下";
    {
      // Too small for even the emptied list.
      FileSizeLimit full(10);
      try {
        library->menu_deleteClick();
      } catch (const SilentAbort&) {
      }
    }
    EXPECT_TRUE(Settled());
    std::vector<std::string> told;
    for (const ShownBox& b : boxes) told.push_back(b.text);
    EXPECT_EQ(told, std::vector<std::string>{"游戏列表无法保存！"});
    EXPECT_EQ(ReadFile(Data(std::string(c.list) + ".xml")), before);
    EXPECT_EQ(FlashFiles(), kept);
    EXPECT_EQ(ReadFile(Data("Flash/20240101000000.files/0000-a.png")), "png");
    // Once it can be saved, the game goes, with everything it kept.
    boxes.clear();
    DeleteAndWait();
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(ReadList(c.list).empty());
    if (std::string(c.list) == "gamelocal") EXPECT_TRUE(FlashFiles().empty());
    fs::remove_all(Data("Flash"));
    fs::create_directories(Data("Flash"));
  }
}

// Portals share titles: another game of a title already kept is kept under
// the title with a number, told apart from the others by its movie's
// address; a movie kept already is refused under whichever of them it is.
TEST_F(Download, AnotherGameOfAKeptTitleIsKeptUnderANumber) {
  for (const char* site : {"a", "b", "c"})
    Server().Add(std::string("/") + site + "/tetris.swf", "application/x-shockwave-flash",
                 MakeSwf(site[0], 0, 0) + std::string(600, site[0]));
  struct Step {
    const char* site;
    bool base;  // the page gave its movie a base, kept with it
    std::string told;
  } steps[] = {
      {"a", true, "该游戏下载成功！"},
      {"b", false, "该游戏下载成功！已有另一个同名的游戏，它列为“Tetris (2)”。"},
      {"a", true, "该游戏已经下载！"},
      {"b", false, "该游戏已经下载！"},
      {"c", true, "该游戏下载成功！已有另一个同名的游戏，它列为“Tetris (3)”。"},
      {"c", false, "该游戏已经下载！"},
  };
  int i = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.site) + " " + std::to_string(i));
    const std::string site = std::string("/") + step.site;
    TWebPageEx* page = OpenGame(AddGame(site + "/play" + std::to_string(i) + ".html", "Tetris", site + "/tetris.swf"));
    if (step.base) page->MovieBase = Server().Url(site + "/");
    now.tm_sec = 10 + i++;
    boxes.clear();
    DownloadAndWait();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, step.told);
  }
  const Entries kept{{"Tetris", "20240131235910.swf"}, {"Tetris (2)", "20240131235911.swf"},
                     {"Tetris (3)", "20240131235914.swf"}};
  EXPECT_EQ(ReadList("gamelocal"), kept);
  EXPECT_EQ(Server().Requests("/a/tetris.swf").size(), 1u);
  EXPECT_EQ(Server().Requests("/b/tetris.swf").size(), 1u);
  // A numbered game records its movie's address, though nothing else.
  std::optional<KeptGame> second = ReadKeptGame(ReadFile(Data("Flash/20240131235911.json")));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->movie, "http://127.0.0.1:" + std::to_string(Server().port()) + "/b/tetris.swf");
  EXPECT_EQ(ReadFile(Data("Flash/20240131235911.swf")), MakeSwf('b', 0, 0) + std::string(600, 'b'));

  // Once "Tetris (2)" has gone, its number is free again; the others stay.
  form->ClickedList = "gamelocal";
  form->ClickedGame = "Tetris (2)";
  DeleteAndWait();
  for (const char* site : {"c", "b"}) {
    OpenGame(AddGame(std::string("/") + site + "/again.html", "Tetris", std::string("/") + site + "/tetris.swf"));
    now.tm_sec = 10 + i++;
    boxes.clear();
    DownloadAndWait();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, *site == 'c' ? "该游戏已经下载！" : "该游戏下载成功！已有另一个同名的游戏，它列为“Tetris (2)”。")
        << site;
  }
  EXPECT_EQ(ReadList("gamelocal"), (Entries{kept[0], kept[2], {"Tetris (2)", "20240131235917.swf"}}));
}
