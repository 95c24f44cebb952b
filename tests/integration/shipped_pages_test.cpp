// The shipped header and side list pages alone in real side views, served by
// the orvix: scheme from a data folder of the test's own: the toolbar's
// command and state elements, the lists the side page reads and redraws, and
// what a click on an entry does in the page.
#include <gtest/gtest.h>
#include <gtkmm/fixed.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/WebBrowser.h"
#include "platform/WebEngine.h"
#include "tests/integration/GtkPump.h"
#include "tests/integration/WebKitWait.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kCommandIds = {"ShowLeftView", "Back",    "Forward",
                                              "Stop",         "Refresh", "HomePage",
                                              "Collect",      "Down_active_click", "BossKey"};
const std::vector<std::string> kStateIds = {"Back_active",    "Back_inactive",    "Forward_active",
                                            "Forward_inactive", "Stop_active",     "Stop_inactive",
                                            "Down_active",    "Down_inactive",    "Retract_leftBar",
                                            "Open_leftBar"};

std::string JsArray(const std::vector<std::string>& ids) {
  std::string out = "[";
  for (const auto& id : ids) out += (out.size() > 1 ? ",\"" : "\"") + id + "\"";
  return out + "]";
}

// One line per id: "<id> <what>".
std::string Lines(const std::vector<std::string>& ids, const std::string& what) {
  std::string out;
  for (const auto& id : ids) out += id + " " + what + "\n";
  return out;
}

const char* const kFavorites = R"(<?xml version="1.0" encoding="UTF-8"?>
<games>
  <item><txt> a  b</txt><url><![CDATA[http://127.0.0.1:9/a?x=1&y=2]]></url></item>
  <!-- an entry by position, but no game -->
  <item><txt>&lt;img src=x onerror=window.pwned=1&gt;</txt>
    <url><![CDATA[http://127.0.0.1:9/<b>"x"]]></url></item>
  <?note not a game either?>
  <item><txt></txt><url><![CDATA[http://127.0.0.1:9/untitled]]></url></item>
  <item><txt><![CDATA[<b>粗体</b> & 中文]]></txt><url>http://127.0.0.1:9/c</url></item>
  <item><txt>脚本地址</txt><url><![CDATA[javascript:window.pwned=3]]></url></item>
  <item><txt>一个名字很长很长很长很长很长很长很长很长的游戏</txt><url/></item>
  <item><txt>two<b/>children</txt><url/></item>
  <item/>
</games>
)";
const char* const kFavoriteTitles =
    R"([" a  b","<img src=x onerror=window.pwned=1>","","<b>粗体</b> & 中文","脚本地址",)"
    R"("一个名字很长很长很长很长很长很长很长很长的游戏"])";

const char* const kLocal =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<games><item><txt>中文游戏</txt>"
    "<url><![CDATA[20240131235959.swf]]></url></item>"
    "<item><txt>&lt;script&gt;window.pwned=2&lt;/script&gt;</txt><url><![CDATA[x.swf]]></url></item>"
    "</games>";
const char* const kLocalTitles = R"(["中文游戏","<script>window.pwned=2</script>"])";

const char* const kEmptyList = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<games/>\n";

// Inner texts of one list's entries in page order, as JSON.
std::string TitlesScript(const std::string& list) {
  return "return JSON.stringify([...document.getElementsByClassName('" + list + "')].map(e => e.innerText));";
}

// Where a point of a realised widget lies on the screen.
std::pair<int, int> ScreenPoint(GtkWidget* w, int x, int y) {
  GtkWidget* top = gtk_widget_get_toplevel(w);
  int ox = 0, oy = 0, tx = 0, ty = 0;
  gdk_window_get_origin(gtk_widget_get_window(top), &ox, &oy);
  gtk_widget_translate_coordinates(w, top, x, y, &tx, &ty);
  return {ox + tx, oy + ty};
}

// How many pixels of a rectangle of a screenshot are darker than the side
// list's light colours (text, not background).
int DarkPixels(const std::string& png, int x, int y, int w, int h) {
  if (w <= 0 || h <= 0) return 0;
  const std::string geometry =
      std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) + "+" + std::to_string(y);
  RunResult r = ::Run({"convert", png, "-crop", geometry, "-colorspace", "Gray", "-depth", "8", "txt:-"});
  int dark = 0;
  for (std::size_t at = r.out.find("gray("); at != std::string::npos; at = r.out.find("gray(", at + 5))
    if (std::atoi(r.out.c_str() + at + 5) < 160) ++dark;
  return dark;
}

class ShippedPages : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The shipped pages and their assets; the lists are each test's own.
    // The engine is set up once per process, and each test runs in a
    // process of its own.
    data_ = new TempDir;
    fs::copy(fs::path(ORVIX_SOURCE_DIR) / "Data", data_->path(), fs::copy_options::recursive);
    const std::string data = data_->str();
    InitWebEngine({data, data + "/ruffle", data + "/Flash/swf.htm", data + "/Flash"},
                  [](WebKitWebView* v) { return sideViews_.count(v) > 0; });
  }
  static void TearDownTestSuite() {
    delete data_;
    data_ = nullptr;
  }
  void SetUp() override {
    WriteList("gamefavorites", kEmptyList);
    WriteList("gamelocal", kEmptyList);
  }
  void TearDown() override {
    sideViews_.clear();
    top_.reset();
    left_.reset();
    window_.reset();
  }

  static void WriteList(const std::string& list, const std::string& bytes) {
    WriteFile(data_->path() / (list + ".xml"), bytes);
  }

  // Header and side list as the main window holds them: a view of the given
  // size each, related to each other, the side list below the header.
  void Show(int topWidth = 960, int topHeight = 39, int leftWidth = 174, int leftHeight = 600) {
    window_ = std::make_unique<Gtk::Window>();
    window_->set_default_size(std::max(topWidth, leftWidth), topHeight + leftHeight);
    window_->add(fixed_);
    top_ = std::make_unique<TWebBrowser>(TWebBrowser::Kind::SidePage);
    left_ = std::make_unique<TWebBrowser>(TWebBrowser::Kind::SidePage, top_.get());
    sideViews_ = {top_->View(), left_->View()};
    gtk_widget_set_size_request(top_->Widget(), topWidth, topHeight);
    gtk_widget_set_size_request(left_->Widget(), leftWidth, leftHeight);
    gtk_fixed_put(GTK_FIXED(fixed_.gobj()), top_->Widget(), 0, 0);
    gtk_fixed_put(GTK_FIXED(fixed_.gobj()), left_->Widget(), 0, topHeight);
    window_->show_all();
    for (TWebBrowser* b : {top_.get(), left_.get()}) {
      b->Navigate(b == top_.get() ? "orvix://data/top.html" : "orvix://data/left.html");
      LoadOutcome r = WaitForLoad(b->View());
      ASSERT_TRUE(r.ok()) << b->LocationURL() << ": " << r.error;
    }
    // The side page reads its lists by itself once loaded: each list ends up
    // with entries or with one of its hints.
    ASSERT_TRUE(PumpUntil([&] {
      return Js(*left_, R"(return [["gamefavorites", "还没有收藏的游戏", "收藏列表无法读取"],
                                   ["gamelocal", "还没有下载的游戏", "下载列表无法读取"]].every(
          ([list, ...hints]) => document.getElementsByClassName(list).length ||
                                hints.some(h => document.body.innerText.includes(h))))") == "true";
    })) << "the lists were never drawn";
  }

  static std::string Js(TWebBrowser& b, const std::string& body) {
    JsOutcome r = RunJs(b.View(), body);
    EXPECT_TRUE(r.ok) << r.error << "\n" << body;
    return r.value;
  }

  // get_xml called as the program calls it after saving a list.
  ScriptResult GetXml(const std::string& fileName, const std::string& list) {
    std::optional<ScriptResult> r;
    left_->CallFunction("get_xml", {fileName, list}, [&](const ScriptResult& x) { r = x; });
    EXPECT_TRUE(PumpUntil([&] { return r.has_value(); })) << "get_xml(" << list << ") never returned";
    return r.value_or(ScriptResult{});
  }

  static inline TempDir* data_ = nullptr;
  static inline std::set<WebKitWebView*> sideViews_;
  Gtk::Fixed fixed_;
  std::unique_ptr<Gtk::Window> window_;
  std::unique_ptr<TWebBrowser> top_, left_;
};

// For each id of IDS: "ok" when the element is shown, lies in the band that
// the panel leaves visible (2 px of the view are clipped on every side) and
// is itself the element under the pointer all over it; else what is wrong.
const char* const kHitTest = R"(
  const out = [];
  for (const id of IDS) {
    const e = document.getElementById(id);
    const r = e && e.getBoundingClientRect();
    let what = "ok";
    if (!e) what = "missing";
    else if (!r.width || !r.height) what = "not shown";
    else if (r.left < 2 || r.top < 2 || r.right > innerWidth - 2 || r.bottom > innerHeight - 2)
      what = "outside the visible band " + JSON.stringify(r);
    else
      for (const x of [r.left + 2, r.left + r.width / 2, r.right - 2])
        for (const y of [r.top + 2, r.top + r.height / 2, r.bottom - 2]) {
          const h = document.elementFromPoint(x, y);
          if (h !== e && what === "ok")
            what = "at " + x + "," + y + " lies " +
                   (h ? h.tagName + "#" + h.id + "." + h.className : "nothing");
        }
    out.push(id + " " + what);
  }
  return out.join("\n") + "\n";
)";

std::string HitTest(const std::vector<std::string>& ids) {
  return "const IDS = " + JsArray(ids) + ";" + kHitTest;
}

TEST_F(ShippedPages, EveryCommandIsTheElementUnderThePointer) {
  // The narrowest header: the smallest window with the side list open.
  Show(800 - 170 - 10 + 4);
  // At start only the commands outside the state pairs show.
  const std::vector<std::string> always = {"ShowLeftView", "Refresh", "HomePage", "Collect", "BossKey"};
  EXPECT_EQ(Js(*top_, HitTest(always)), Lines(always, "ok"));
  for (const char* hidden : {"Back", "Forward", "Stop", "Down_active_click"})
    EXPECT_EQ(Js(*top_, HitTest({hidden})), std::string(hidden) + " not shown\n");

  // With every live element shown and its dead one hidden, as the program
  // switches them, all nine are.
  Js(*top_,
     "for (const id of ['Back', 'Forward', 'Stop', 'Down']) {"
     "  document.getElementById(id + '_active').style.display = '';"
     "  document.getElementById(id + '_inactive').style.display = 'none';"
     "}");
  EXPECT_EQ(Js(*top_, HitTest(kCommandIds)), Lines(kCommandIds, "ok"));
  // The fold button keeps its id whichever way it points.
  Js(*top_, "Retract_leftBar.style.display = 'none'; Open_leftBar.style.display = '';");
  EXPECT_EQ(Js(*top_, HitTest({"ShowLeftView"})), "ShowLeftView ok\n");

  // Each id is there once, as an id only.
  std::vector<std::string> all = kCommandIds;
  all.insert(all.end(), kStateIds.begin(), kStateIds.end());
  EXPECT_EQ(Js(*top_, "return " + JsArray(all) + R"(.map(id => id + " " +
      document.querySelectorAll(`[id="${id}"], [name="${id}"]`).length).join("\n") + "\n")"),
            Lines(all, "1"));
}

TEST_F(ShippedPages, StateElementsAreHiddenByTheirInlineStyleAlone) {
  Show();
  const std::string states = "const IDS = " + JsArray(kStateIds) + ";";
  const std::string shown = states + R"(return IDS.map(id => {
      const e = document.getElementById(id);
      const r = e.getBoundingClientRect();
      const shown = getComputedStyle(e).display !== "none" && r.width > 0 && r.height > 0;
      return id + (shown ? " shown" : " hidden");
    }).join("\n") + "\n";)";
  EXPECT_EQ(Js(*top_, shown),
            "Back_active hidden\nBack_inactive shown\nForward_active hidden\nForward_inactive shown\n"
            "Stop_active hidden\nStop_inactive shown\nDown_active hidden\nDown_inactive shown\n"
            "Retract_leftBar shown\nOpen_leftBar hidden\n");
  // The two values the program writes: "" leaves the style sheets' display,
  // which must show the element; "none" hides it.
  Js(*top_, states + "for (const id of IDS) document.getElementById(id).style.display = '';");
  EXPECT_EQ(Js(*top_, shown), Lines(kStateIds, "shown"));
  Js(*top_, states + "for (const id of IDS) document.getElementById(id).style.display = 'none';");
  EXPECT_EQ(Js(*top_, shown), Lines(kStateIds, "hidden"));

  // A live element holds its command, a dead one nothing with an id; the
  // fold pair sits inside the fold button.
  EXPECT_EQ(Js(*top_, states + R"(return IDS.map(s => {
        const e = document.getElementById(s);
        const ids = [...e.querySelectorAll("[id]")].map(x => x.id);
        return s + " [" + ids + "] in " + e.parentElement.closest("[id]")?.id;
      }).join("\n"))"),
            "Back_active [Back] in undefined\nBack_inactive [] in undefined\n"
            "Forward_active [Forward] in undefined\nForward_inactive [] in undefined\n"
            "Stop_active [Stop] in undefined\nStop_inactive [] in undefined\n"
            "Down_active [Down_active_click] in undefined\nDown_inactive [] in undefined\n"
            "Retract_leftBar [] in ShowLeftView\nOpen_leftBar [] in ShowLeftView");
}

TEST_F(ShippedPages, ListsShowTheStoredTitlesAsTextInFileOrder) {
  WriteList("gamefavorites", kFavorites);
  WriteList("gamelocal", kLocal);
  Show();
  EXPECT_EQ(Js(*left_, TitlesScript("gamefavorites")), kFavoriteTitles);
  EXPECT_EQ(Js(*left_, TitlesScript("gamelocal")), kLocalTitles);
  // Nothing of a title became markup or ran; the only scripts are the page's own files.
  EXPECT_EQ(Js(*left_, "return [typeof pwned, document.querySelectorAll('img, b, script:not([src=\"pages/listscan.js\"])"
                       ":not([src=\"pages/left.js\"])"
                       ":not([src=\"pages/side_search.js\"])').length].join()"),
            "undefined,0");
  EXPECT_EQ(Js(*left_, "return ['还没有收藏的游戏', '还没有下载的游戏']"
                       ".map(h => document.body.innerText.includes(h)).join()"),
            "false,false");

  // Each entry is one element without children, its class exactly the
  // list's name, of a clickable size also without a title, and the element
  // under the pointer all over it.
  EXPECT_EQ(Js(*left_, R"(
    const out = [];
    for (const e of document.querySelectorAll(".gamefavorites, .gamelocal")) {
      e.scrollIntoView({block: "center"});
      const r = e.getBoundingClientRect();
      let what = e.className + " " + e.children.length + " " + (r.width > 100 && r.height >= 16);
      for (const x of [r.left + 2, r.left + 10, r.left + r.width / 2, r.right - 2])
        for (const y of [r.top + 1, r.top + r.height / 2, r.bottom - 1])
          if (document.elementFromPoint(x, y) !== e) what += " not under the pointer at " + x + "," + y;
      out.push(what);
    }
    return out.join("\n");)"),
            "gamefavorites 0 true\ngamefavorites 0 true\ngamefavorites 0 true\ngamefavorites 0 true\n"
            "gamefavorites 0 true\ngamefavorites 0 true\ngamelocal 0 true\ngamelocal 0 true");
}

TEST_F(ShippedPages, GetXmlRedrawsTheNamedListFromItsFile) {
  WriteList("gamefavorites", kFavorites);
  Show();
  struct Case {
    const char* name;
    std::optional<std::string> file;  // none: the file is missing
    const char* titles;
    int count;
    bool readable = true;
    // Each entry's place in the file, as the program counts its positions;
    // unchecked when null.
    const char* places = nullptr;
  } cases[] = {
      {"indented by hand",
       "<?xml version=\"1.0\"?>\n<games>\n  <item>\n    <txt>甲</txt>\n    <url>a.swf</url>\n  </item>\n"
       "</games>\n",
       R"(["甲"])", 1, true, "[\"0\"]"},
      {"GBK as declared",
       "<?xml version=\"1.0\" encoding=\"GBK\"?><games><item><txt>\xD6\xD0\xCE\xC4</txt><url>b.swf</url>"
       "</item></games>",
       R"(["中文"])", 1},
      {"byte order mark",
       "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><games><item><txt>乙</txt><url/></item></games>",
       R"(["乙"])", 1},
      // White space alone is layout when the program reads a list; CDATA is not.
      {"blank titles",
       "<games><item><txt>  </txt><url>c.swf</url></item><item><txt><![CDATA[  ]]></txt><url/></item>"
       "</games>",
       R"(["","  "])", 2},
      {"breaks, tabs and other spaces", "<games><item><txt>一&#10;二&#9;三&#160;四&#12288;五</txt></item></games>",
       "[\"一\\n二\\t三\u00a0四\u3000五\"]", 1},
      {"other entries between",
       "<games><!--c--><?p x?><item><txt>丙</txt><url/></item>stray<item><txt>丁</txt><url/></item></games>",
       R"(["丙","丁"])", 2, true, R"(["2","4"])"},
      {"malformed entries left out",
       "<games><item><txt>a<!--x-->b</txt><url/></item><item><txt><i>x</i></txt></item><item>text</item>"
       "<item/><item><txt>戊</txt></item></games>",
       R"(["戊"])", 1, true, R"(["4"])"},
      {"no entries", "<list/>", "[]", 0},
      {"references and CDATA as the program writes them",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<games><item><txt>&lt;a&gt; &amp; &quot;&apos; &#x41;&#13;</txt>"
       "<url><![CDATA[http://x/?a=1&b=<2>]]></url></item><item><txt><![CDATA[&amp; ]]]></txt><url/></item>"
       "<item><txt/><url>u</url></item></games>\n",
       R"(["<a> & \"' A\r","&amp; ]",""])", 3, true, R"(["0","1","2"])"},
      {"line ends of a file edited elsewhere", "<games>\r\n<item><txt>甲\r\n乙\r丙</txt></item>\r\n</games>\r\n",
       R"(["甲\n乙\n丙"])", 1},
      {"a root of another name", "<list><entry><t>辛</t><u>a</u></entry></list>", R"(["辛"])", 1},
      {"not well-formed", "<games><item><txt>己</txt>", "[]", 0, false},
      {"an end tag of another element", "<games><item><txt>己</url></item></games>", "[]", 0, false},
      {"an end of CDATA in text", "<games><item><txt>a]]>b</txt></item></games>", "[]", 0, false},
      {"an entity nobody declared", "<games><item><txt>a&nbsp;b</txt></item></games>", "[]", 0, false},
      {"a character XML does not allow", "<games><item><txt>a\x01b</txt></item></games>", "[]", 0, false},
      {"a reference to one", "<games><item><txt>a&#1;b</txt></item></games>", "[]", 0, false},
      {"cut off in the middle", "<?xml version=\"1.0\"?>\n<games><item><txt>甲</txt><url>a</url></item><item><t", "[]",
       0, false},
      {"not XML", "PK\x03\x04 binary", "[]", 0, false},
      {"an encoding nobody knows",
       "<?xml version=\"1.0\" encoding=\"x-none\"?><games><item><txt>庚</txt><url/></item></games>", "[]", 0,
       false},
      {"missing", std::nullopt, "[]", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.file)
      WriteList("gamelocal", *c.file);
    else
      fs::remove(data_->path() / "gamelocal.xml");
    // The other list changes on disk too, but is not redrawn.
    WriteList("gamefavorites", kLocal);
    ScriptResult r = GetXml("gamelocal.xml", "gamelocal");
    ASSERT_TRUE(r.ok()) << *r.error;
    // It resolves once the list is drawn, with the number of entries shown.
    EXPECT_EQ(r.json, std::to_string(c.count));
    EXPECT_EQ(Js(*left_, TitlesScript("gamelocal")), c.titles);
    if (c.places)
      EXPECT_EQ(Js(*left_, "return JSON.stringify([...document.getElementsByClassName('gamelocal')]"
                           ".map(e => e.getAttribute('data-place')));"),
                c.places);
    // An empty list says so; one that cannot be read says that instead.
    EXPECT_EQ(Js(*left_, "return String(document.body.innerText.includes('还没有下载的游戏'))"),
              !c.count && c.readable ? "true" : "false");
    EXPECT_EQ(Js(*left_, "return String(document.body.innerText.includes('下载列表无法读取'))"),
              c.readable ? "false" : "true");
    EXPECT_EQ(Js(*left_, TitlesScript("gamefavorites")), kFavoriteTitles);
  }
  // A name that is no list's changes nothing and throws nothing.
  ScriptResult r = GetXml("gamefavorites.xml", "games");
  EXPECT_TRUE(r.ok()) << *r.error;
  EXPECT_EQ(Js(*left_, TitlesScript("gamefavorites")), kFavoriteTitles);
  // The favourites' own call redraws them.
  EXPECT_EQ(GetXml("gamefavorites.xml", "gamefavorites").json, "2");
  EXPECT_EQ(Js(*left_, TitlesScript("gamefavorites")), kLocalTitles);
}

TEST_F(ShippedPages, EmptyListsShowAHintThatIsNoEntry) {
  WriteList("gamelocal", "<games><!-- nothing yet --></games>");
  Show();
  EXPECT_EQ(Js(*left_, R"(return ["还没有收藏的游戏", "还没有下载的游戏"].map(h => {
      const e = [...document.querySelectorAll("body *")].find(x => x.innerText === h);
      if (!e) return h + " missing";
      const r = e.getBoundingClientRect();
      const at = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
      return h + (["gamefavorites", "gamelocal"].includes(at.className) ? " an entry" : " no entry");
    }).join("\n") + " " + document.querySelectorAll(".gamefavorites, .gamelocal").length)"),
            "还没有收藏的游戏 no entry\n还没有下载的游戏 no entry 0");
}

TEST_F(ShippedPages, AListThatCannotBeReadSaysSoAndStaysAsItWas) {
  const std::string cut = std::string(kFavorites).substr(0, 200);
  WriteList("gamefavorites", cut);
  WriteList("gamelocal", "");
  Show();
  EXPECT_EQ(Js(*left_, R"(return ["收藏列表无法读取", "还没有收藏的游戏", "下载列表无法读取", "还没有下载的游戏"]
      .map(h => h + " " + document.body.innerText.includes(h)).join("\n"))"),
            "收藏列表无法读取 true\n还没有收藏的游戏 false\n下载列表无法读取 true\n还没有下载的游戏 false");
  EXPECT_EQ(Js(*left_, "return String(document.querySelectorAll('.gamefavorites, .gamelocal').length)"), "0");
  EXPECT_EQ(ReadFile(data_->path() / "gamefavorites.xml"), cut);
  // Readable again, the list shows its entries and no longer says so.
  WriteList("gamefavorites", kFavorites);
  EXPECT_EQ(GetXml("gamefavorites.xml", "gamefavorites").json, "6");
  EXPECT_EQ(Js(*left_, "return String(document.body.innerText.includes('收藏列表无法读取'))"), "false");
}

TEST_F(ShippedPages, ALargeListIsDrawnWhole) {
  constexpr int kCount = 30000;
  std::string entries;
  for (int i = 0; i < kCount; ++i)
    entries += "<item><txt>游戏 " + std::to_string(i) + " &amp; &lt;b&gt;</txt><url><![CDATA[http://127.0.0.1:9/" +
               std::to_string(i) + "]]></url></item>\n";
  Show();
  // As the program writes a list, and with a comment at its end (which
  // only a full XML parser reads).
  for (const char* end : {"", "<!-- the end -->"}) {
    SCOPED_TRACE(*end ? "with a comment" : "as written");
    WriteList("gamefavorites",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<games>\n" + entries + end + "</games>\n");
    EXPECT_EQ(GetXml("gamefavorites.xml", "gamefavorites").json, std::to_string(kCount));
    // Every entry is there with its title, also those far out of sight; one
    // far down, scrolled to, is the element under the pointer.
    EXPECT_EQ(Js(*left_, R"(const all = document.getElementsByClassName("gamefavorites");
        return all.length + " " + [0, 199, 200, 401, 17777, 29999].map(i => all[i].innerText).join("|");)"),
              std::to_string(kCount) +
                  " 游戏 0 & <b>|游戏 199 & <b>|游戏 200 & <b>|游戏 401 & <b>|游戏 17777 & <b>|游戏 29999 & <b>");
    // Each that can be seen says its place in the file.
    EXPECT_EQ(Js(*left_, R"(const all = document.getElementsByClassName("gamefavorites");
        return [0, 199, 200, 399].map(i => all[i].getAttribute("data-place")).join();)"),
              "0,199,200,399");
    EXPECT_EQ(Js(*left_, R"(const e = document.getElementsByClassName("gamefavorites")[23456];
        // Scrolled to as a user scrolls: to the part of the list it lies in.
        const frames = () => new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)));
        let shown = e;
        while (!shown.getClientRects().length) shown = shown.parentElement;
        shown.scrollIntoView({block: "center"});
        await frames();
        e.scrollIntoView({block: "center"});
        await frames();
        const r = e.getBoundingClientRect();
        const at = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
        return (at === e) + " " + at.className + " " + at.innerText;)"),
              "true gamefavorites 游戏 23456 & <b>");
    EXPECT_EQ(Js(*left_, R"(return document.getElementsByClassName("gamefavorites")[23456].getAttribute("data-place");)"),
              "23456");
    EXPECT_EQ(Js(*left_, "return String(document.querySelectorAll('b').length)"), "0");
    Js(*left_, "scrollTo(0, 0);");
  }
}

TEST_F(ShippedPages, AFavouriteOpensItsWebAddressInANewWindow) {
  WriteList("gamefavorites", kFavorites);
  WriteList("gamelocal", kLocal);
  Show();
  std::vector<std::string> opened;
  left_->OnNewWindow2 = [&](const std::string& url) -> TWebBrowser* {
    opened.push_back(url);
    return nullptr;
  };
  // Clicks with the real pointer, as the user clicks, in order: an address
  // that is no web page, a downloaded game (left to the program), a double
  // click on a web address, then a click on another. Only the first click of
  // each of the last two asks for a window.
  auto click = [&](const std::string& list, const std::string& title, int clicks) {
    std::string at = Js(*left_, "const e = [...document.getElementsByClassName('" + list +
                                    "')].find(x => x.innerText === '" + title + R"(');
        const r = e.getBoundingClientRect();
        return Math.round(r.left + r.width / 2) + " " + Math.round(r.top + r.height / 2);)");
    int x = 0, y = 0;
    ASSERT_EQ(std::sscanf(at.c_str(), "%d %d", &x, &y), 2) << at;
    auto [sx, sy] = ScreenPoint(left_->Widget(), x, y);
    ASSERT_EQ(::Run({"xdotool", "mousemove", "--sync", std::to_string(sx), std::to_string(sy), "sleep", "0.2",
                     "click", "--repeat", std::to_string(clicks), "--delay", "80", "1"})
                  .status,
              0);
  };
  click("gamefavorites", "脚本地址", 1);
  click("gamelocal", "中文游戏", 1);
  click("gamefavorites", " a  b", 2);
  click("gamefavorites", "<b>粗体</b> & 中文", 1);
  ASSERT_TRUE(PumpUntil([&] { return opened.size() >= 2; })) << opened.size();
  EXPECT_EQ(opened, (std::vector<std::string>{"http://127.0.0.1:9/a?x=1&y=2", "http://127.0.0.1:9/c"}));
  EXPECT_EQ(Js(*left_, "return typeof pwned + ' ' + location.href"), "undefined orvix://data/left.html");
}

// The screenshot artifact: the header with live and dead buttons, the side
// list with a few entries, hostile titles among them shown as text.
TEST_F(ShippedPages, Screenshot) {
  WriteList("gamefavorites", kFavorites);
  WriteList("gamelocal", kLocal);
  Show();
  Js(*top_,
     "Back_active.style.display = ''; Back_inactive.style.display = 'none';"
     "Down_active.style.display = ''; Down_inactive.style.display = 'none';");
  // Fonts and every picture decoded, and a frame drawn since.
  for (TWebBrowser* b : {top_.get(), left_.get()})
    Js(*b, R"JS(await document.fonts.ready;
        const urls = new Set();
        for (const e of document.querySelectorAll("*"))
          for (const m of getComputedStyle(e).backgroundImage.matchAll(/url\("([^"]+)"\)/g)) urls.add(m[1]);
        await Promise.all([...urls].map(u => { const i = new Image(); i.src = u; return i.decode(); }));
        await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)));)JS");
  fs::path dir = fs::path(ORVIX_BINARY_DIR) / "test-artifacts";
  fs::create_directories(dir);
  std::string png = (dir / "side-pages.png").string();
  // Where each entry's text lies on the screen: from after its icon to its
  // right edge, the middle rows.
  GtkWidget* view = left_->Widget();
  std::string at = Js(*left_, R"(return [...document.querySelectorAll(".gamefavorites, .gamelocal")].map(e => {
      const r = e.getBoundingClientRect();
      return [r.left + 22, r.top + 6, r.width - 26, r.height - 12].map(Math.round).join(" ");
    }).join("\n");)");
  std::vector<std::array<int, 4>> entries;
  for (std::size_t from = 0; from < at.size();) {
    std::size_t to = std::min(at.find('\n', from), at.size());
    std::array<int, 4> e{};
    ASSERT_EQ(std::sscanf(at.substr(from, to - from).c_str(), "%d %d %d %d", &e[0], &e[1], &e[2], &e[3]), 4) << at;
    auto [sx, sy] = ScreenPoint(view, e[0], e[1]);
    entries.push_back({sx, sy, e[2], e[3]});
    from = to + 1;
  }
  // All eight loaded entries are there, each on screen.
  ASSERT_EQ(entries.size(), 8u) << at;
  // Taken until it shows the side list's colour at its foot, below the
  // entries, and every entry's text drawn (pixels darker than the list's
  // light background): the pages are painted.
  auto [x, y] =
      ScreenPoint(view, gtk_widget_get_allocated_width(view) / 2, gtk_widget_get_allocated_height(view) - 10);
  std::string crop = "1x1+" + std::to_string(x) + "+" + std::to_string(y);
  std::string unpainted;
  EXPECT_TRUE(PumpUntil([&] {
    if (::Run({"import", "-window", "root", png}).status != 0) return false;
    RunResult pixel = ::Run({"convert", png, "-crop", crop, "-depth", "8", "txt:-"});
    if (pixel.out.find("#D3C6E1") == std::string::npos) return false;
    unpainted.clear();
    for (const auto& e : entries)
      if (DarkPixels(png, e[0], e[1], e[2], e[3]) < 10)
        unpainted += " " + std::to_string(e[0]) + "," + std::to_string(e[1]);
    return unpainted.empty();
  })) << "the side list is not painted in " << png << "; entries without text at" << unpainted;
}

}  // namespace
