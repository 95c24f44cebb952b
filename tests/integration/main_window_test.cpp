/*
 * Puts a real main window on the X display and checks how it starts, how it is laid out at two
 * sizes and how its status bar answers the mouse. Each suite loads one configuration from a folder
 * of its own making, and each test builds a fresh window on it, which the global MainForm names
 * until the test ends. Tests that depend on positions first wait in SizedTo for the layout to
 * settle. The pointer tests then send events with xdotool and pump the GTK loop before they look
 * at cursors or at what the recording browser was started with.
 */
#include "app/F_MainForm.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/ApplicationTitle.h"
#include "app/LayoutRules.h"
#include "config/U_Config.h"
#include "tests/integration/GtkPump.h"
#include "tests/support/Process.h"
#include "tests/support/RecordingBrowser.h"
#include "tests/support/TempDir.h"

namespace {

// Widget position relative to another, as GTK laid it out.
std::pair<int, int> Offset(Gtk::Widget& w, Gtk::Widget& to) {
  int x = 0, y = 0;
  // Both widgets must be realized and lie in the same toplevel, so the form has to be shown before
  // this is called.
  w.translate_coordinates(to, 0, 0, x, y);
  return {x, y};
}

class MainWindow : public ::testing::Test {
 protected:
  // Runs once per suite, so a fixture derived from this one runs it again; the static folder is
  // then reused.
  static void SetUpTestSuite() {
    // The configuration of a program folder of the test's own: home page
    // empty, so the home tab stays blank.
    static TempDir dir;
    std::filesystem::create_directories(dir / "Data");
    WriteFile(dir / "Data" / "Config.dat",
              "[System]\nSoftName=游戏盒子测试\nUpdatePath=\nHomePage=\nReportURL=about:blank\nCheckURL=\n");
    // An empty file stands in for the program: TConfig gets its path, and Data lies beside it.
    WriteFile(dir / "orvix", "");
    Config = new TConfig((dir / "orvix").string());
  }
  void SetUp() override {
    form = std::make_unique<TMainForm>();
    // Set before show(), so the global already names this window when its first events run.
    MainForm = form.get();
    form->show();
  }
  void TearDown() override {
    // Cleared before the form is destroyed, so the global never points to a dead window.
    MainForm = nullptr;
    form.reset();
  }
  // The bottom panel must have the new width as well as the window, so that offsets read next come
  // from the new layout. False if the size does not come before PumpUntil gives up.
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
      // Each browser overhangs its panel by 2 px on every side: the left one, in a panel 170 wide,
      // is 174 wide and starts at -2.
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
    // The expected top follows from the panel's present height, so the same check serves both
    // window sizes.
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
  // 958 - 732 = 226 is the icon's distance from the right edge, which must stay the same: x is 734
  // at a width of 960 and 574 at 800.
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

namespace {
// The cursor that shows at a point of the screen: that of the innermost
// window of the test process under it, or of the nearest window around it
// that sets one. Null: the default arrow.
GdkCursor* CursorAt(int x, int y) {
  // A move that fails counts as no cursor, so the cases that expect the hand fail.
  if (::Run({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y)}).status != 0) return nullptr;
  // GTK has to handle the motion first, since a cursor may be set in answer to it.
  PumpFor(std::chrono::milliseconds(150));
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
  for (GdkWindow* w = gdk_device_get_window_at_position(pointer, nullptr, nullptr); w; w = gdk_window_get_parent(w))
    if (GdkCursor* c = gdk_window_get_cursor(w)) return c;
  return nullptr;
}

// One call may chain several xdotool commands, sleeps included, so that a whole drag runs in order
// in one process.
bool Xdotool(std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  return ::Run(args).status == 0;
}

// The browser is in place before the window exists: the desktop's list of
// programs is read once, at its first use.
class StatusBarLinks : public MainWindow {
 protected:
  // Built with the fixture, hence before SetUp creates the form, and destroyed only after TearDown
  // has dropped it.
  RecordingBrowser browser;
};
}  // namespace

TEST_F(MainWindow, TheHandShowsOverTheStatusBarLinksAlone) {
  ASSERT_TRUE(SizedTo(960, 680));
  struct Case {
    const char* name;
    Gtk::Widget* widget;
    int dx, dy;  // a point of the widget; -1: its centre
    bool hand;
  } cases[] = {
      {"img_update", &form->img_update_box, -1, -1, true},
      {"lbl_update", &form->lbl_update_box, -1, -1, true},
      {"img_wave", &form->volume.img_wave, -1, -1, true},
      {"img_home", &form->img_home_box, -1, -1, true},
      {"lbl_home", &form->lbl_home_box, -1, -1, true},
      {"img_report", &form->img_report_box, -1, -1, true},
      {"lbl_report", &form->lbl_report_box, -1, -1, true},
      {"lbl_softversion", &form->lbl_softversion, -1, -1, false},
      {"tb_wave", &form->volume.tb_wave, -1, -1, false},
      {"the bar between the links", &form->pnl_bottom, 400, 10, false},
      {"the bar left of the version", &form->pnl_bottom, 2, 10, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto [x, y] = WidgetScreenPoint(GTK_WIDGET(c.widget->gobj()), c.dx, c.dy);
    ASSERT_GE(x, 0);
    // The hand is told from the arrow by whether any window under the point sets a cursor.
    EXPECT_EQ(CursorAt(x, y) != nullptr, c.hand);
  }
}

TEST_F(StatusBarLinks, ActOnAPressAndReleaseOverThemAlone) {
  // Config is shared by the tests of the suite, so its addresses are put back at the end.
  const std::string saved[] = {Config->UpdatePath, Config->HomePage, Config->ReportURL};
  // Changed after SetUp has built the window, so a click must take its address from Config as it
  // happens.
  Config->UpdatePath = "http://127.0.0.1:9/update";
  Config->HomePage = "http://127.0.0.1:9/home";
  Config->ReportURL = "http://127.0.0.1:9/report";
  ASSERT_TRUE(SizedTo(960, 680));
  struct Case {
    const char* name;
    Gtk::Widget* widget;
    const char* address;
  } cases[] = {
      {"img_update", &form->img_update_box, "http://127.0.0.1:9/update"},
      {"lbl_update", &form->lbl_update_box, "http://127.0.0.1:9/update"},
      {"img_home", &form->img_home_box, "http://127.0.0.1:9/home"},
      {"lbl_home", &form->lbl_home_box, "http://127.0.0.1:9/home"},
      {"img_report", &form->img_report_box, "http://127.0.0.1:9/report"},
      {"lbl_report", &form->lbl_report_box, "http://127.0.0.1:9/report"},
  };
  std::string expected;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto [x, y] = WidgetScreenPoint(GTK_WIDGET(c.widget->gobj()));
    ASSERT_GE(x, 0);
    // Pressed, dragged 400 px away, released there: no click.
    ASSERT_TRUE(Xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y), "sleep", "0.2", "mousedown",
                         "1", "mousemove", "--sync", std::to_string(x), std::to_string(y - 400), "sleep", "0.2",
                         "mouseup", "1"}));
    // Leaves time for a start wrongly caused by the drag to be recorded before the real click.
    PumpFor(std::chrono::milliseconds(300));
    // Pressed and released over it: one start with its address.
    ASSERT_TRUE(ClickWidget(GTK_WIDGET(c.widget->gobj())));
    // The record grows over the whole test, so the expected text does too: after the second case
    // it holds two starts. A start caused by a drag would add a third and break the comparison.
    expected += "argc=1\narg=" + std::string(c.address) + "\n";
    // Waits by length alone, so that a wrong or surplus start ends the wait as well and the exact
    // comparison below reports it.
    EXPECT_TRUE(PumpUntil([&] { return browser.Launches().size() >= expected.size(); }, std::chrono::seconds(10)));
    EXPECT_EQ(browser.Launches(), expected);
  }
  Config->UpdatePath = saved[0];
  Config->HomePage = saved[1];
  Config->ReportURL = saved[2];
}
