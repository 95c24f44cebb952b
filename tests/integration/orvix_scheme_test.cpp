// The orvix: scheme in a real web context: who may read what, with which
// headers, and that Ruffle runs from it in web pages and in the player page.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "library/KeptGame.h"
#include "pages/SideContract.h"
#include "platform/OrvixScheme.h"
#include "platform/MoviesFolder.h"
#include "platform/PlayerViews.h"
#include "platform/SchemePaths.h"
#include "tests/integration/Sha256.h"
#include "tests/integration/WebKitWait.h"
#include "tests/support/HttpServer.h"
#include "tests/support/Swf.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using std::chrono::seconds;

namespace {

void Put(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  WriteFile(p, bytes);
}

// The folders the scheme serves, with files that must never come out of it.
struct Folders {
  TempDir root;
  fs::path data = root / "data", flash = root / "flash", player = root / "player" / "swf.htm";
  fs::path ruffle = fs::path(ORVIX_SOURCE_DIR) / "node_modules/@ruffle-rs/ruffle";
  std::string swf = MakeSwf(0x20, 0x80, 0x40, 100, 100);
  std::string wasm;  // one of Ruffle's

  Folders() {
    Put(data / "top.html", R"(<!doctype html><meta charset="utf-8"><title>top</title>
<link rel="stylesheet" href="pages/side.css"><script src="pages/side.js"></script>
<body><img id="dot" src="pages/dot.svg"></body>)");
    Put(data / "pages/side.css", "body { color: rgb(1, 2, 3); }");
    Put(data / "pages/side.js", "window.sideScript = 'ran';");
    Put(data / "pages/dot.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="3" height="2"/>)");
    Put(data / "gamelocal.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?><root></root>");
    Put(data / "Config.dat", "[System]\n");
    Put(data / ".hidden.css", "body {}");
    Put(data / "ruffle/ruffle.js", "// not the Ruffle folder");
    // Framed by another page, it tells that page whether it could read its movie.
    Put(player, R"(<!doctype html><meta charset="utf-8"><title>player</title>
<script src="orvix://ruffle/ruffle.js"></script><body></body><script>
if (window !== window.top)
  fetch("orvix://flash/" + location.search.slice(1)).then(r => parent.postMessage("ok " + r.status, "*"),
                                                          () => parent.postMessage("refused", "*"));
</script>)");
    Put(flash / "m.swf", swf);
    Put(flash / ".m.swf.part", swf);
    Put(flash / "sub/m.swf", swf);
    Put(root / "secret.swf", swf);
    Put(flash / "page.html", "<html><script>document.title = 'ran as a page'</script></html>");
    Put(flash / "code.js", "window.movieCode = 'ran';");
    Put(flash / "swf.htm", "<html><title>a player page among the movies</title></html>");
    // A kept game: its metadata records a type for one file, a hostile type
    // for another (which then has none) and nothing for the third.
    const std::string sha(64, '0');
    Put(flash / "20240131235959.json",
        R"({"version": 1, "movie": "http://g.example/m.swf", "files": [
          {"url": "http://g.example/a.png", "name": "0000-a.png", "size": 3, "sha256": ")" + sha +
            R"(", "type": "image/png"},
          {"url": "http://g.example/b.xml", "name": "0001-b.xml", "size": 3, "sha256": ")" + sha +
            R"(", "type": "text/xml\r\nSet-Cookie: x=1"}]})");
    Put(flash / "20240131235959.files/0000-a.png", "png");
    Put(flash / "20240131235959.files/0001-b.xml", "xml");
    Put(flash / "20240131235959.files/0002-page.html", "<script>document.title = 'ran as a page'</script>");
    Put(flash / "20240131235959.files/level.swf", swf);
    Put(flash / "20240131235959.files/sub/0003-x", "x");
    Put(flash / "mine.files/0000-a.png", "png");
    // Links out of the folder, as a hostile download could leave them: a
    // movie, a game's metadata, a kept file, a folder of kept files; and
    // metadata elsewhere that would give a real kept file a type of its own.
    Put(root / "secret.json", R"({"version": 1, "movie": "http://g.example/secret.swf"})");
    Put(root / "outside/0000-a.png", "png");
    Put(root / "typed.json", R"({"version": 1, "movie": "http://g.example/m.swf", "files": [
          {"url": "http://g.example/a.png", "name": "0000-a.png", "size": 3, "sha256": ")" + sha +
            R"(", "type": "image/png"}]})");
    fs::create_symlink(root / "secret.swf", flash / "link.swf");
    fs::create_symlink("../secret.swf", flash / "20240202000000.swf");
    fs::create_symlink(root / "secret.json", flash / "20240202000000.json");
    fs::create_directories(flash / "20240202000000.files");
    fs::create_symlink(root / "secret.swf", flash / "20240202000000.files/0000-a.png");
    fs::create_directory_symlink(root / "outside", flash / "20240303000000.files");
    fs::create_symlink(root / "typed.json", flash / "20240404000000.json");
    Put(flash / "20240404000000.files/0000-a.png", "png");
    fs::create_directories(flash / "folder");
    mkfifo((flash / "fifo").c_str(), 0600);
    for (auto& e : fs::directory_iterator(ruffle))
      if (e.path().extension() == ".wasm") wasm = e.path().filename();
  }
};

// A main-frame response as the engine judged it.
struct Response {
  bool seen = false;
  std::string mime;
  bool displayable = false;
};

const char* const kPlayMovie = R"(
  window.RufflePlayer.config = { autoplay: "on", splashScreen: false, unmuteOverlay: "hidden" };
  const player = window.RufflePlayer.newest().createPlayer();
  player.style.width = player.style.height = "100px";
  document.body.append(player);
  const loaded = new Promise(done =>
    player.addEventListener("loadedmetadata", () => done(player.ruffle().metadata)));
  player.ruffle().load(movie);
  const m = await loaded;
  return m.width + "x" + m.height;
)";

// Loads the data folder's assets from the page it runs in and reports what
// came through: a script, an image and a list.
const char* const kProbeData = R"(
  const load = (tag, src) => new Promise(done => {
    const e = document.createElement(tag);
    e.onload = () => done("loaded");
    e.onerror = () => done("refused");
    e.src = src;
    document.body.append(e);
  });
  let list;
  try { list = "ok " + (await fetch("orvix://data/gamelocal.xml")).status; } catch (e) { list = "refused"; }
  return [await load("script", "orvix://data/pages/side.js"), await load("img", "orvix://data/pages/dot.svg"),
          list].join(" ");
)";

class OrvixSchemeTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folders_ = new Folders;
    ASSERT_FALSE(folders_->wasm.empty()) << "Ruffle is missing: run tools/setup";
    // Set up as the program sets up its engine.
    context_ = webkit_web_context_new();
    webkit_web_context_set_sandbox_enabled(context_, TRUE);
    const char* languages[] = {"zh-CN", "en-US", nullptr};
    webkit_web_context_set_preferred_languages(context_, languages);
    RegisterOrvixScheme(context_,
                        {folders_->data.string(), folders_->ruffle.string(), folders_->player.string(),
                         folders_->flash.string()},
                        [](WebKitWebView* v) { return sideViews_.count(v) > 0; });
  }
  static void TearDownTestSuite() {
    g_object_unref(context_);
    delete folders_;
  }
  void TearDown() override {
    sideViews_.clear();
    for (GtkWidget* w : windows_) gtk_widget_destroy(w);
  }

  // A view in a window of its own; a side view may read orvix://data/.
  WebKitWebView* NewView(bool side) {
    GtkWidget* window = gtk_offscreen_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, nullptr));
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show_all(window);
    windows_.push_back(window);
    if (side) sideViews_.insert(view);
    return view;
  }
  // The player page in a view of its own bound to the kept game `game`, as
  // the program plays it.
  WebKitWebView* PlayerOf(const std::string& game) {
    WebKitWebView* v = NewView(false);
    EXPECT_TRUE(BindKeptGame(v, game));
    LoadOutcome r = LoadAndWait(v, "orvix://player/swf.htm?" + PercentEncode(game));
    EXPECT_TRUE(r.ok()) << game << ": " << r.error;
    return v;
  }
  WebKitWebView* ViewAt(bool side, const std::string& uri) {
    WebKitWebView* v = NewView(side);
    LoadOutcome r = LoadAndWait(v, uri);
    EXPECT_TRUE(r.ok()) << uri << ": " << r.error;
    return v;
  }
  // A page on the loopback server, as a game site's page.
  WebKitWebView* WebPage(bool side = false) {
    http_.Add("/game.html", "text/html", R"(<!doctype html><title>game</title>
<script src="orvix://ruffle/ruffle.js"></script><body></body>)");
    http_.Add("/m.swf", "application/x-shockwave-flash", folders_->swf);
    return ViewAt(side, http_.Url("/game.html"));
  }

  // Runs `body` in the view and expects it to return normally.
  static std::string Js(WebKitWebView* view, const std::string& body, seconds timeout = seconds(30)) {
    JsOutcome r = RunJs(view, body, timeout);
    EXPECT_TRUE(r.ok) << r.error << "\n" << body;
    return r.value;
  }
  // "ok <status>" when the page's fetch() of `uri` got an answer, "refused" when it failed.
  static std::string Fetch(WebKitWebView* view, const std::string& uri) {
    return Js(view,
              "try { return 'ok ' + (await fetch('" + uri + "')).status; } catch (e) { return 'refused'; }");
  }

  // Navigates `view` to `uri` and records the response without showing it
  // (`use` shows it all the same). The engine gives no headers of a response
  // that is not HTTP; pages see them through fetch().
  static Response ResponseOf(WebKitWebView* view, const std::string& uri, bool use = false) {
    Response out;
    SignalConnection c = ConnectGuarded<gboolean(WebKitPolicyDecision*, WebKitPolicyDecisionType)>(
        view, "decide-policy", [&](WebKitPolicyDecision* d, WebKitPolicyDecisionType type) -> gboolean {
          if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
          auto* rd = WEBKIT_RESPONSE_POLICY_DECISION(d);
          out.seen = true;
          out.mime = webkit_uri_response_get_mime_type(webkit_response_policy_decision_get_response(rd));
          out.displayable = webkit_response_policy_decision_is_mime_type_supported(rd);
          use ? webkit_policy_decision_use(d) : webkit_policy_decision_ignore(d);
          return TRUE;
        });
    LoadAndWait(view, uri);
    return out;
  }

  static inline Folders* folders_ = nullptr;
  static inline WebKitWebContext* context_ = nullptr;
  static inline std::set<WebKitWebView*> sideViews_;
  std::vector<GtkWidget*> windows_;
  HttpServer http_;
};

TEST_F(OrvixSchemeTest, SideViewGetsItsPageWithItsAssetsAndTheLists) {
  WebKitWebView* side = ViewAt(true, "orvix://data/top.html");
  EXPECT_EQ(Js(side, R"(return [location.origin, document.title, window.sideScript,
      getComputedStyle(document.body).color, document.getElementById("dot").naturalWidth].join(" "))"),
            "orvix://data top ran rgb(1, 2, 3) 3");
  EXPECT_EQ(Js(side, R"(const r = await fetch("gamelocal.xml");
      return [r.status, r.headers.get("content-type"), r.headers.get("cache-control"),
              await r.text()].join(" "))"),
            "200 application/xml no-store " + ReadFile(folders_->data / "gamelocal.xml"));
}

TEST_F(OrvixSchemeTest, OtherViewsAreRefusedTheDataFolder) {
  WebKitWebView* tab = NewView(false);
  LoadOutcome r = LoadAndWait(tab, "orvix://data/top.html");
  EXPECT_TRUE(r.finished);
  EXPECT_TRUE(r.failed);
  EXPECT_NE(r.error.find("refused"), std::string::npos) << r.error;

  // A web page in a tab can load none of it, not even what needs no CORS
  // (scripts, images); the same page in a side view can, so it is the view
  // that is refused.
  EXPECT_EQ(Js(WebPage(false), kProbeData), "refused refused refused");
  EXPECT_EQ(Js(WebPage(true), kProbeData), "loaded loaded refused");
}

TEST_F(OrvixSchemeTest, RuffleRunsFromTheSchemeInAWebPageOverHttp) {
  WebKitWebView* page = WebPage();
  EXPECT_EQ(Js(page, "return typeof window.RufflePlayer"), "object");
  EXPECT_EQ(Js(page, "const r = await fetch('orvix://ruffle/" + folders_->wasm +
                         "'); return r.status + ' ' + r.headers.get('content-type');"),
            "200 application/wasm");
  // Ruffle fetches its core and its wasm from orvix://ruffle/ by itself.
  EXPECT_EQ(Js(page, "const movie = '/m.swf';" + std::string(kPlayMovie), seconds(60)), "100x100");
}

TEST_F(OrvixSchemeTest, OnlyThePlayerPageReadsMoviesAndPlaysThem) {
  WebKitWebView* player = PlayerOf("m.swf");
  // Its origin is the one the movies name; the scheme is secure, so https
  // pages may load from it without mixed content.
  EXPECT_EQ(Js(player, "return location.origin + ' ' + isSecureContext"), "orvix://player true");
  EXPECT_EQ(Js(player, R"(const r = await fetch("orvix://flash/m.swf");
      return r.status + " " + (await r.arrayBuffer()).byteLength)"),
            "200 " + std::to_string(folders_->swf.size()));
  EXPECT_EQ(Js(player, "const movie = 'orvix://flash/' + location.search.slice(1);" + std::string(kPlayMovie),
               seconds(60)),
            "100x100");

  EXPECT_EQ(Fetch(WebPage(), "orvix://flash/m.swf"), "refused");
  EXPECT_EQ(Fetch(ViewAt(true, "orvix://data/top.html"), "orvix://flash/m.swf"), "refused");

  // No other page learns which movies exist: an opaque answer would tell as
  // much as a readable one, and the player page framed by another page is
  // not the player, not even in the player's own view gone to a web page.
  WebKitWebView* web = WebPage();
  WebKitWebView* side = ViewAt(true, "orvix://data/top.html");
  WebKitWebView* wentOut = NewView(false);
  ASSERT_TRUE(BindKeptGame(wentOut, "m.swf"));
  http_.Add("/out.html", "text/html", "<!doctype html><title>out</title><body></body>");
  ASSERT_TRUE(LoadAndWait(wentOut, http_.Url("/out.html")).ok());
  const std::string noCors =
      "try { await fetch(uri, {mode: 'no-cors'}); return 'ok'; } catch (e) { return 'refused'; }";
  const std::string framed =
      "return await new Promise(done => { addEventListener('message', e => done(e.data));"
      " const f = document.createElement('iframe'); f.src = 'orvix://player/swf.htm?' + uri;"
      " document.body.append(f); });";
  struct Case {
    WebKitWebView* from;
    std::string body;
    const char* uri;
  } cases[] = {
      {web, noCors, "orvix://flash/m.swf"},  {web, noCors, "orvix://flash/missing.swf"},
      {side, noCors, "orvix://flash/m.swf"}, {side, noCors, "orvix://flash/missing.swf"},
      {wentOut, framed, "m.swf"},            {wentOut, framed, "missing.swf"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Js(c.from, "const uri = " + JsString(c.uri) + ";" + c.body), "refused") << c.uri << "\n" << c.body;
  // A view the program made no player does not even get the player page.
  LoadOutcome r = LoadAndWait(NewView(false), "orvix://player/swf.htm?m.swf");
  EXPECT_TRUE(r.failed);
  EXPECT_NE(r.error.find("refused"), std::string::npos) << r.error;
}

TEST_F(OrvixSchemeTest, ResponsesCarryTheirTypeAndHeaders) {
  WebKitWebView* side = ViewAt(true, "orvix://data/top.html");
  WebKitWebView* web = WebPage();
  WebKitWebView* player = PlayerOf("page.html");
  const auto size = [](const fs::path& p) { return std::to_string(fs::file_size(p)); };
  struct Case {
    WebKitWebView* from;
    std::string uri;
    std::string expected;  // content type, length, cache control as the page sees them
  } cases[] = {
      {side, "orvix://data/top.html", "text/html; charset=utf-8 " + size(folders_->data / "top.html") + " -"},
      {side, "orvix://data/pages/side.css",
       "text/css; charset=utf-8 " + size(folders_->data / "pages/side.css") + " -"},
      {side, "orvix://data/pages/side.js",
       "application/javascript; charset=utf-8 " + size(folders_->data / "pages/side.js") + " -"},
      {side, "orvix://data/pages/dot.svg", "image/svg+xml " + size(folders_->data / "pages/dot.svg") + " -"},
      {side, "orvix://data/gamelocal.xml",
       "application/xml " + size(folders_->data / "gamelocal.xml") + " no-store"},
      {web, "orvix://ruffle/" + folders_->wasm,
       "application/wasm " + size(folders_->ruffle / folders_->wasm) + " -"},
      {web, "orvix://ruffle/ruffle.js",
       "application/javascript; charset=utf-8 " + size(folders_->ruffle / "ruffle.js") + " -"},
      {player, "orvix://player/swf.htm", "text/html; charset=utf-8 " + size(folders_->player) + " -"},
      // Whatever its name, a download is a movie.
      {player, "orvix://flash/page.html",
       "application/x-shockwave-flash " + size(folders_->flash / "page.html") + " -"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Js(c.from, R"(const r = await fetch(")" + c.uri + R"(");
        return [r.headers.get("content-type"), r.headers.get("content-length"),
                r.headers.get("cache-control") || "-"].join(" "))"),
              c.expected)
        << c.uri;
}

TEST_F(OrvixSchemeTest, AMovieIsNeverAPageNorAScript) {
  // A navigation is no request of the player page: it gets no answer at all,
  // even one the view would be told to show.
  WebKitWebView* view = NewView(false);
  Response r = ResponseOf(view, "orvix://flash/page.html", true);
  EXPECT_FALSE(r.seen) << r.mime;
  EXPECT_STRNE(webkit_web_view_get_title(view), "ran as a page");

  // Not sniffed into a script either, wherever the page comes from.
  for (WebKitWebView* from : {PlayerOf("code.js"), WebPage()})
    EXPECT_EQ(Js(from, R"(return await new Promise(done => {
        const s = document.createElement("script");
        s.onload = () => done("ran " + window.movieCode);
        s.onerror = () => done("blocked " + window.movieCode);
        s.src = "orvix://flash/code.js";
        document.head.append(s);
      }))"),
              "blocked undefined");
}

TEST_F(OrvixSchemeTest, NamesOffTheAllowlistAreRefusedEvenWhenTheFileExists) {
  WebKitWebView* side = ViewAt(true, "orvix://data/top.html");
  WebKitWebView* player = PlayerOf("m.swf");
  struct Case {
    WebKitWebView* from;
    const char* uri;
    const char* expected;
  } cases[] = {
      {side, "orvix://data/gamelocal.xml", "ok 200"},
      {side, "orvix://data/Config.dat", "refused"},
      {side, "orvix://data/.hidden.css", "refused"},
      {side, "orvix://data/ruffle/ruffle.js", "refused"},
      {side, "orvix://data/pages/..%2Fgamelocal.xml", "refused"},
      {side, "orvix://data/pages/%2e%2e%2FConfig.dat", "refused"},
      {player, "orvix://flash/m.swf", "ok 200"},
      {player, "orvix://flash/.m.swf.part", "refused"},
      {player, "orvix://flash/swf.htm", "refused"},
      {player, "orvix://flash/..%2Fsecret.swf", "refused"},
      {player, "orvix://flash/%2e%2e%2Fsecret.swf", "refused"},
      {player, "orvix://flash/sub%2Fm.swf", "refused"},
      {player, "orvix://flash/sub/m.swf", "refused"},
      {player, "orvix://flash/missing.swf", "refused"},
      {player, "orvix://flash/folder", "refused"},
      {player, "orvix://flash/fifo", "refused"},  // and does not hang on its open
      {player, "orvix://ruffle/ruffle.js", "ok 200"},
      {player, "orvix://ruffle/package.json", "refused"},
      {player, "orvix://ruffle/..%2F..%2Fpackage.json", "refused"},
      {player, "orvix://player/other.htm", "refused"},
      {player, "orvix://elsewhere/m.swf", "refused"},
  };
  for (const auto& c : cases) EXPECT_EQ(Fetch(c.from, c.uri), c.expected) << c.uri;
}

TEST_F(OrvixSchemeTest, AKeptGamesFilesGoToThePlayerOnlyWithTheTypeTheyCameWith) {
  WebKitWebView* player = PlayerOf("20240131235959.swf");
  WebKitWebView* web = WebPage();
  WebKitWebView* side = ViewAt(true, "orvix://data/top.html");
  struct Case {
    WebKitWebView* from;
    const char* uri;
    // Status, type and length as the page sees them (the other headers are
    // not exposed to it: the unit tests check them); or "refused".
    std::string expected;
  } cases[] = {
      {player, "orvix://flash/20240131235959.files/0000-a.png", "200 image/png 3"},
      {player, "orvix://flash/20240131235959.files/0001-b.xml", "200 application/octet-stream 3"},
      {player, "orvix://flash/20240131235959.files/0002-page.html",
       "200 application/octet-stream 49"},
      {player, "orvix://flash/20240131235959.files/level.swf", "refused"},
      {player, "orvix://flash/20240131235959.files/sub/0003-x", "refused"},
      {player, "orvix://flash/20240131235959.files/missing", "refused"},
      {player, "orvix://flash/20240131235959.files/..%2F20240131235959.json", "refused"},
      {player, "orvix://flash/mine.files/0000-a.png", "refused"},
      {web, "orvix://flash/20240131235959.json", "refused"},
      {web, "orvix://flash/20240131235959.files/0000-a.png", "refused"},
      {side, "orvix://flash/20240131235959.files/0000-a.png", "refused"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Js(c.from, std::string("try { const r = await fetch('") + c.uri + R"(');
        return [r.status, r.headers.get("content-type"), r.headers.get("content-length")].join(" ");
      } catch (e) { return "refused"; })"),
              c.expected)
        << c.uri;

  // The metadata as the player is given it: what the file says, with where
  // each save came from.
  EXPECT_EQ(Js(player, R"(const r = await fetch("orvix://flash/20240131235959.json"), m = await r.json();
      return [r.status, r.headers.get("content-type"), r.headers.get("content-length") > 0, m.version, m.movie,
              m.files.map(f => f.name + " " + f.type).join(", "), JSON.stringify(m.saves),
              JSON.stringify(m.savesFrom)].join(" | "))"),
            "200 | application/json | true | 1 | http://g.example/m.swf | 0000-a.png image/png, "
            "0001-b.xml text/xml\r\nSet-Cookie: x=1 | {} | {}");
  EXPECT_EQ(Fetch(web, "orvix://flash/20240131235959.json"), "refused");

  // Not a page when navigated to either.
  WebKitWebView* view = NewView(false);
  Response r = ResponseOf(view, "orvix://flash/20240131235959.files/0002-page.html", true);
  EXPECT_FALSE(r.seen) << r.mime;
  EXPECT_STRNE(webkit_web_view_get_title(view), "ran as a page");
}

TEST_F(OrvixSchemeTest, LinksInTheMoviesFolderAreNeverFollowed) {
  struct Case {
    const char* game;
    const char* uri;
    std::string expected;  // status, type and length, or "refused"
  } cases[] = {
      {"link.swf", "orvix://flash/link.swf", "refused"},
      {"20240202000000.swf", "orvix://flash/20240202000000.swf", "refused"},
      {"20240202000000.swf", "orvix://flash/20240202000000.json", "refused"},
      {"20240202000000.swf", "orvix://flash/20240202000000.files/0000-a.png", "refused"},
      {"20240303000000.swf", "orvix://flash/20240303000000.files/0000-a.png", "refused"},
      // A real kept file, typed by no metadata read through a link.
      {"20240404000000.swf", "orvix://flash/20240404000000.files/0000-a.png", "200 application/octet-stream 3"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Js(PlayerOf(c.game), std::string("try { const r = await fetch('") + c.uri + R"(');
        return [r.status, r.headers.get("content-type"), r.headers.get("content-length")].join(" ");
      } catch (e) { return "refused"; })"),
              c.expected)
        << c.uri;
}

TEST_F(OrvixSchemeTest, APlayerViewReadsOnlyTheKeptGameItIsBoundTo) {
  // A player made ready before it is given its game reads nothing of the
  // movies folder until then, and only that game after.
  WebKitWebView* ready = NewView(false);
  MakePlayerView(ready);
  ASSERT_TRUE(LoadAndWait(ready, "orvix://player/swf.htm").ok());
  for (const char* uri : {"orvix://flash/m.swf", "orvix://flash/20240131235959.json"})
    EXPECT_EQ(Fetch(ready, uri), "refused") << uri;
  ASSERT_TRUE(BindKeptGame(ready, "20240131235959.swf"));
  // Bound once for good.
  EXPECT_FALSE(BindKeptGame(ready, "m.swf"));
  EXPECT_TRUE(BindKeptGame(ready, "20240131235959.swf"));
  EXPECT_EQ(KeptGameOf(ready), "20240131235959.swf");

  WebKitWebView* plain = PlayerOf("m.swf");
  struct Case {
    WebKitWebView* from;
    const char* uri;
    const char* expected;
  } cases[] = {
      {ready, "orvix://flash/20240131235959.json", "ok 200"},
      {ready, "orvix://flash/20240131235959.files/0000-a.png", "ok 200"},
      {ready, "orvix://flash/m.swf", "refused"},
      {ready, "orvix://flash/page.html", "refused"},
      {ready, "orvix://flash/20240404000000.files/0000-a.png", "refused"},
      {ready, "orvix://flash/mine.files/0000-a.png", "refused"},
      {plain, "orvix://flash/m.swf", "ok 200"},
      {plain, "orvix://flash/20240131235959.json", "refused"},
      {plain, "orvix://flash/20240131235959.files/0000-a.png", "refused"},
      {plain, "orvix://flash/page.html", "refused"},
  };
  for (const auto& c : cases) EXPECT_EQ(Fetch(c.from, c.uri), c.expected) << c.uri;
}

TEST_F(OrvixSchemeTest, AKeptGamesMetadataIsParsedOnceWhileItStaysTheSameNotOncePerFile) {
  const std::string stamp = "20240505000000";
  const fs::path folder = folders_->flash / (stamp + ".files");
  KeptGame game;
  game.movie = "http://g.example/many.swf";
  constexpr int kFiles = 400;
  for (int i = 0; i < kFiles; ++i) {
    const std::string url = "http://g.example/" + std::string(300, 'p') + "/" + std::to_string(i) + ".txt";
    game.files.push_back({url, KeptFileName(i, url), 1, Sha256("x"), "text/plain"});
    Put(folder / game.files.back().name, "x");
  }
  Put(folders_->flash / (stamp + ".json"), WriteKeptGame(game));
  WebKitWebView* player = PlayerOf(stamp + ".swf");
  // Every file's type as the page sees it, counted by type.
  auto types = [&](int count) {
    return Js(player, "const names = " + std::to_string(count) + ";"
              " const got = await Promise.all(Array.from({length: names}, (_, i) => fetch('orvix://flash/" +
                  stamp + ".files/' + String(i).padStart(4, '0') + '-' + i + '.txt')"
              "   .then(r => r.headers.get('content-type'), () => 'refused')));"
              " const seen = {}; got.forEach(t => { seen[t] = (seen[t] || 0) + 1; });"
              " return Object.keys(seen).sort().map(t => t + ' ' + seen[t]).join(', ');",
              seconds(60));
  };
  // A play: the player page reads the metadata (the first time, the other
  // games' metadata is read too), then the movie its files.
  auto metadata = [&] {
    return Js(player, "return (await (await fetch('orvix://flash/" + stamp + ".json')).json()).files.length;");
  };
  EXPECT_EQ(metadata(), std::to_string(kFiles));
  std::size_t before = KeptMetadataParses();
  EXPECT_EQ(types(kFiles), "text/plain " + std::to_string(kFiles));
  EXPECT_EQ(KeptMetadataParses() - before, 0u);
  for (int play = 1; play <= 2; ++play) {
    EXPECT_EQ(metadata(), std::to_string(kFiles));
    EXPECT_EQ(types(kFiles), "text/plain " + std::to_string(kFiles));
    EXPECT_EQ(KeptMetadataParses() - before, std::size_t(play));
  }
  // Once the metadata changes, it is read again, once.
  game.files[0].type = game.files[1].type = "image/png";
  Put(folders_->flash / (stamp + ".json"), WriteKeptGame(game));
  before = KeptMetadataParses();
  EXPECT_EQ(types(3), "image/png 2, text/plain 1");
  EXPECT_EQ(types(kFiles), "image/png 2, text/plain " + std::to_string(kFiles - 2));
  EXPECT_EQ(KeptMetadataParses() - before, 1u);
}

}  // namespace
