// What a game's movie fetches through Ruffle is recorded with the tab, and
// the saves it keeps can be read back.
#include "tests/integration/GtkPump.h"
#include "tests/integration/TabsFixture.h"
#include "tests/integration/TinyMovies.h"
#include "tests/integration/WebKitWait.h"
#include "tests/support/HttpServer.h"
#include "tests/support/Swf.h"

namespace {
using namespace tiny;

class MovieFiles : public TabsTest {
 protected:
  std::string Port() const { return std::to_string(server.port()); }
  TWebPageEx* Open(const std::string& path) { return tabs.AddPage(server.Url(path), true); }

  HttpServer server;
};

}  // namespace

namespace {
const char* const kOwnRequests =
    "fetch('/own/data.json'); var x = new XMLHttpRequest(); x.open('GET', '/own/xhr.txt'); x.send();"
    " new Image().src = '/own/pic.png';";
}  // namespace

TEST_F(MovieFiles, WhatTheMovieFetchesIsRecordedAndNothingOfThePage) {
  // The movie loads a child movie by a relative address, variables from
  // another origin by an absolute one (twice), and a file that is not there;
  // the page fetches, sends an XHR, shows an image, loads a script and a style.
  const std::string other = "http://localhost:" + Port();
  server.Add("/games/save.swf", "application/x-shockwave-flash",
             MovieWith(LoadMovie("child.swf", 1) + LoadVariables(other + "/cdn/vars.txt") +
                       LoadVariables(other + "/cdn/vars.txt") + LoadVariables("missing.txt")));
  server.Add("/games/child.swf", "application/x-shockwave-flash", MakeSwf(0xC0, 0x20, 0x20));
  server.Add("/cdn/vars.txt", "text/plain", "a=1", {{"Access-Control-Allow-Origin", "*"}});
  server.Add("/games/blank.html", "text/html", "<html><body>blank</body></html>");
  for (const char* own : {"/own/data.json", "/own/xhr.txt", "/own/pic.png", "/own/s.js", "/own/s.css"})
    server.Add(own, "text/plain", "x");
  const std::string head = "<link rel='stylesheet' href='/own/s.css'><script src='/own/s.js'></script><script>" +
                           std::string(kOwnRequests) + "</script>";
  struct Case {
    const char* what;
    std::string declarations;
    std::string movie;
  } cases[] = {
      {"found by its player", "", "http://127.0.0.1:" + Port() + "/games/save.swf"},
      {"declared by the page", "<script>var n = '游戏'; var f = ':" + Port() + "/games/save.swf';</script>",
       "http://127.0.0.1:" + Port() + "/games/save.swf"},
  };
  for (const auto& c : cases) {
    static int n = 0;
    const std::string page = "/games/page" + std::to_string(++n) + ".html";
    server.Add(page, "text/html",
               "<html><head><title>t</title>" + head + c.declarations +
                   "</head><body><embed name='movie' src='save.swf' width='200' height='150'></body></html>");
    const std::size_t asked = server.Requests("/cdn/vars.txt").size();
    TWebPageEx* p = Open(page);
    ASSERT_TRUE(PumpUntil([&] { return p->HasMovie && p->MovieFiles.size() >= 2; }, std::chrono::seconds(60)))
        << c.what << ": " << p->MovieURL << " " << p->MovieFiles.size();
    ASSERT_TRUE(PumpUntil([&] {
      return server.Requests("/games/missing.txt").size() == static_cast<std::size_t>(n) &&
             server.Requests("/own/pic.png").size() == static_cast<std::size_t>(n) &&
             server.Requests("/cdn/vars.txt").size() >= asked + 1;
    })) << c.what;
    PumpFor(std::chrono::seconds(1));  // a batch more would have come by now
    EXPECT_EQ(p->MovieURL, c.movie) << c.what;
    // In the order the movie asked for them.
    EXPECT_EQ(p->MovieFiles, (std::vector<std::string>{"http://127.0.0.1:" + Port() + "/games/child.swf",
                                                       other + "/cdn/vars.txt"}))
        << c.what;
    for (const char* own : {"/own/data.json", "/own/xhr.txt", "/own/s.js", "/own/s.css"})
      EXPECT_EQ(server.Requests(own).size(), static_cast<std::size_t>(n)) << c.what << " " << own;
    // A new document starts with nothing.
    p->Browser->Navigate(server.Url("/games/blank.html"));
    EXPECT_TRUE(PumpUntil([&] { return p->MovieFiles.empty() && !p->HasMovie; })) << c.what;
    tabs.ClosePage(p);
  }
}

TEST_F(MovieFiles, TheGameInAFrameOfAnotherOriginIsTheOneRecorded) {
  // The game plays in a large frame of another origin; a small ad movie of
  // the top document loads a file of its own, which is not the game's.
  const std::string other = "http://localhost:" + Port();
  server.Add("/games/save.swf", "application/x-shockwave-flash", MovieWith(LoadMovie("child.swf", 1)));
  server.Add("/games/child.swf", "application/x-shockwave-flash", MakeSwf(0xC0, 0x20, 0x20));
  server.Add("/ads/ad.swf", "application/x-shockwave-flash", MovieWith(LoadVariables("/ads/ad.txt")));
  server.Add("/ads/ad.txt", "text/plain", "a=1");
  server.Add("/games/frame.html", "text/html",
             "<html><body style='margin:0'><embed src='save.swf' width='500' height='400'></body></html>");
  server.Add("/portal.html", "text/html",
             "<html><head><title>portal</title></head><body><embed src='/ads/ad.swf' width='60' height='40'>"
             "<iframe src='" + other + "/games/frame.html' width='520' height='420'></iframe></body></html>");
  TWebPageEx* p = Open("/portal.html");
  ASSERT_TRUE(PumpUntil([&] { return p->MovieURL == other + "/games/save.swf" && !p->MovieFiles.empty(); },
                        std::chrono::seconds(60)))
      << p->MovieURL;
  ASSERT_TRUE(PumpUntil([&] { return !server.Requests("/ads/ad.txt").empty(); }));
  PumpFor(std::chrono::seconds(1));
  EXPECT_EQ(p->MovieFiles, std::vector<std::string>{other + "/games/child.swf"});
}

TEST_F(MovieFiles, SavesAreReadWhereTheMoviePlays) {
  // The movie keeps a counter in a SharedObject of its own path and one of
  // the site's root; the page keeps entries of its own, one shaped like a
  // save of another movie.
  const std::string other = "http://localhost:" + Port();
  server.Add("/games/save.swf", "application/x-shockwave-flash",
             MovieWith(KeepCount("counter", 7) + KeepCount("site", 2, "/")));
  const std::string own = "<script>localStorage.setItem('hiscore', '9');"
                          " localStorage.setItem(location.hostname + '/games/other.swf/counter', 'x');</script>";
  server.Add("/games/page.html", "text/html",
             "<html><body>" + own + "<embed src='save.swf' width='400' height='300'></body></html>");
  server.Add("/portal.html", "text/html",
             "<html><body>" + own + "<iframe src='" + other + "/games/page.html' width='420' height='320'>"
             "</iframe></body></html>");
  auto read = [&](TWebPageEx* p) {
    int calls = 0;
    std::map<std::string, std::string> got;
    p->ReadSaves([&](std::map<std::string, std::string> saves) {
      ++calls;
      got = std::move(saves);
    });
    EXPECT_EQ(calls, 0) << "given before the page was asked";
    EXPECT_TRUE(PumpUntil([&] { return calls > 0; }, std::chrono::seconds(10)));
    PumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(calls, 1);
    return got;
  };
  struct Case {
    const char* what;
    std::string page, host;
  } cases[] = {
      {"in the top document", "/games/page.html", "127.0.0.1"},
      {"in a frame of another origin", "/portal.html", "localhost"},
  };
  for (const auto& c : cases) {
    TWebPageEx* p = Open(c.page);
    ASSERT_TRUE(PumpUntil([&] { return p->HasMovie; }, std::chrono::seconds(60))) << c.what;
    std::map<std::string, std::string> saves;
    ASSERT_TRUE(PumpUntil([&] { return (saves = read(p)).size() == 2; }, std::chrono::seconds(30)))
        << c.what << ": " << saves.size();
    ASSERT_TRUE(saves.count(c.host + "/games/save.swf/counter")) << c.what;
    ASSERT_TRUE(saves.count(c.host + "//site")) << c.what;
    // What Ruffle wrote: an AMF body in base64 holding the name.
    gsize size = 0;
    guchar* amf = g_base64_decode(saves[c.host + "/games/save.swf/counter"].c_str(), &size);
    EXPECT_NE(std::string(reinterpret_cast<char*>(amf), size).find("counter"), std::string::npos) << c.what;
    g_free(amf);
    tabs.ClosePage(p);
  }
}

TEST_F(MovieFiles, APageCannotPlantSavesForAMovieOfAnotherOrigin) {
  // A page embeds (or names) another site's movie and writes keys in that
  // site's form into its own storage; the movie keeps a save there as well.
  // Neither is the movie's site's own storage, so nothing is its save.
  const std::string other = "http://localhost:" + Port();
  server.Add("/shared/save.swf", "application/x-shockwave-flash", MovieWith(KeepCount("counter", 7)),
             {{"Access-Control-Allow-Origin", "*"}});
  const std::string plant = "<script>localStorage.setItem('localhost/shared/save.swf/counter', 'forged');"
                            " localStorage.setItem('localhost//site', 'forged');</script>";
  struct Case {
    const char* what;
    std::string page;
  } cases[] = {
      {"embedded", plant + "<embed src='" + other + "/shared/save.swf' width='400' height='300'>"},
      {"named and embedded",
       plant + "<script>var n = '游戏'; var f = '@localhost:" + Port() + "/shared/save.swf';</script>"
               "<embed name='movie' src='" + other + "/shared/save.swf' width='400' height='300'>"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = "/plant" + std::to_string(++n) + ".html";
    server.Add(path, "text/html", "<html><head><title>t</title></head><body>" + c.page + "</body></html>");
    TWebPageEx* p = Open(path);
    ASSERT_TRUE(PumpUntil([&] { return p->HasMovie; }, std::chrono::seconds(60))) << p->MovieURL;
    // Once the movie has kept its own save there.
    ASSERT_TRUE(PumpUntil([&] {
      return RunJs(p->Browser->View(), "return localStorage.getItem('localhost/shared/save.swf/counter');").value !=
             "forged";
    }, std::chrono::seconds(30)));
    std::optional<std::map<std::string, std::string>> got;
    p->ReadSaves([&](std::map<std::string, std::string> saves) { got = std::move(saves); });
    ASSERT_TRUE(PumpUntil([&] { return got.has_value(); }, std::chrono::seconds(10)));
    EXPECT_TRUE(got->empty()) << got->size() << ": " << (got->empty() ? "" : got->begin()->first);
    tabs.ClosePage(p);
  }
}

TEST_F(MovieFiles, SavesAreGivenOnceWhateverHappens) {
  server.Add("/plain.html", "text/html", "<html><body>no game</body></html>");
  server.Add("/games/save.swf", "application/x-shockwave-flash", MovieWith(KeepCount("counter", 7)));
  server.Add("/games/page.html", "text/html", "<html><body><embed src='save.swf' width='400' height='300'></body></html>");
  struct Case {
    const char* what;
    std::string page;
    bool navigate, close;
  } cases[] = {
      {"a page without a game", "/plain.html", false, false},
      {"the page navigates meanwhile", "/games/page.html", true, false},
      {"the tab closes meanwhile", "/games/page.html", false, true},
  };
  for (const auto& c : cases) {
    TWebPageEx* p = Open(c.page);
    ASSERT_TRUE(PumpUntil([&] { return p->Browser->ReadyStateComplete() && (c.page == "/plain.html" || p->HasMovie); },
                          std::chrono::seconds(60)))
        << c.what;
    if (c.page != "/plain.html") {
      // The save is there to be read, until the page moves on.
      ASSERT_TRUE(PumpUntil([&] {
        std::optional<bool> now;
        p->ReadSaves([&](std::map<std::string, std::string> saves) { now = !saves.empty(); });
        PumpUntil([&] { return now.has_value(); }, std::chrono::seconds(10));
        return now.value_or(false);
      })) << c.what;
    }
    int calls = 0;
    std::map<std::string, std::string> got{{"x", "y"}};
    p->ReadSaves([&](std::map<std::string, std::string> saves) {
      ++calls;
      got = std::move(saves);
    });
    if (c.navigate) p->Browser->Navigate(server.Url("/plain.html"));
    if (c.close) tabs.ClosePage(p);
    EXPECT_EQ(calls, 0) << c.what;
    EXPECT_TRUE(PumpUntil([&] { return calls > 0; }, std::chrono::seconds(10))) << c.what;
    PumpFor(std::chrono::seconds(4));  // past the wait for frames
    EXPECT_EQ(calls, 1) << c.what;
    // A closing tab may still have had its answer.
    if (!c.close) EXPECT_TRUE(got.empty()) << c.what;
    if (!c.close) tabs.ClosePage(p);
  }
}

TEST_F(MovieFiles, APageCannotFloodTheProgram) {
  // A page can tell the helper of files as Ruffle's watch does, as often as
  // it likes (what it adds is no more than its movie could ask for); the
  // program keeps the first 2,000, each once, none too long, and the page
  // stays answering.
  server.Add("/games/save.swf", "application/x-shockwave-flash", MovieWith(Code()));
  server.Add("/games/page.html", "text/html", "<html><body><embed src='save.swf' width='400' height='300'></body></html>");
  TWebPageEx* p = Open("/games/page.html");
  ASSERT_TRUE(PumpUntil([&] { return p->HasMovie; }, std::chrono::seconds(60)));
  ASSERT_TRUE(RunJs(p->Browser->View(),
                    "for (let i = 0; i < 50000; ++i) document.dispatchEvent(new CustomEvent('orvix-movie-file',"
                    " { detail: (i + 1) + ' http://127.0.0.1/f' + (i % 3000) }));"
                    " document.dispatchEvent(new CustomEvent('orvix-movie-file', { detail: '1 http://127.0.0.1/' +"
                    " 'x'.repeat(3000) }));")
                  .ok);
  ASSERT_TRUE(PumpUntil([&] { return p->MovieFiles.size() == 2000; }, std::chrono::seconds(30))) << p->MovieFiles.size();
  PumpFor(std::chrono::seconds(1));
  EXPECT_EQ(p->MovieFiles.size(), 2000u);
  EXPECT_EQ(p->MovieFiles.front(), "http://127.0.0.1/f0");
  EXPECT_EQ(p->MovieFiles.back(), "http://127.0.0.1/f1999");
  // That there were more is kept too.
  EXPECT_TRUE(p->TooManyMovieFiles);
  EXPECT_EQ(RunJs(p->Browser->View(), "return 6 * 7;").value, "42");
}
