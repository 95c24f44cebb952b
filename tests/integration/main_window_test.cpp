#include "app/F_MainForm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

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

namespace {
struct Rgb {
  double r = 0, g = 0, b = 0;
};
double Luminance(const Rgb& c) {
  auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}
// The contrast ratio of two colours, 1 (none) to 21 (black on white).
double Contrast(const Rgb& a, const Rgb& b) {
  double la = Luminance(a), lb = Luminance(b);
  if (la < lb) std::swap(la, lb);
  return (la + 0.05) / (lb + 0.05);
}
std::string Hex(const Rgb& c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", int(std::lround(c.r * 255)), int(std::lround(c.g * 255)),
                int(std::lround(c.b * 255)));
  return buf;
}

void MappedLabels(GtkWidget* w, std::vector<GtkWidget*>& out) {
  if (!gtk_widget_get_mapped(w)) return;
  if (GTK_IS_LABEL(w) && !gtk_label_get_text(GTK_LABEL(w))[0]) return;
  if (GTK_IS_LABEL(w)) out.push_back(w);
  if (GTK_IS_CONTAINER(w))
    gtk_container_forall(
        GTK_CONTAINER(w), [](GtkWidget* c, gpointer all) { MappedLabels(c, *static_cast<std::vector<GtkWidget*>*>(all)); },
        &out);
}

// What lies under a label: the middle (by luminance) of the pixels along
// the edge of its place, where its text does not reach.
Rgb BackgroundOf(GtkWidget* label, GtkWidget* top, cairo_surface_t* shot) {
  int x = 0, y = 0;
  gtk_widget_translate_coordinates(label, top, 0, 0, &x, &y);
  const int w = gtk_widget_get_allocated_width(label), h = gtk_widget_get_allocated_height(label);
  const unsigned char* data = cairo_image_surface_get_data(shot);
  const int stride = cairo_image_surface_get_stride(shot);
  std::vector<Rgb> edge;
  auto at = [&](int px, int py) {
    const auto* p = data + py * stride + px * 4;  // ARGB32, little-endian: B G R A
    edge.push_back({p[2] / 255.0, p[1] / 255.0, p[0] / 255.0});
  };
  for (int i = 0; i < w; ++i) at(x + i, y), at(x + i, y + h - 1);
  for (int j = 0; j < h; ++j) at(x, y + j), at(x + w - 1, y + j);
  std::sort(edge.begin(), edge.end(), [](const Rgb& a, const Rgb& b) { return Luminance(a) < Luminance(b); });
  return edge[edge.size() / 2];
}
}  // namespace

// The window fixes its own backgrounds (the lavender tab strip, the purple
// status bar and fold bar), so it must fix the text on them too: a dark
// theme's light text would vanish there.
TEST_F(MainWindow, EveryTextOfTheWindowReadsOnItsBackgroundUnderLightAndDarkThemes) {
  GtkSettings* settings = gtk_settings_get_default();
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "Adwaita:dark" : "Adwaita");
    g_object_set(settings, "gtk-theme-name", "Adwaita", "gtk-application-prefer-dark-theme", dark, nullptr);
    form.reset();
    form = std::make_unique<TMainForm>();
    MainForm = form.get();
    form->show();
    TWebPageEx* blank = form->pager_games->AddPage("about:blank", true);  // an active tab beside the inactive home tab
    ASSERT_TRUE(SizedTo(960, 680));
    // Loaded: the tabs' loading signs are gone and the tab row keeps its size.
    ASSERT_TRUE(PumpUntil([&] { return !blank->Loading() && !form->pager_games->Page(0)->Loading(); }));
    PumpFor(std::chrono::milliseconds(200));
    GtkWidget* top = GTK_WIDGET(form->gobj());
    cairo_surface_t* shot = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 960, 680);
    cairo_t* cr = cairo_create(shot);
    gtk_widget_draw(top, cr);
    cairo_destroy(cr);
    cairo_surface_flush(shot);

    std::vector<GtkWidget*> labels;
    MappedLabels(top, labels);
    int tabLabels = 0;
    for (GtkWidget* l : labels) {
      GtkStyleContext* style = gtk_widget_get_style_context(l);
      GdkRGBA c;
      gtk_style_context_get_color(style, gtk_style_context_get_state(style), &c);
      const Rgb bg = BackgroundOf(l, top, shot);
      // A translucent colour shows mixed with what is under it.
      const Rgb text{c.red * c.alpha + bg.r * (1 - c.alpha), c.green * c.alpha + bg.g * (1 - c.alpha),
                     c.blue * c.alpha + bg.b * (1 - c.alpha)};
      EXPECT_GE(Contrast(text, bg), 3.0) << "\"" << gtk_label_get_text(GTK_LABEL(l)) << "\": " << Hex(text)
                                         << " on " << Hex(bg);
      if (gtk_widget_is_ancestor(l, GTK_WIDGET(form->pager_games->gobj()))) ++tabLabels;
    }
    EXPECT_EQ(tabLabels, 2);
    cairo_surface_destroy(shot);
  }
  g_object_set(settings, "gtk-application-prefer-dark-theme", FALSE, nullptr);
}
