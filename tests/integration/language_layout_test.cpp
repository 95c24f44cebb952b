// The main window in each language at its minimum size: its texts come from
// the catalogue the language chooses, and none is cut or runs into its
// neighbour (the English ones are longer), in the status bar as in the
// header and side pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <vector>

#include "app/F_MainForm.h"
#include "config/ProgramPaths.h"
#include "config/Translation.h"
#include "config/U_Config.h"
#include "platform/PlayerViews.h"
#include "tests/integration/GtkPump.h"
#include "tests/integration/WebKitWait.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "update/F_UpdateHint.h"

namespace {

struct Language {
  const char* lang;  // LANG
  const char* catalogue;
  const char* update, *collect, *favourites;  // a text of the status bar, the header, the side list
  const char* badName;                        // the player page's notice of a bad movie name
};

// Named by its locale in test listings (not as a dump of its bytes).
void PrintTo(const Language& l, std::ostream* os) { *os << l.lang; }

class LanguageLayout : public ::testing::TestWithParam<Language> {
 protected:
  void SetUp() override {
    lang_.emplace("LANG", GetParam().lang);
    ASSERT_EQ(StartTranslation(LocaleDir()), GetParam().catalogue);
    std::filesystem::create_directories(dir / "Data");
    WriteFile(dir / "Data" / "Config.dat",
              "[System]\nSoftName=游戏盒子\nUpdatePath=\nHomePage=\nReportURL=about:blank\nCheckURL=\n");
    WriteFile(dir / "orvix", "");
    saved_ = Config;
    config_ = std::make_unique<TConfig>((dir / "orvix").string());
    Config = config_.get();
    form = std::make_unique<TMainForm>();
    MainForm = form.get();
    form->show();
    form->resize(800, 600);
    ASSERT_TRUE(PumpUntil([&] {
      return form->get_allocated_width() == 800 && form->get_allocated_height() == 600 &&
             form->pnl_bottom.get_allocated_width() == 800 && form->wb_top->ReadyStateComplete() &&
             form->wb_left->ReadyStateComplete();
    }));
  }
  void TearDown() override {
    MainForm = nullptr;
    form.reset();
    Config = saved_;
    // Back to the harness's language for whatever runs next.
    language_.reset();
    lang_.reset();
    StartTranslation(LocaleDir());
  }

  TempDir dir;
  std::unique_ptr<TMainForm> form;

 private:
  std::optional<ScopedEnv> language_{std::in_place, "LANGUAGE", std::nullopt};
  std::optional<ScopedEnv> lang_;
  TConfig* saved_ = nullptr;
  std::unique_ptr<TConfig> config_;
};

struct Placed {
  const char* name;
  Gtk::Widget* w;
  bool text;
  int left = 0, right = 0;
};

}  // namespace

TEST_P(LanguageLayout, EveryTextShowsWholeAtTheMinimumSize) {
  const Language& l = GetParam();
  EXPECT_EQ(form->lbl_update.get_text(), l.update);

  // The status bar: every text as wide as it needs, nothing overlapping,
  // everything inside the bar.
  std::vector<Placed> items = {
      {"lbl_softversion", &form->lbl_softversion, true}, {"img_update", &form->img_update_box, false},
      {"lbl_update", &form->lbl_update_box, true},       {"img_wave", &form->volume.img_wave, false},
      {"tb_wave", &form->volume.tb_wave, false},          {"img_home", &form->img_home_box, false},
      {"lbl_home", &form->lbl_home_box, true},            {"img_report", &form->img_report_box, false},
      {"lbl_report", &form->lbl_report_box, true},
  };
  for (Placed& p : items) {
    int x = 0, y = 0;
    ASSERT_TRUE(p.w->translate_coordinates(form->pnl_bottom, 0, 0, x, y)) << p.name;
    p.left = x;
    p.right = x + p.w->get_allocated_width();
    if (p.text) {
      int minimum = 0, natural = 0;
      p.w->get_preferred_width(minimum, natural);
      EXPECT_GE(p.w->get_allocated_width(), natural) << p.name << " is cut";
    }
  }
  std::sort(items.begin(), items.end(), [](const Placed& a, const Placed& b) { return a.left < b.left; });
  for (std::size_t i = 1; i < items.size(); ++i)
    EXPECT_LE(items[i - 1].right, items[i].left) << items[i - 1].name << " runs into " << items[i].name;
  EXPECT_LE(items.back().right, 800) << items.back().name;

  // The header: its texts in the language, the bar's buttons all inside it.
  JsOutcome header = RunJs(form->wb_top->View(),
                           "const bar = document.querySelector('.bar');"
                           "return [document.getElementById('Collect').textContent,"
                           " bar.scrollWidth <= bar.clientWidth,"
                           " document.getElementById('BossKey').getBoundingClientRect().right <="
                           "   bar.getBoundingClientRect().right].join('|');");
  ASSERT_TRUE(header.ok) << header.error;
  EXPECT_EQ(header.value, std::string(l.collect) + "|true|true");
  // With the side list shown as folded, the header's other label fits too.
  JsOutcome folded = RunJs(form->wb_top->View(),
                           "document.getElementById('Retract_leftBar').style.display = 'none';"
                           "document.getElementById('Open_leftBar').style.display = '';"
                           "const bar = document.querySelector('.bar');"
                           "return String(bar.scrollWidth <= bar.clientWidth);");
  EXPECT_EQ(folded.value, "true");

  // The side list: its texts in the language, nothing wider than the list.
  JsOutcome side = RunJs(form->wb_left->View(),
                         "const root = document.documentElement;"
                         "return [document.getElementById('favorites-head').textContent,"
                         " root.scrollWidth <= root.clientWidth].join('|');");
  ASSERT_TRUE(side.ok) << side.error;
  EXPECT_EQ(side.value, std::string(l.favourites) + "|true");
}

// The update balloon draws its text itself: the text lies inside the box,
// clear of its border on both sides.
TEST_P(LanguageLayout, TheUpdateBalloonsTextFitsItsBox) {
  auto surface = DrawUpdateHintBitmap();
  ASSERT_EQ(surface->get_width(), TUpdateHintForm::Width);
  const unsigned char* data = surface->get_data();
  const int stride = surface->get_stride();
  int left = TUpdateHintForm::Width, right = -1;
  // The text's band: below the icon, above the box's rounded bottom corners
  // (from y 49.5).
  for (int y = 28; y < 50; ++y)
    for (int x = 0; x < TUpdateHintForm::Width; ++x) {
      const auto* px = reinterpret_cast<const std::uint32_t*>(data + y * stride) + x;
      const int r = (*px >> 16) & 0xFF, g = (*px >> 8) & 0xFF;
      // Any ink of the text, its antialiased edges included; the border is
      // the outermost column on each side.
      if (r < 224 && g < 224 && x > 0 && x < TUpdateHintForm::Width - 1) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  ASSERT_GE(right, 0) << "no text drawn";
  EXPECT_GE(left, 4);
  EXPECT_LE(right, TUpdateHintForm::Width - 5) << "the text runs to the border";
}

// The player page's notices come from the same catalogue.
TEST_P(LanguageLayout, ThePlayerPageTellsInTheLanguage) {
  TWebPageEx* page = form->pager_games->AddPage("", true);
  BindKeptGame(page->Browser->View(), "../x.swf");
  page->Browser->Navigate("orvix://player/swf.htm?%2E%2E%2Fx.swf");
  WebKitWebView* view = page->Browser->View();
  ASSERT_TRUE(PumpUntil([&] { return page->Browser->ReadyStateComplete(); }));
  JsOutcome told = RunJs(view, "return [document.getElementById('message').textContent, document.documentElement.lang].join('|');");
  ASSERT_TRUE(told.ok) << told.error;
  EXPECT_EQ(told.value, std::string(GetParam().badName) + "|" + (GetParam().catalogue[0] ? "en" : "zh-CN"));
}

INSTANTIATE_TEST_SUITE_P(Languages, LanguageLayout,
                         ::testing::Values(Language{"C.UTF-8", "", "检查更新", "收藏", "收藏的游戏",
                                                    "无法打开这个游戏：游戏文件的名字无效。"},
                                           Language{"en_US.UTF-8", "en", "Check for updates", "Collect",
                                                    "Favourite games",
                                                    "This game cannot be opened: the name of its file is not valid."}),
                         [](const auto& info) { return std::string(info.param.catalogue[0] ? "English" : "Chinese"); });
