// A kept game sees only itself: played from the side list, its movie reads
// nothing of the movies folder through orvix:, not even its own metadata,
// let alone another game's; and no web page starts a kept game.
#include "library/KeptGame.h"
#include "platform/GuardedCallback.h"
#include "tests/integration/LibraryFixture.h"
#include "tests/integration/Sha256.h"
#include "tests/integration/TinyMovies.h"

namespace {
using namespace tiny;

// Nothing listens here: the games are played offline.
const std::string kSite = "http://127.0.0.1:9";
const std::string kThief = "20240101000001", kVictim = "20240101000002", kOlder = "20240101000003";

class KeptGameIsolation : public LibraryTest {
 protected:
  // Keeps a game under `stamp`: its movie, and with `game` its metadata and files.
  static void Keep(const std::string& stamp, const std::string& movie, KeptGame* game = nullptr,
                   const std::map<std::string, std::string>& files = {}) {
    WriteFile(Data("Flash/" + stamp + ".swf"), movie);
    if (!game) return;
    fs::create_directories(Data("Flash/" + stamp + ".files"));
    for (const auto& [url, bytes] : files) {
      KeptFile f{url, KeptFileName(game->files.size(), url), bytes.size(), Sha256(bytes), "text/plain"};
      WriteFile(Data("Flash/" + stamp + ".files/" + f.name), bytes);
      game->files.push_back(f);
    }
    WriteFile(Data("Flash/" + stamp + ".json"), WriteKeptGame(*game));
  }
  // Plays the kept game `title` as a click on its side-list entry does.
  TWebPageEx* PlayKept(const std::string& title) {
    const int before = form->pager_games->PageCount();
    form->ClickedList = "gamelocal";
    form->ClickedGame = title;
    library->PlayLocalGame();
    EXPECT_EQ(form->pager_games->PageCount(), before + 1) << title;
    return Active();
  }
  // What the SharedObject under `key` of the player's storage holds, decoded,
  // once it says what its load got.
  static std::string Kept(TWebPageEx* player, const std::string& key) {
    std::string got;
    PumpUntil([&] {
      got = RunJs(player->Browser->View(), "const v = localStorage.getItem(" + JsString(key) +
                                               ");"
                                               " return v === null ? '' : atob(v).replace(/[^ -~]/g, '.');")
                .value;
      return got.find("got:") != std::string::npos;
    }, 60s);
    return got;
  }
};

}  // namespace

TEST_F(KeptGameIsolation, AKeptMovieReadsNothingOfTheMoviesFolder) {
  // The victim: a game whose metadata and files hold what must not leave it.
  KeptGame victim;
  victim.page = kSite + "/victim/page.html?session=SECRET-PAGE";
  victim.movie = kSite + "/victim/game.swf";
  victim.flashVars = "token=SECRET-VARS";
  Keep(kVictim, MovieWith(avm1::SetVar("secret", avm1::Str("SECRET-MOVIE"))), &victim,
       {{kSite + "/victim/level.txt", "SECRET-FILE"}});
  // The thief, a kept game with metadata of its own, asks for the victim's
  // every file and its own metadata; an older download without metadata
  // (its base the movies folder) asks by relative names too.
  const std::string flash = "orvix://flash/";
  const std::vector<std::pair<std::string, std::string>> asks = {
      {"metadata", flash + kVictim + ".json"},
      {"movie", flash + kVictim + ".swf"},
      {"file", flash + kVictim + ".files/0000-level.txt"},
      {"own", flash + kThief + ".json"},
  };
  Code thief, older;
  for (const auto& [name, url] : asks) thief += KeepLoaded(name, url);
  older = KeepLoaded("metadata", flash + kVictim + ".json") + KeepLoaded("relative", kVictim + ".json") +
          KeepLoaded("movie", kVictim + ".swf");
  KeptGame own;
  own.movie = kSite + "/thief/game.swf";
  own.flashVars = "mine=SECRET-OWN";
  Keep(kThief, MovieWith(thief), &own);
  Keep(kOlder, MovieWith(older));
  WriteList("gamelocal", {{"小偷", kThief + ".swf"}, {"受害者", kVictim + ".swf"}, {"旧的", kOlder + ".swf"}});

  struct Case {
    std::string title, key;
  } cases[] = {
      {"小偷", "127.0.0.1/thief/game.swf/metadata"}, {"小偷", "127.0.0.1/thief/game.swf/movie"},
      {"小偷", "127.0.0.1/thief/game.swf/file"},     {"小偷", "127.0.0.1/thief/game.swf/own"},
      {"旧的", "player/" + kOlder + ".swf/metadata"}, {"旧的", "player/" + kOlder + ".swf/relative"},
      {"旧的", "player/" + kOlder + ".swf/movie"},
  };
  std::map<std::string, TWebPageEx*> players;
  for (const auto& c : cases) {
    TWebPageEx*& player = players[c.title];
    if (!player) player = PlayKept(c.title);
    const std::string got = Kept(player, c.key);
    EXPECT_EQ(got.find("SECRET"), std::string::npos) << c.key << ": " << got;
    EXPECT_NE(got.find("got:undefined"), std::string::npos) << c.key << ": " << got;
  }
}

TEST_F(KeptGameIsolation, NoWebPageNavigatesToOpensOrFramesThePlayer) {
  KeptGame victim;
  victim.movie = kSite + "/victim/game.swf";
  Keep(kVictim, MovieWith(KeepCount("ran", 1)), &victim);
  WriteList("gamelocal", {{"受害者", kVictim + ".swf"}});
  const std::string player = "orvix://player/swf.htm?" + kVictim + ".swf";
  // A link over the whole page, for a click.
  const std::string link = "<a id=go href='" + player + "'%s style='position:fixed;inset:0;display:block'>go</a>";
  auto linkTo = [&](const std::string& target) {
    std::string l = link;
    l.replace(l.find("%s"), 2, target);
    return l;
  };
  struct Case {
    const char* what;
    std::string body;
    bool click;
  } cases[] = {
      {"navigates itself", "<script>location.href = " + JsString(player) + ";</script>", false},
      {"frames it", "<iframe src='" + player + "'></iframe>", false},
      {"is followed", linkTo(""), true},
      {"opens a window", linkTo(" target=_blank"), true},
      {"opens a window by script", "<button onclick=\"window.open('" + player +
                                       "')\" style='position:fixed;inset:0'>go</button>", true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = "/reach" + std::to_string(++n) + ".html";
    Server().Add(path, "text/html", "<html><head><title>reach</title></head><body>" + c.body + "</body></html>");
    const int tabs = form->pager_games->PageCount();
    TWebPageEx* page = form->pager_games->AddPage(Server().Url(path), true);
    std::vector<std::string> loaded;
    SignalConnection watch = ConnectGuarded<void(WebKitWebResource*, WebKitURIRequest*)>(
        page->Browser->View(), "resource-load-started", [&](WebKitWebResource*, WebKitURIRequest* r) {
          loaded.push_back(webkit_uri_request_get_uri(r));
        });
    ASSERT_TRUE(PumpUntil([&] { return page->Browser->ReadyStateComplete(); }));
    if (c.click) ASSERT_TRUE(ClickWidget(page->Browser->Widget()));
    PumpFor(3s);  // what the page asked for has come by now
    for (const std::string& uri : loaded) EXPECT_NE(uri.rfind("orvix://player", 0), 0u) << uri;
    for (int i = 0; i < form->pager_games->PageCount(); ++i)
      EXPECT_NE(form->pager_games->Page(i)->Browser->LocationURL(), player) << i;
    EXPECT_EQ(form->pager_games->PageCount(), tabs + 1);
    while (form->pager_games->PageCount() > tabs) form->pager_games->ClosePage(form->pager_games->Page(tabs));
  }
}
