// A game kept with everything its movie loaded: the files a tab recorded
// fetched as the page's own requests from a loopback server, stored beside
// the movie under its stamp with their metadata, all or nothing, and taken
// away with it.
#include <glib.h>

#include <map>
#include <optional>
#include <set>

#include "library/KeptGame.h"
#include "library/MovieTransfer.h"
#include "tests/integration/LibraryFixture.h"
#include "tests/integration/Sha256.h"

namespace {

// The names in a folder and below it, relative to it.
std::vector<std::string> Tree(const fs::path& dir) {
  // The iterator gives no fixed order, hence the sort. Folders are listed as well as files, which
  // is why the expected tree below names 20240131235959.files itself.
  std::vector<std::string> names;
  for (auto& e : fs::recursive_directory_iterator(dir)) names.push_back(fs::relative(e.path(), dir).string());
  std::sort(names.begin(), names.end());
  return names;
}

class KeptGameTest : public LibraryTest {
 protected:
  // A game page whose movie has been seen to ask for `files` (paths on the
  // server, or full addresses).
  TWebPageEx* OpenKeptGame(const std::string& page, const std::string& title, const std::string& movie,
                           const std::vector<std::string>& files) {
    TWebPageEx* p = OpenGame(AddGame(page, title, movie));
    // rfind("/", 0) == 0 asks whether the string starts with a slash; such a path gets the
    // server's address in front, and anything else is recorded unchanged.
    for (const std::string& f : files) p->MovieFiles.push_back(f.rfind("/", 0) == 0 ? Server().Url(f) : f);
    return p;
  }
  // Texts in the order the boxes were shown. Comparing the whole vector also catches a box too
  // many.
  std::vector<std::string> Told() {
    std::vector<std::string> texts;
    for (const ShownBox& b : boxes) texts.push_back(b.text);
    return texts;
  }
};

}  // namespace

TEST_F(KeptGameTest, TheMovieItsFilesAndItsMetadataAreKeptUnderItsStamp) {
  const std::string movie = MakeSwf(1, 2, 3) + std::string(1024, '\0');
  const std::string png = "\x89PNG" + std::string(3000, 'p');
  const std::string xml = "<level n='2'/>";
  const std::string child = MakeSwf(9, 8, 7);
  const std::string page = Server().Url("/kept/play.html");
  Server().Add("/kept/game.swf", "application/x-shockwave-flash", movie);
  Server().Add("/kept/img/hero.png", "image/png", png);
  Server().Add("/kept/levels/2.xml", "text/xml; charset=utf-8", xml);
  Server().Add("/kept/child.swf", "application/x-shockwave-flash", child);
  // Kept to the game's own pages, as the movie is.
  Server().Guard("/kept/levels/2.xml", [page](const HttpServer::Request& r) { return r.Header("Referer") == page; });
  Server().Guard("/kept/child.swf", [](const HttpServer::Request& r) {
    return r.Header("Cookie").find("session=7") != std::string::npos;
  });
  TWebPageEx* p = OpenGame(AddGame("/kept/play.html", "全都留下", "/kept/game.swf", "document.cookie = 'session=7';"));
  p->MovieFiles = {Server().Url("/kept/img/hero.png"), Server().Url("/kept/levels/2.xml"),
                   // Recorded twice, the movie itself, and what is no web address: fetched once, not at all.
                   Server().Url("/kept/img/hero.png"), p->MovieURL, "data:text/plain,x", "file:///etc/passwd",
                   Server().Url("/kept/child.swf")};
  p->FlashVars = "level=2&name=%E5%A5%BD";
  p->MovieBase = Server().Url("/kept/");
  // Each held halfway until the dialog has shown which file it is at.
  const std::vector<std::string> order = {"/kept/game.swf", "/kept/img/hero.png", "/kept/levels/2.xml",
                                          "/kept/child.swf"};
  for (const std::string& path : order) Server().Hold(path, 8);
  std::set<std::string> counted;
  onProgress = [&](Gtk::Dialog&, const std::vector<std::string>& texts) {
    for (std::size_t k = 0; k < order.size(); ++k)
      if (std::find(texts.begin(), texts.end(), TransferCountText(k + 1, order.size())) != texts.end() &&
          counted.insert(TransferCountText(k + 1, order.size())).second)
        Server().Release(order[k]);
  };
  DownloadAndWait();

  EXPECT_EQ(Told(), std::vector<std::string>{"该游戏下载成功！"});
  EXPECT_EQ(ReadList("gamelocal"), (Entries{{"全都留下", "20240131235959.swf"}}));
  EXPECT_EQ(Tree(Data("Flash")),
            (std::vector<std::string>{"20240131235959.files", "20240131235959.files/0000-hero.png",
                                      "20240131235959.files/0001-2.xml", "20240131235959.files/0002-child.swf",
                                      "20240131235959.json", "20240131235959.swf"}));
  EXPECT_EQ(ReadFile(Data("Flash/20240131235959.swf")), movie);
  EXPECT_EQ(ReadFile(Data("Flash/20240131235959.files/0000-hero.png")), png);
  EXPECT_EQ(ReadFile(Data("Flash/20240131235959.files/0001-2.xml")), xml);
  EXPECT_EQ(ReadFile(Data("Flash/20240131235959.files/0002-child.swf")), child);
  // The dialog counted every file as it came.
  EXPECT_EQ(counted, (std::set<std::string>{"第 1/4 个文件", "第 2/4 个文件", "第 3/4 个文件", "第 4/4 个文件"}));
  // Each once, and as the page's own requests.
  std::multiset<std::string> asked;
  for (const HttpServer::Request& r : Server().Requests())
    if (r.path.rfind("/kept/", 0) == 0 && r.path != "/kept/play.html") asked.insert(r.path);
  EXPECT_EQ(asked, (std::multiset<std::string>{"/kept/game.swf", "/kept/img/hero.png", "/kept/levels/2.xml",
                                               "/kept/child.swf"}));
  for (const std::string& path : asked) EXPECT_EQ(Server().Requests(path)[0].Header("Referer"), page) << path;

  std::optional<KeptGame> kept = ReadKeptGame(ReadFile(Data("Flash/20240131235959.json")));
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->page, page);
  EXPECT_EQ(kept->movie, p->MovieURL);
  EXPECT_EQ(kept->base, Server().Url("/kept/"));
  EXPECT_EQ(kept->flashVars, "level=2&name=%E5%A5%BD");
  EXPECT_TRUE(kept->saves.empty());
  EXPECT_EQ(kept->files,
            (std::vector<KeptFile>{
                {Server().Url("/kept/img/hero.png"), "0000-hero.png", png.size(), Sha256(png), "image/png"},
                {Server().Url("/kept/levels/2.xml"), "0001-2.xml", xml.size(), Sha256(xml),
                 "text/xml; charset=utf-8"},
                {Server().Url("/kept/child.swf"), "0002-child.swf", child.size(), Sha256(child),
                 "application/x-shockwave-flash"}}));

  // Deleted: the movie, its files and its metadata, nothing else.
  WriteFile(Data("Flash/swf.htm"), "the player");
  form->ClickedList = "gamelocal";
  form->ClickedGame = "全都留下";
  DeleteAndWait();
  EXPECT_TRUE(ReadList("gamelocal").empty());
  EXPECT_EQ(FlashFiles(), std::vector<std::string>{"swf.htm"});
}

TEST_F(KeptGameTest, OneFileThatFailsFailsTheGameAndLeavesNothing) {
  const std::string movie = MakeSwf(4, 4, 4) + std::string(1024, '\0');
  Server().Add("/fails/game.swf", "application/x-shockwave-flash", movie);
  Server().Add("/fails/one.png", "image/png", std::string(2000, '1'));
  Server().Add("/fails/three.png", "image/png", std::string(2000, '3'));
  Server().Add("/fails/referer.xml", "text/xml", "<x/>");
  Server().Guard("/fails/referer.xml", [](const HttpServer::Request& r) { return r.Header("Referer").empty(); });
  Server().Add("/fails/big.bin", "application/octet-stream", std::string(64 * 1024, 'b'));
  Server().Hold("/fails/big.bin", 4096);
  Server().AddRaw("/fails/short.bin", "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n"
                                      "Content-Length: 5030\r\n\r\n" + std::string(30, 's'));
  // The third file comes only half, so it is on its way when the second
  // fails or is cancelled.
  Server().Hold("/fails/three.png", 1000);
  struct Case {
    const char* title;
    const char* second;  // the second further file
    bool cancel;         // once the others have come and it is half-way
    std::vector<std::string> told;
  } cases[] = {
      {"第二个不存在", "/fails/missing.png", false, {"游戏“第二个不存在”下载失败：服务器上没有这个影片（HTTP 404）。"}},
      {"拒绝来源", "/fails/referer.xml", false, {"游戏“拒绝来源”下载失败：服务器拒绝提供影片（HTTP 403）。"}},
      {"不完整", "/fails/short.bin", false, {"游戏“不完整”下载失败：传输中断，影片没有完整收到。"}},
      {"取消", "/fails/big.bin", true, {}},
  };
  WriteList("gamelocal", {{"已有", "20230101000000.swf"}});
  WriteFile(Data("Flash/20230101000000.swf"), "kept before");
  const std::string list = ReadFile(Data("gamelocal.xml"));
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    boxes.clear();
    OpenKeptGame("/fails/page" + std::to_string(i++) + ".html", c.title, "/fails/game.swf",
                 {"/fails/one.png", c.second, "/fails/three.png"});
    int ticks = 0;
    const std::size_t bigSent = Server().BytesSent("/fails/big.bin");
    onProgress = [&](Gtk::Dialog& dialog, const std::vector<std::string>& texts) {
      const bool othersCame = std::find(texts.begin(), texts.end(), TransferCountText(3, 4)) != texts.end();
      if (c.cancel && othersCame && Server().BytesSent("/fails/big.bin") - bigSent > 4096 && ++ticks == 5)
        dialog.response(Gtk::RESPONSE_CANCEL);
    };
    const std::size_t thirdAsked = Server().Requests("/fails/three.png").size();
    const std::size_t thirdLeft = Server().Abandoned("/fails/three.png");
    DownloadAndWait();
    onProgress = nullptr;
    EXPECT_EQ(Told(), c.told);
    for (const ShownBox& b : boxes) EXPECT_EQ(b.listsWhenShown, ReadFile(Data("gamefavorites.xml")) + list);
    EXPECT_EQ(ReadFile(Data("gamelocal.xml")), list);
    EXPECT_EQ(FlashFiles(), std::vector<std::string>{"20230101000000.swf"});
    if (c.cancel) EXPECT_EQ(ticks, 5);
    // The third was stopped on its way wherever it had got to: no request
    // for it had its whole answer.
    EXPECT_TRUE(PumpUntil(
        [&] {
          return Server().Requests("/fails/three.png").size() - thirdAsked ==
                 Server().Abandoned("/fails/three.png") - thirdLeft;
        },
        10s));
  }
  Server().Release("/fails/big.bin");
  Server().Release("/fails/three.png");
}

// A game of many files is fetched several files at a time, never more than
// the bound, each still as its page asked for it: the server holds every
// answer until that many are open at once.
TEST_F(KeptGameTest, ManyFilesAreFetchedSeveralAtATimeEachAsItsPageAsked) {
  const std::string page = Server().Url("/par/play.html");
  const std::string movie = MakeSwf(3, 3, 3) + std::string(800, 'm');
  Server().Add("/par/files/game.swf", "application/x-shockwave-flash", movie);
  std::vector<std::string> files;
  for (int i = 0; i < 19; ++i) {
    files.push_back("/par/files/f" + std::to_string(i) + ".bin");
    Server().Add(files.back(), "application/octet-stream", std::string(1500 + 100 * i, static_cast<char>('a' + i)));
    Server().Guard(files.back(), [page](const HttpServer::Request& r) {
      return r.Header("Referer") == page && r.Header("Cookie").find("session=9") != std::string::npos;
    });
  }
  TWebPageEx* p = OpenGame(AddGame("/par/play.html", "多个同时", "/par/files/game.swf", "document.cookie = 'session=9';"));
  for (const std::string& f : files) p->MovieFiles.push_back(Server().Url(f));
  Server().HoldUntilInFlight("/par/files/", TMovieTransfer::kAtOnce, 30s);
  DownloadAndWait();

  EXPECT_EQ(Told(), std::vector<std::string>{"该游戏下载成功！"});
  EXPECT_TRUE(Server().GateOpenedByCount("/par/files/"));
  EXPECT_EQ(Server().MostInFlight("/par/files/"), TMovieTransfer::kAtOnce);
  for (const std::string& f : files) {
    ASSERT_EQ(Server().Requests(f).size(), 1u) << f;
    EXPECT_EQ(Server().Requests(f)[0].Header("Referer"), page) << f;
  }
  std::optional<KeptGame> kept = ReadKeptGame(ReadFile(Data("Flash/20240131235959.json")));
  ASSERT_TRUE(kept);
  ASSERT_EQ(kept->files.size(), files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(kept->files[i].url, Server().Url(files[i]));
    EXPECT_EQ(ReadFile(Data("Flash/20240131235959.files") / kept->files[i].name),
              std::string(1500 + 100 * i, static_cast<char>('a' + i)));
  }
  EXPECT_EQ(ReadFile(Data("Flash/20240131235959.swf")), movie);
}

// The metadata lists the files in the order the movie asked for them, and
// each under its own number, whatever order their answers come in.
TEST_F(KeptGameTest, TheFilesKeepTheOrderAskedWhateverOrderTheyCome) {
  const std::vector<std::string> files = {"/ord/a.bin", "/ord/b.bin", "/ord/c.bin", "/ord/d.bin", "/ord/e.bin"};
  auto body = [](std::size_t i) { return std::string(3000 + 700 * i, static_cast<char>('A' + i)); };
  Server().Add("/ord/game.swf", "application/x-shockwave-flash", MakeSwf(8, 8, 8));
  for (std::size_t i = 0; i < files.size(); ++i) {
    Server().Add(files[i], "application/octet-stream", body(i));
    Server().Hold(files[i], 10);
  }
  OpenKeptGame("/ord/play.html", "乱序", "/ord/game.swf", files);
  // Once all are on their way, the last is let go first, and each before
  // it once the one after it has come.
  std::size_t released = 0;
  int waited = 0;
  onProgress = [&](Gtk::Dialog& dialog, const std::vector<std::string>& texts) {
    if (++waited == 750) dialog.response(Gtk::RESPONSE_CANCEL);  // given up on
    const bool allAsked = std::all_of(files.begin(), files.end(), [](auto& f) { return !Server().Requests(f).empty(); });
    const bool cameSoFar =
        std::find(texts.begin(), texts.end(), TransferCountText(2 + released, files.size() + 1)) != texts.end();
    if (released < files.size() && allAsked && cameSoFar) Server().Release(files[files.size() - 1 - released++]);
  };
  DownloadAndWait();

  EXPECT_EQ(released, files.size());
  EXPECT_EQ(Told(), std::vector<std::string>{"该游戏下载成功！"});
  std::optional<KeptGame> kept = ReadKeptGame(ReadFile(Data("Flash/20240131235959.json")));
  ASSERT_TRUE(kept);
  std::vector<KeptFile> expected;
  for (std::size_t i = 0; i < files.size(); ++i)
    expected.push_back({Server().Url(files[i]), KeptFileName(i, Server().Url(files[i])), body(i).size(), Sha256(body(i)),
                        "application/octet-stream"});
  EXPECT_EQ(kept->files, expected);
  for (std::size_t i = 0; i < files.size(); ++i)
    EXPECT_EQ(ReadFile(Data("Flash/20240131235959.files") / expected[i].name), body(i));
}

// A failure of one file while others are on their way, or the user's Cancel
// then: the others are stopped where they are, and nothing of the game is
// left in the movies folder.
TEST_F(KeptGameTest, OneFailingOrCancelWhileSeveralAreOnTheirWayLeavesNothing) {
  const std::vector<std::string> held = {"/stop/a.bin", "/stop/b.bin", "/stop/c.bin"};
  for (const std::string& f : held) {
    Server().Add(f, "application/octet-stream", std::string(64 * 1024, 'h'));
    Server().Hold(f, 2000);
  }
  Server().Add("/stop/game.swf", "application/x-shockwave-flash", MakeSwf(2, 2, 2));
  Server().AddStatus("/stop/broken.bin", "500 Internal Server Error", "text/html", "<p>oops</p>");
  Server().Add("/stop/late.bin", "application/octet-stream", std::string(64 * 1024, 'l'));
  Server().Hold("/stop/late.bin", 2000);
  WriteList("gamelocal", {{"已有", "20230101000000.swf"}});
  WriteFile(Data("Flash/20230101000000.swf"), "kept before");
  const std::string list = ReadFile(Data("gamelocal.xml"));
  struct Case {
    const char* title;
    const char* last;  // the fourth file
    bool cancel;       // once every file is on its way
    std::vector<std::string> told;
  } cases[] = {
      // Its error comes only once the others are half-way.
      {"一个出错", "/stop/broken.bin", false, {"游戏“一个出错”下载失败：服务器出错（HTTP 500）。"}},
      {"中途取消", "/stop/late.bin", true, {}},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    boxes.clear();
    std::vector<std::string> files = held;
    files.push_back(c.last);
    std::map<std::string, std::size_t> sent, left;
    for (const std::string& f : files) {
      sent[f] = Server().BytesSent(f);
      left[f] = Server().Abandoned(f);
    }
    OpenKeptGame("/stop/page" + std::to_string(i++) + ".html", c.title, "/stop/game.swf", files);
    // Every answer waits until the movie and all four files are asked for.
    const std::string gate = "/stop/";
    Server().HoldUntilInFlight(gate, files.size() + 1, 30s);
    int ticks = 0, waited = 0;
    bool allOnTheirWay = false;
    onProgress = [&](Gtk::Dialog& dialog, const std::vector<std::string>&) {
      allOnTheirWay = allOnTheirWay ||
                      std::all_of(files.begin(), files.end(), [&](auto& f) { return Server().BytesSent(f) > sent[f]; });
      if ((c.cancel && allOnTheirWay && ++ticks == 5) || ++waited == 750) dialog.response(Gtk::RESPONSE_CANCEL);
    };
    DownloadAndWait();
    onProgress = nullptr;
    EXPECT_LT(waited, 750) << "given up on";
    EXPECT_TRUE(Server().GateOpenedByCount(gate));
    EXPECT_EQ(Told(), c.told);
    EXPECT_EQ(ReadFile(Data("gamelocal.xml")), list);
    EXPECT_EQ(FlashFiles(), std::vector<std::string>{"20230101000000.swf"});
    // Every file held half-way was stopped by the program.
    for (const std::string& f : files)
      if (f != "/stop/broken.bin")
        EXPECT_TRUE(PumpUntil([&] { return Server().Abandoned(f) == left[f] + 1; }, 10s)) << f;
  }
  for (const std::string& f : held) Server().Release(f);
  Server().Release("/stop/late.bin");
}

// Addresses a page makes that no parser takes (the movie's "http://" +
// domain + f, with a space and a line break in f; a file's bracketed host
// left open): refused before any request is made of them, never a request
// without headers to carry the page's Referer. A file's address that names
// no host is no game file at all: it is left out and never asked for.
TEST_F(KeptGameTest, AnAddressTheEngineCannotParseIsRefusedBeforeAnyRequest) {
  Server().Add("/odd/game.swf", "application/x-shockwave-flash", MakeSwf(6, 6, 6));
  Server().Add("/odd/one.xml", "text/xml", "<x/>");
  const std::string port = std::to_string(Server().port());
  struct Case {
    const char* title;
    std::string f;  // as the page's script writes it
    std::vector<std::string> files;
    bool kept;
  } cases[] = {
      {"断行影片", "' x\\r\\n/odd/game.swf'", {}, false},
      {"坏文件", "':" + port + "/odd/game.swf'", {Server().Url("/odd/one.xml"), "http://[::1/odd/two.xml"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    boxes.clear();
    const std::string page = "/odd/page" + std::to_string(&c - cases) + ".html";
    Server().Add(page, "text/html; charset=utf-8",
                 "<html><head><title>t</title><script>var n = " + Js(c.title) + "; var f = " + c.f +
                     "; var movie = {PercentLoaded: function () { return 100; }};</script></head>"
                     "<body>game</body></html>");
    TWebPageEx* p = OpenGame(Server().Url(page));
    for (const std::string& file : c.files) p->MovieFiles.push_back(file);
    const std::size_t asked = Server().Requests().size();
    DownloadAndWait();
    if (!c.kept) {
      EXPECT_EQ(Told(), std::vector<std::string>{"游戏“" + std::string(c.title) + "”下载失败：影片地址不是网络地址。"});
      EXPECT_EQ(Server().Requests().size(), asked);
      EXPECT_TRUE(ReadList("gamelocal").empty());
      EXPECT_EQ(FlashFiles(), std::vector<std::string>{});
      continue;
    }
    EXPECT_EQ(Told(), std::vector<std::string>{"该游戏下载成功！"});
    // The movie and the one file with a host: nothing else was asked for.
    EXPECT_EQ(Server().Requests().size(), asked + 2);
    for (std::size_t i = asked; i < Server().Requests().size(); ++i)
      EXPECT_EQ(Server().Requests()[i].path.find("two.xml"), std::string::npos);
    EXPECT_EQ(ReadList("gamelocal").size(), 1u);
  }
}

TEST_F(KeptGameTest, AGameOfTooManyFilesIsRefusedBeforeAnythingIsFetched) {
  Server().Add("/many/game.swf", "application/x-shockwave-flash", MakeSwf(5, 5, 5));
  std::vector<std::string> files;
  for (std::size_t i = 0; i <= kKeptMaxFiles; ++i) files.push_back("/many/" + std::to_string(i) + ".png");
  OpenKeptGame("/many/play.html", "太多", "/many/game.swf", files);
  DownloadAndWait();
  EXPECT_EQ(Told(), std::vector<std::string>{"游戏“太多”下载失败：游戏的文件超过 2000 个。"});
  EXPECT_TRUE(Server().Requests("/many/game.swf").empty());
  EXPECT_TRUE(FlashFiles().empty());
  EXPECT_TRUE(ReadList("gamelocal").empty());
}

// The tab keeps the first 2,000 files a movie asked for; a game that asked
// for more is not kept with some of them missing.
TEST_F(KeptGameTest, AMovieThatAskedForMoreFilesThanAreKeptIsRefused) {
  Server().Add("/more/game.swf", "application/x-shockwave-flash", MakeSwf(5, 6, 7));
  TWebPageEx* p = OpenKeptGame("/more/play.html", "更多", "/more/game.swf", {});
  // As Ruffle's watch tells the files that came.
  ASSERT_TRUE(RunJs(p->Browser->View(),
                    "for (let i = 0; i < 2500; ++i) document.dispatchEvent(new CustomEvent('orvix-movie-file',"
                    " { detail: (i + 1) + ' " + Server().Url("/more/") + "' + i + '.png' }));")
                  .ok);
  ASSERT_TRUE(PumpUntil([&] { return p->MovieFiles.size() == kKeptMaxFiles; }, 30s)) << p->MovieFiles.size();
  DownloadAndWait();
  EXPECT_EQ(Told(), std::vector<std::string>{"游戏“更多”下载失败：游戏的文件超过 2000 个。"});
  EXPECT_TRUE(Server().Requests("/more/game.swf").empty());
  EXPECT_TRUE(FlashFiles().empty());
  EXPECT_TRUE(ReadList("gamelocal").empty());
}

// Removal is derived from the list entry alone: a hand-edited metadata
// file, or a folder of files that is a link, reaches nothing outside.
TEST_F(KeptGameTest, DeleteTouchesNothingOutsideWhateverTheMetadataSays) {
  Server().Add("/edit/game.swf", "application/x-shockwave-flash", MakeSwf(6, 6, 6));
  Server().Add("/edit/a.png", "image/png", "png");
  OpenKeptGame("/edit/play.html", "手改", "/edit/game.swf", {"/edit/a.png"});
  DownloadAndWait();
  ASSERT_EQ(Told(), std::vector<std::string>{"该游戏下载成功！"});
  WriteFile(Data("x"), "outside");
  WriteFile(Folder() / "y", "further outside");
  WriteFile(Data("Flash/20240131235959.json"),
            R"({"version": 1, "movie": "../../y", "files": [{"url": "http://g/x", "name": "../../x", "size": 1,
                "sha256": ")" + std::string(64, 'a') + R"("}, {"url": "http://g/y", "name": "../x"}]})");
  // Another kept game whose folder of files is a link out of the folder.
  TempDir elsewhere;
  WriteFile(elsewhere / "precious", "precious");
  WriteFile(Data("Flash/20240101000000.swf"), "linked");
  fs::create_directory_symlink(elsewhere.path(), Data("Flash/20240101000000.files"));
  WriteList("gamelocal", {{"手改", "20240131235959.swf"}, {"链接", "20240101000000.swf"}});

  form->ClickedList = "gamelocal";
  for (const char* game : {"手改", "链接"}) {
    form->ClickedGame = game;
    DeleteAndWait();
  }
  EXPECT_TRUE(ReadList("gamelocal").empty());
  EXPECT_TRUE(FlashFiles().empty());
  EXPECT_EQ(ReadFile(Data("x")), "outside");
  EXPECT_EQ(ReadFile(Folder() / "y"), "further outside");
  EXPECT_EQ(ReadFile(elsewhere / "precious"), "precious");
}

// The bound on a game's bytes holds for the movie and its files together,
// whether the server announces a length beyond it or sends more than it
// announced.
TEST_F(KeptGameTest, AGameBeyondItsByteBoundIsStopped) {
  const std::string movie = MakeSwf(7, 7, 7) + std::string(3000, 'm');
  Server().Add("/bound/game.swf", "application/x-shockwave-flash", movie);
  Server().Add("/bound/big.bin", "application/octet-stream", std::string(8000, 'b'));
  Server().Endless("/bound/endless.bin", "application/octet-stream", std::string(1024, 'e'));
  Server().Add("/bound/small.bin", "application/octet-stream", std::string(100, 's'));
  OpenGame(AddGame("/bound/play.html", "太大", "/bound/game.swf"));
  struct Case {
    const char* file;
    std::uint64_t limit;
    DownloadFailure failure;
  } cases[] = {
      {"/bound/big.bin", 10000, DownloadFailure::TooLarge},
      {"/bound/endless.bin", 10000, DownloadFailure::TooLarge},
      {"/bound/small.bin", 10000, DownloadFailure::None},
      // Exactly at the bound is within it.
      {"/bound/small.bin", movie.size() + 100, DownloadFailure::None},
      {"/bound/small.bin", movie.size() + 99, DownloadFailure::TooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.limit));
    TMovieTransfer transfer(Data("Flash").string());
    ASSERT_TRUE(transfer.Ready());
    std::vector<TransferItem> items{{Active()->MovieURL, "", transfer.Folder() + "movie"},
                                    {Server().Url(c.file), "", transfer.Folder() + "file"}};
    std::optional<DownloadOutcome> outcome;
    transfer.signal_finished.connect([&](const DownloadOutcome& o) { outcome = o; });
    if (std::optional<DownloadOutcome> refused = transfer.Start(Active()->Browser->View(), items, c.limit))
      outcome = refused;
    ASSERT_TRUE(PumpUntil([&] { return outcome.has_value(); }, 60s));
    EXPECT_EQ(outcome->failure, c.failure);
    if (c.failure == DownloadFailure::None) {
      ASSERT_EQ(transfer.Files().size(), 2u);
      EXPECT_EQ(transfer.Files()[0].size, movie.size());
      EXPECT_EQ(transfer.Files()[1].size, 100u);
      EXPECT_EQ(transfer.Files()[1].type, "application/octet-stream");
    }
  }
  EXPECT_EQ(FlashFiles(), std::vector<std::string>{});
  EXPECT_EQ(DownloadFailedText("太大", {DownloadFailure::TooLarge}), "游戏“太大”下载失败：游戏的文件超过 2 GB。");
}
