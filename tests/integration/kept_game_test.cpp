// A game kept with everything its movie loaded: the files a tab recorded
// fetched as the page's own requests from a loopback server, stored beside
// the movie under its stamp with their metadata, all or nothing, and taken
// away with it.
#include <glib.h>

#include "library/KeptGame.h"
#include "library/MovieTransfer.h"
#include "tests/integration/LibraryFixture.h"
#include "tests/integration/Sha256.h"

namespace {

// The names in a folder and below it, relative to it.
std::vector<std::string> Tree(const fs::path& dir) {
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
    for (const std::string& f : files) p->MovieFiles.push_back(f.rfind("/", 0) == 0 ? Server().Url(f) : f);
    return p;
  }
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
  form->Download();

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
  // The dialog counted every file, the movie first.
  EXPECT_EQ(counted, (std::set<std::string>{"第 1/4 个文件", "第 2/4 个文件", "第 3/4 个文件", "第 4/4 个文件"}));
  // One after another, each once, and as the page's own requests.
  std::vector<std::string> asked;
  for (const HttpServer::Request& r : Server().Requests())
    if (r.path.rfind("/kept/", 0) == 0 && r.path != "/kept/play.html") asked.push_back(r.path);
  EXPECT_EQ(asked, (std::vector<std::string>{"/kept/game.swf", "/kept/img/hero.png", "/kept/levels/2.xml",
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
  library->menu_deleteClick();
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
  struct Case {
    const char* title;
    const char* second;            // the second further file
    std::string cancelWhenShown;   // a progress text; empty: never cancel
    std::vector<std::string> told;
  } cases[] = {
      {"第二个不存在", "/fails/missing.png", "", {"游戏“第二个不存在”下载失败：服务器上没有这个影片（HTTP 404）。"}},
      {"拒绝来源", "/fails/referer.xml", "", {"游戏“拒绝来源”下载失败：服务器拒绝提供影片（HTTP 403）。"}},
      {"不完整", "/fails/short.bin", "", {"游戏“不完整”下载失败：传输中断，影片没有完整收到。"}},
      {"取消", "/fails/big.bin", "已接收 4.0 KiB / 64.0 KiB（6%）", {}},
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
    onProgress = [&](Gtk::Dialog& dialog, const std::vector<std::string>& texts) {
      // Its first line: a second later the speed follows on the next.
      bool shows = std::any_of(texts.begin(), texts.end(), [&](const std::string& t) {
        return t.substr(0, t.find('\n')) == c.cancelWhenShown;
      });
      if (!c.cancelWhenShown.empty() && shows && ++ticks == 5) dialog.response(Gtk::RESPONSE_CANCEL);
    };
    const std::size_t thirdBefore = Server().Requests("/fails/three.png").size();
    form->Download();
    onProgress = nullptr;
    EXPECT_EQ(Told(), c.told);
    for (const ShownBox& b : boxes) EXPECT_EQ(b.listsWhenShown, ReadFile(Data("gamefavorites.xml")) + list);
    EXPECT_EQ(ReadFile(Data("gamelocal.xml")), list);
    EXPECT_EQ(FlashFiles(), std::vector<std::string>{"20230101000000.swf"});
    // It stopped there.
    EXPECT_EQ(Server().Requests("/fails/three.png").size(), thirdBefore);
  }
  Server().Release("/fails/big.bin");
}

TEST_F(KeptGameTest, AGameOfTooManyFilesIsRefusedBeforeAnythingIsFetched) {
  Server().Add("/many/game.swf", "application/x-shockwave-flash", MakeSwf(5, 5, 5));
  std::vector<std::string> files;
  for (std::size_t i = 0; i <= kKeptMaxFiles; ++i) files.push_back("/many/" + std::to_string(i) + ".png");
  OpenKeptGame("/many/play.html", "太多", "/many/game.swf", files);
  form->Download();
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
  form->Download();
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
  form->Download();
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
    library->menu_deleteClick();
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
    DownloadOutcome outcome = transfer.Run(Active()->Browser->View(), items, "太大", form.get(), c.limit);
    EXPECT_EQ(outcome.failure, c.failure);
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
