#pragma once
// A real main window on a desktop of the test's own (openbox, and trayer
// when asked), with the tray icon and the event filter installed as the
// program installs them, and a game page from a loopback server as its home
// tab. Header-only: the support library also goes into the unit tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/F_MainForm.h"
#include "app/MessageFilter.h"
#include "app/TrayIcon.h"
#include "config/U_Config.h"
#include "tests/integration/GtkPump.h"
#include "tests/integration/WebKitWait.h"
#include "tests/support/HttpServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TrayHost.h"

using namespace std::chrono_literals;

// The X window of a realised widget (X's headers stay out of the tests).
unsigned long XidOf(GtkWidget* w);

// A page that counts the mouse events it sees, by button, and the context
// menu requests, with two text fields.
inline const char* const kCountingPage = R"HTML(<!doctype html>
<html><head><title>Game</title><meta charset="utf-8"></head>
<body style="margin:0;background:#00ff00;height:100vh">
<input id="first" style="margin:40px"><input id="second">
<script>
window.seen = {down0: 0, up0: 0, down2: 0, up2: 0, menu: 0};
addEventListener('mousedown', e => { window.seen['down' + e.button]++; }, true);
addEventListener('mouseup', e => { window.seen['up' + e.button]++; }, true);
addEventListener('contextmenu', () => { window.seen.menu++; }, true);
</script></body></html>)HTML";

// The same counters, put into a page the program ships (header, side list);
// run again, it sets them back to zero.
inline const char* const kCountingScript = R"JS(
const first = !window.seen;
window.seen = {down0: 0, up0: 0, down2: 0, up2: 0, menu: 0};
if (first) {
addEventListener('mousedown', e => { window.seen['down' + e.button]++; }, true);
addEventListener('mouseup', e => { window.seen['up' + e.button]++; }, true);
addEventListener('contextmenu', () => { window.seen.menu++; }, true);
}
return 'ok';)JS";

struct ShellOptions {
  bool trayHost = true;
  std::string softName = "游戏盒子测试";
};

class ShellTest : public ::testing::Test {
 protected:
  void Start(ShellOptions o = {}) {
    server.Add("/game.html", "text/html", kCountingPage);
    std::filesystem::create_directories(dir / "Data");
    WriteFile(dir / "Data" / "Config.dat", "[System]\nSoftName=" + o.softName +
                                               "\nUpdatePath=\nHomePage=" + server.Url("/game.html") +
                                               "\nReportURL=about:blank\nCheckURL=\n");
    WriteFile(dir / "orvix", "");
    savedConfig_ = Config;
    config_ = std::make_unique<TConfig>((dir / "orvix").string());
    Config = config_.get();
    wm = std::make_unique<ScopedWindowManager>();
    if (o.trayHost) trayer = std::make_unique<ScopedTrayer>();

    form = std::make_unique<TMainForm>();
    MainForm = form.get();
    // As the program does: the icon during construction, the filter once
    // the window exists, the icon removed by the window's close.
    if (!TTrayIcon::Current()) ownTray_ = std::make_unique<TTrayIcon>(*form);
    tray = TTrayIcon::Current();
    closing_ = form->signal_delete_event().connect([this](GdkEventAny*) {
      ++closeRequests;
      tray->Remove();
      return true;
    });
    InstallMessageFilter();
    form->show();
    ASSERT_TRUE(PumpUntil([&] { return Viewable(xid()); }));
    TWebBrowser* game = form->pager_games->ActivePage()->Browser.get();
    ASSERT_TRUE(PumpUntil([&] { return game->ReadyStateComplete(); })) << game->LocationURL();
    // The side pages too: a script run into one still loading is lost with
    // the document it ran in.
    ASSERT_TRUE(PumpUntil([&] { return form->wb_top->ReadyStateComplete() && form->wb_left->ReadyStateComplete(); }));
    if (o.trayHost) {
      ASSERT_TRUE(PumpUntil([&] { return tray->Embedded() && TrayIconRect(); }));
    }
  }

  void TearDown() override {
    RemoveMessageFilter();
    closing_.disconnect();
    ownTray_.reset();
    MainForm = nullptr;
    form.reset();
    trayer.reset();
    wm.reset();
    Config = savedConfig_;
  }

  unsigned long xid() { return XidOf(GTK_WIDGET(form->gobj())); }
  WebKitWebView* GameView() { return form->pager_games->ActivePage()->Browser->View(); }
  // The page's counters as JSON.
  std::string Seen(WebKitWebView* view) { return RunJs(view, "return JSON.stringify(window.seen);").value; }

  // Shown on screen, in a normal state.
  bool Shown() { return form->get_visible() && Viewable(xid()) && WmState(xid()) == "Normal"; }
  // Gone from the screen and from the window manager's list.
  bool Hidden() { return !form->get_visible() && !Viewable(xid()) && !ClientListed(xid()); }
  bool Minimised() { return WmState(xid()) == "Iconic" && !Viewable(xid()) && ClientListed(xid()); }
  bool PumpUntilShown() {
    return PumpUntil([&] { return Shown(); }, 10s);
  }
  bool PumpUntilHidden() {
    return PumpUntil([&] { return Hidden(); }, 10s);
  }
  bool PumpUntilMinimised() {
    return PumpUntil([&] { return Minimised(); }, 10s);
  }

  // Keys through the X server, to the window that has the focus.
  static void Keys(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    ASSERT_EQ(::Run(args, {}, 20s).status, 0);
    PumpFor(300ms);
  }
  // A point of a realised widget on the screen; by default its centre.
  static std::pair<int, int> ScreenPoint(GtkWidget* w, int dx = -1, int dy = -1) {
    int ox = 0, oy = 0;
    gdk_window_get_origin(gtk_widget_get_window(w), &ox, &oy);
    GtkAllocation a;
    gtk_widget_get_allocation(w, &a);
    if (!gtk_widget_get_has_window(w)) ox += a.x, oy += a.y;
    return {ox + (dx < 0 ? a.width / 2 : dx), oy + (dy < 0 ? a.height / 2 : dy)};
  }
  // Clicks the centre of a widget with `button`.
  static bool ClickWith(GtkWidget* w, int button) {
    auto [x, y] = ScreenPoint(w);
    return ::Run({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "sleep", "0.2", "click",
                  std::to_string(button)})
               .status == 0;
  }

  TempDir dir;
  HttpServer server;
  std::unique_ptr<ScopedWindowManager> wm;
  std::unique_ptr<ScopedTrayer> trayer;
  std::unique_ptr<TMainForm> form;
  TTrayIcon* tray = nullptr;
  int closeRequests = 0;

 private:
  TConfig* savedConfig_ = nullptr;
  std::unique_ptr<TConfig> config_;
  std::unique_ptr<TTrayIcon> ownTray_;
  sigc::connection closing_;
};
