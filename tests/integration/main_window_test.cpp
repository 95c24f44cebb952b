#include "app/F_MainForm.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/ApplicationTitle.h"
#include "app/LayoutRules.h"
#include "config/U_Config.h"
#include "tests/integration/GtkPump.h"
#include "tests/support/TempDir.h"

namespace {

// Widget position relative to another, as GTK laid it out.
std::pair<int, int> Offset(Gtk::Widget& w, Gtk::Widget& to) {
  int x = 0, y = 0;
  w.translate_coordinates(to, 0, 0, x, y);
  return {x, y};
}

class MainWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The configuration of a program folder of the test's own: home page
    // empty, so the home tab stays blank.
    static TempDir dir;
    std::filesystem::create_directories(dir / "Data");
    WriteFile(dir / "Data" / "Config.dat",
              "[System]\nSoftName=游戏盒子测试\nUpdatePath=\nHomePage=\nReportURL=about:blank\nCheckURL=\n");
    WriteFile(dir / "orvix", "");
    Config = new TConfig((dir / "orvix").string());
  }
  void SetUp() override {
    form = std::make_unique<TMainForm>();
    MainForm = form.get();
    form->show();
  }
  void TearDown() override {
    MainForm = nullptr;
    form.reset();
  }
  bool SizedTo(int w, int h) {
    return PumpUntil([&] {
      return form->get_allocated_width() == w && form->get_allocated_height() == h &&
             form->pnl_bottom.get_allocated_width() == w;
    });
  }
  void ExpectLayoutRules() {
    for (auto [browser, panel] : {std::pair{form->wb_left.get(), static_cast<Gtk::Widget*>(form->pnl_left.get())},
                                  std::pair{form->wb_top.get(), static_cast<Gtk::Widget*>(form->pnl_top.get())}}) {
      Gtk::Widget* b = Glib::wrap(browser->Widget());
      auto [x, y] = Offset(*b, *panel);
      EXPECT_EQ(x, -2);
      EXPECT_EQ(y, -2);
      EXPECT_EQ(b->get_allocated_width(), panel->get_allocated_width() + 4);
      EXPECT_EQ(b->get_allocated_height(), panel->get_allocated_height() + 4);
    }
    EXPECT_EQ(form->pnl_left->get_allocated_width(), 170);
    EXPECT_EQ(form->pnl_split->get_allocated_width(), 10);
    EXPECT_EQ(form->pnl_top->get_allocated_height(), 35);
    EXPECT_EQ(form->pnl_bottom.get_allocated_height(), 20);
    auto [bx, by] = Offset(*form->btn_split, *form->pnl_split);
    EXPECT_EQ(bx, 0);
    EXPECT_EQ(by, SplitButtonTop(form->pnl_split->get_allocated_height(), 80));
    EXPECT_EQ(form->btn_split->get_allocated_height(), 80);
  }

  std::unique_ptr<TMainForm> form;
};

}  // namespace

TEST_F(MainWindow, StartsWithCaptionVersionAndTheHomeTab) {
  EXPECT_EQ(form->get_title(), "游戏盒子测试");
  EXPECT_EQ(ApplicationTitle(), "游戏盒子测试");
  EXPECT_EQ(form->lbl_softversion.get_text(), "主程序版本：" + Config->Version);
  ASSERT_EQ(form->pager_games->PageCount(), 1);
  EXPECT_FALSE(form->pager_games->Page(0)->ShowClose());
  EXPECT_EQ(form->wb_top->LocationURL(), "orvix://data/top.html");
  EXPECT_EQ(form->wb_left->LocationURL(), "orvix://data/left.html");
}

TEST_F(MainWindow, LayoutHoldsAtDesignAndMinimumSize) {
  ASSERT_TRUE(SizedTo(960, 680));
  ExpectLayoutRules();
  auto [homeX, homeY] = Offset(form->img_home_box, form->pnl_bottom);
  auto [verX, verY] = Offset(form->lbl_softversion, form->pnl_bottom);
  EXPECT_EQ(homeX, 960 - (958 - 732));
  EXPECT_EQ(verX, 6);

  form->resize(800, 600);
  ASSERT_TRUE(SizedTo(800, 600));
  ExpectLayoutRules();
  // Right-anchored items follow the right edge; left-anchored ones stay.
  EXPECT_EQ(Offset(form->img_home_box, form->pnl_bottom).first, 800 - (958 - 732));
  EXPECT_EQ(Offset(form->lbl_report_box, form->pnl_bottom).first, 800 - (958 - 882));
  EXPECT_EQ(Offset(form->lbl_softversion, form->pnl_bottom).first, 6);
  EXPECT_EQ(Offset(form->lbl_update_box, form->pnl_bottom).first, 213);
}
