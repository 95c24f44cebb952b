// The local player plays a kept game as it played online: under its
// original address, with its base, FlashVars, further files and saves; a
// movie downloaded before any of this plays as it always did.
#include "bundle/BundleReader.h"
#include "library/KeptGame.h"
#include "platform/BundleHost.h"
#include "platform/PlayerViews.h"
#include "tests/integration/GtkPump.h"
#include "tests/integration/Sha256.h"
#include "tests/integration/TabsFixture.h"
#include "tests/integration/TinyMovies.h"
#include "tests/integration/WebKitWait.h"
#include "tests/support/TempDir.h"

namespace {
using namespace tiny;

// Nothing listens here: every address below is offline.
const std::string kSite = "http://127.0.0.1:9", kOther = "http://localhost:9";

class PlayerPage : public TabsTest {
 protected:
  static void SetUpTestSuite() {
    flash_ = new TempDir;
    InitWebEngine(Folders(flash_->str()));
  }
  static void TearDownTestSuite() { delete flash_; }
  // Keeps `movie` as <stamp>.swf and, with `game`, its files and metadata.
  static void Keep(const std::string& stamp, const std::string& movie, KeptGame* game = nullptr,
                   const std::map<std::string, std::string>& files = {}) {
    WriteFile(flash_->path() / (stamp + ".swf"), movie);
    if (!game) return;
    std::filesystem::create_directory(flash_->path() / (stamp + ".files"));
    for (const auto& [url, bytes] : files) {
      KeptFile f{url, KeptFileName(game->files.size(), url), bytes.size(), Sha256(bytes), "application/x-shockwave-flash"};
      WriteFile(flash_->path() / (stamp + ".files") / f.name, bytes);
      game->files.push_back(f);
    }
    WriteFile(flash_->path() / (stamp + ".json"), WriteKeptGame(*game));
  }
  // Plays the kept game of `stamp` in a tab bound to it, as the program does.
  TWebPageEx* Play(const std::string& stamp) {
    TWebPageEx* p = tabs.AddPage("", true);
    BindKeptGame(p->Browser->View(), stamp + ".swf");
    p->Browser->Navigate("orvix://player/swf.htm?" + stamp + ".swf");
    return p;
  }
  static std::string Ask(TWebPageEx* p, const std::string& body) { return RunJs(p->Browser->View(), body).value; }
  // The player's localStorage keys, sorted, once `key` is among them.
  static std::string KeysOnce(TWebPageEx* p, const std::string& key) {
    std::string keys;
    PumpUntil([&] {
      keys = Ask(p, "return Object.keys(localStorage).sort().join(' ');");
      return (" " + keys + " ").find(" " + key + " ") != std::string::npos;
    }, std::chrono::seconds(60));
    return keys;
  }

  static inline TempDir* flash_ = nullptr;
};

}  // namespace

TEST_F(PlayerPage, AKeptGamePlaysUnderItsOriginalAddressWithItsFiles) {
  // The movie keeps its FlashVar, loads a child movie by a relative address,
  // a second from another site by an absolute one, and asks for a file that
  // was never kept. Each child keeps a SharedObject of its own: its key
  // names the address it was loaded under.
  KeptGame game;
  game.page = kSite + "/games/page.html";
  game.movie = kSite + "/games/save.swf";
  game.base = kSite + "/games/";
  game.flashVars = "level=seventh";
  game.saves = {{"127.0.0.1/games/save.swf/online", "AL8AAAAA"},  // carried over
                {"127.0.0.1/games/save.swf/mine", "from-the-json"},  // the player has its own
                {"other.example/x.swf/theirs", "x"}};                // not this movie's
  Keep("20240101000000",
       MovieWith(KeepVariable("vars", "level") + LoadMovie("child.swf", 1) + LoadMovie(kOther + "/cdn/two.swf", 2) +
                 LoadVariables("never-kept.txt")),
       &game,
       {{kSite + "/games/child.swf", MovieWith(KeepCount("child", 1))},
        {kOther + "/cdn/two.swf", MovieWith(KeepCount("two", 2))}});
  // What this player kept before (a save made offline, then the game deleted and downloaded again).
  TWebPageEx* first = tabs.AddPage("", true);
  MakePlayerView(first->Browser->View());
  first->Browser->Navigate("orvix://player/swf.htm");
  ASSERT_TRUE(PumpUntil([&] { return first->Browser->ReadyStateComplete(); }));
  ASSERT_EQ(Ask(first, "localStorage.setItem('127.0.0.1/games/save.swf/mine', 'offline'); return 'ok';"), "ok");
  tabs.ClosePage(first);

  TWebPageEx* p = Play("20240101000000");
  const std::string keys = KeysOnce(p, "localhost/cdn/two.swf/two");
  EXPECT_EQ(keys, "127.0.0.1/games/child.swf/child 127.0.0.1/games/save.swf/mine 127.0.0.1/games/save.swf/online"
                  " 127.0.0.1/games/save.swf/vars localhost/cdn/two.swf/two");
  EXPECT_EQ(Ask(p, "return localStorage.getItem('127.0.0.1/games/save.swf/mine');"), "offline");
  EXPECT_EQ(Ask(p, "return localStorage.getItem('127.0.0.1/games/save.swf/online');"), "AL8AAAAA");
  // The FlashVar reached the movie: its value is in the SharedObject's body.
  EXPECT_EQ(Ask(p, "return String(atob(localStorage.getItem('127.0.0.1/games/save.swf/vars')).includes('seventh'));"),
            "true");
  // The file never kept failed, and the page said so once, at its edge.
  ASSERT_TRUE(PumpUntil([&] { return Ask(p, "return String(document.getElementById('missing').hidden);") == "false"; }));
  EXPECT_EQ(Ask(p, "const r = document.getElementById('missing').getBoundingClientRect();"
                   " return [r.bottom === innerHeight, r.height < 40, document.querySelectorAll('.missing').length].join();"),
            "true,true,1");
  EXPECT_EQ(Ask(p, "return String(document.getElementById('notice').hidden);"), "true");
}

TEST_F(PlayerPage, WithoutSoundMetadataAMoviePlaysAsItAlwaysDid) {
  struct Case {
    const char* what;
    std::string stamp, json;  // empty: none
  } cases[] = {
      {"an older download", "20240101000001", ""},
      {"a name without a stamp", "mygame", ""},
      {"metadata of another version", "20240101000002",
       "{\"version\": 2, \"movie\": \"" + kSite + "/games/save.swf\"}"},
      {"a movie address that is no web address", "20240101000003",
       "{\"version\": 1, \"movie\": \"javascript:alert(1)\"}"},
      {"no JSON at all", "20240101000004", "<html>"},
  };
  for (const auto& c : cases) {
    Keep(c.stamp, MovieWith(KeepCount("old", 1)));
    if (!c.json.empty()) WriteFile(flash_->path() / (c.stamp + ".json"), c.json);
    TWebPageEx* p = Play(c.stamp);
    const std::string keys = KeysOnce(p, "player/" + c.stamp + ".swf/old");
    EXPECT_NE((" " + keys + " ").find(" player/" + c.stamp + ".swf/old "), std::string::npos) << c.what << ": " << keys;
    EXPECT_EQ(keys.find("/save.swf/old"), std::string::npos) << c.what << ": " << keys;
    EXPECT_EQ(Ask(p, "return String(document.getElementById('missing').hidden);"), "true") << c.what;
    tabs.ClosePage(p);
  }
}

// A Ruffle bundle opened from disk plays in the player under the address
// it is told it came from: its FlashVars, the files its movie loads from
// content/, the saves it brought that are its movie's own; what it does not
// hold fails, and the page says so.
TEST_F(PlayerPage, ABundlePlaysFromItsContentUnderTheAddressItIsTold) {
  struct Case {
    const char* what;
    std::string player, child;        // [player] and the child movie's path in content/
    std::string movieKey, childKey;   // where their saves go
  } cases[] = {
      {"as Ruffle's documentation shows", "", "child.swf", "localhost/game.swf", "localhost/child.swf"},
      {"told another address", "spoof_url = \"" + kSite + "/games/game.swf\"\n", "127.0.0.1:9/games/child.swf",
       "127.0.0.1/games/game.swf", "127.0.0.1/games/child.swf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir home;
    const std::filesystem::path root = home / "bundle";
    std::filesystem::create_directories((root / "content" / c.child).parent_path());
    WriteFile(root / "ruffle-bundle.toml", "[bundle]\nname = \"Game\"\nurl = \"file:///game.swf\"\n[player]\n" +
                                               c.player + "[player.parameters]\nlevel = \"seventh\"\n");
    WriteFile(root / "content/game.swf",
              MovieWith(KeepVariable("vars", "level") + LoadMovie("child.swf", 1) + LoadVariables("never-kept.txt")));
    WriteFile(root / "content" / c.child, MovieWith(KeepCount("child", 1)));
    WriteFile(root / "orvix-saves.json", "{\"version\": 1, \"saves\": {\"" + c.movieKey +
                                             "/online\": \"AL8AAAAA\", \"other.example/x.swf/theirs\": \"x\"}}");
    auto opened = std::make_shared<const OpenedBundle>(RuffleBundle::Open(root.string()), root.string(),
                                                       flash_->str() + "/");
    TWebPageEx* p = tabs.AddPage("", true);
    p->Browser->Navigate(OpenedBundleAddress(IssueBundleToken(p->Browser->View(), opened)));
    const std::string keys = KeysOnce(p, c.childKey + "/child");
    EXPECT_NE(keys.find(c.movieKey + "/online"), std::string::npos) << keys;
    EXPECT_NE(keys.find(c.movieKey + "/vars"), std::string::npos) << keys;
    EXPECT_EQ(keys.find("other.example"), std::string::npos) << keys;
    EXPECT_EQ(Ask(p, "return String(atob(localStorage.getItem('" + c.movieKey + "/vars')).includes('seventh'));"),
              "true");
    ASSERT_TRUE(
        PumpUntil([&] { return Ask(p, "return String(document.getElementById('missing').hidden);") == "false"; }));
    EXPECT_EQ(Ask(p, "return String(document.getElementById('notice').hidden);"), "true");
    Ask(p, "localStorage.clear(); return 1;");
    tabs.ClosePage(p);
  }
}

TEST_F(PlayerPage, EveryMovieIsDrawnByRufflesCanvasRenderer) {
  // Under software GL Ruffle's WebGL renderers take some 0.5 s longer to
  // build; the player asks for its canvas one, as every tab does.
  KeptGame game;
  game.page = kSite + "/games/page.html";
  game.movie = kSite + "/games/drawn.swf";
  struct Case {
    const char* what;
    std::string stamp;
    KeptGame* game;
  } cases[] = {{"a kept game", "20240101000010", &game}, {"an older download", "20240101000011", nullptr}};
  for (const auto& c : cases) {
    Keep(c.stamp, MovieWith(KeepCount("drawn", 1)), c.game);
    TWebPageEx* p = Play(c.stamp);
    // Once the movie runs, its stage is a canvas with a 2D context (a
    // canvas that holds a WebGL context has none to give).
    std::string drawn;
    PumpUntil([&] {
      drawn = Ask(p, "const player = document.querySelector('#stage > *');"
                     " if (!player || typeof player.PercentLoaded !== 'function' || player.PercentLoaded() !== 100)"
                     "   return '';"
                     " const stage = player.shadowRoot.querySelector('#container canvas');"
                     " return !stage ? 'no canvas' : stage.getContext('2d') ? 'canvas' : 'another renderer';");
      return !drawn.empty();
    }, std::chrono::seconds(60));
    EXPECT_EQ(drawn, "canvas") << c.what;
    tabs.ClosePage(p);
  }
}

TEST_F(PlayerPage, TheNewestKeptCopyOfASaveTheSitesGamesShareWins) {
  // Games of one site, each kept with the site's shared saves (one at the
  // root, one of their folder) as they were at its download, and one of its own.
  const std::string root = "127.0.0.1//best", folder = "127.0.0.1/family/level";
  auto keep = [&](const std::string& stamp, const std::string& game, std::map<std::string, std::string> saves) {
    KeptGame g;
    g.movie = kSite + "/family/" + game + ".swf";
    g.saves = std::move(saves);
    Keep(stamp, MovieWith(KeepCount("ran", 1)), &g);
  };
  auto own = [](const std::string& game) { return "127.0.0.1/family/" + game + ".swf/own"; };
  // Plays a game and gives what its player's storage holds under `keys`
  // once the movie has started.
  auto play = [&](const std::string& stamp, const std::vector<std::string>& keys) {
    TWebPageEx* p = Play(stamp);
    EXPECT_TRUE(PumpUntil([&] { return Ask(p, "return String(!!document.querySelector('#stage > *'));") == "true"; },
                          std::chrono::seconds(60)))
        << stamp;
    std::string held;
    for (const std::string& k : keys)
      held += (held.empty() ? "" : " ") + Ask(p, "return String(localStorage.getItem(" + JsString(k) + "));");
    return std::make_pair(p, held);
  };
  keep("20240301000010", "a", {{root, "A"}, {folder, "A"}, {own("a"), "a"}});
  keep("20240301000020", "b", {{root, "B"}, {folder, "B"}, {own("b"), "b"}});
  struct Step {
    const char* what;
    std::function<void()> before;
    std::string stamp;
    std::vector<std::string> keys;
    std::string held;
  } steps[] = {
      {"the older game first starts from the newer copy", [] {}, "20240301000010",
       {root, folder, own("a"), own("b")}, "B B a null"},
      {"the newer game keeps it", [] {}, "20240301000020", {root, folder, own("b")}, "B B b"},
      {"a copy kept later replaces one written here before",
       [&] { keep("20240301000030", "c", {{root, "C"}}); }, "20240301000010", {root, folder, own("a")}, "C B a"},
      {"a save played here since stays", [&] { keep("20240301000040", "d", {{root, "D"}, {folder, "D"}}); },
       "20240301000040", {root, folder}, "D played"},
      {"an older copy replaces nothing", [&] { keep("20240301000005", "e", {{root, "E"}, {folder, "E"}}); },
       "20240301000005", {root, folder}, "D played"},
  };
  TWebPageEx* last = nullptr;
  for (auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.before();
    // What a game played offline changes here: the shared save of the folder.
    if (std::string(step.what) == "a save played here since stays")
      ASSERT_EQ(Ask(last, "localStorage.setItem(" + JsString(folder) + ", 'played'); return 'ok';"), "ok");
    auto [p, held] = play(step.stamp, step.keys);
    EXPECT_EQ(held, step.held);
    if (last) tabs.ClosePage(last);
    last = p;
  }
}
