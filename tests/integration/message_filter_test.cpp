// The application's event filter over a real main window: real key and
// pointer events from the X server (xdotool), real pages that count what
// reaches them.
#include <gtkmm/messagedialog.h>

#include "app/MessageBox.h"
#include "tests/integration/ShellFixture.h"

namespace {
class MessageFilter : public ShellTest {
 protected:
  void TearDown() override {
    OnSideListMouse = nullptr;
    OnFoldBarMotion = nullptr;
    ShellTest::TearDown();
  }
  // Puts the keyboard focus into the game page with a real click.
  void FocusGamePage() {
    ASSERT_TRUE(ClickWidget(GTK_WIDGET(GameView()), 100, 100));
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_has_focus(GTK_WIDGET(GameView())); }, 10s));
  }
  // Control held while B goes down and comes up again: the boss key.
  static void BossKey() {
    Keys({"keydown", "ctrl+b"});
    Keys({"keyup", "b"});
    Keys({"keyup", "ctrl"});
  }
  // Whether a page saw a right-button press and a context menu.
  bool SawRightClick(WebKitWebView* view) {
    std::string seen = Seen(view);
    return seen.find(R"("down2":1)") != std::string::npos && seen.find(R"("menu":1)") != std::string::npos;
  }
  std::string Value(const char* id) {
    return RunJs(GameView(), std::string("return document.getElementById('") + id + "').value;").value;
  }
};

const std::string kNothingSeen = R"({"down0":0,"up0":0,"down2":0,"up2":0,"menu":0})";
const std::string kLeftClickSeen = R"({"down0":1,"up0":1,"down2":0,"up2":0,"menu":0})";

}  // namespace

TEST_F(MessageFilter, BossKeyHidesOnTheReleaseOfBWithControlHeld) {
  Start();
  FocusGamePage();
  // Held down, then B released after Control: not the boss key.
  Keys({"keydown", "ctrl+b"});
  PumpFor(500ms);
  EXPECT_TRUE(Shown());
  Keys({"keyup", "ctrl"});
  Keys({"keyup", "b"});
  EXPECT_TRUE(Shown());

  BossKey();
  ASSERT_TRUE(PumpUntilHidden());
  // While hidden it changes nothing; the tray icon brings the window back.
  BossKey();
  EXPECT_TRUE(Hidden());
  ASSERT_TRUE(ClickTrayIcon(1));
  EXPECT_TRUE(PumpUntilShown());
}

TEST_F(MessageFilter, NothingIsActedOnWhileAModalDialogIsOpen) {
  Start();
  Gtk::MessageDialog dialog(*form, "modal", false, Gtk::MESSAGE_OTHER, Gtk::BUTTONS_OK, true);
  dialog.show();
  ASSERT_TRUE(PumpUntil([&] { return dialog.has_toplevel_focus(); }, 10s));
  BossKey();
  EXPECT_TRUE(Shown());
  dialog.hide();
  FocusGamePage();
  BossKey();
  EXPECT_TRUE(PumpUntilHidden());
}

// The program's own box returns at once and holds the window until the user
// answers it (here with Escape, as with its button); then it tells so.
TEST_F(MessageFilter, TheProgramsMessageBoxHoldsTheWindowUntilItIsAnswered) {
  Start();
  int closed = 0;
  ShowMessageBox("模态", form.get(), [&] { ++closed; });
  EXPECT_EQ(closed, 0);
  auto shown = [] {
    for (Gtk::Window* w : Gtk::Window::list_toplevels())
      if (auto* box = dynamic_cast<Gtk::MessageDialog*>(w); box && box->get_mapped()) return box;
    return static_cast<Gtk::MessageDialog*>(nullptr);
  };
  ASSERT_TRUE(PumpUntil([&] { return shown() && shown()->has_toplevel_focus(); }, 10s));
  EXPECT_TRUE(shown()->get_modal());
  EXPECT_TRUE(ModalLoopRunning());
  BossKey();
  EXPECT_TRUE(Shown());
  EXPECT_EQ(closed, 0);
  Keys({"key", "Escape"});
  ASSERT_TRUE(PumpUntil([&] { return closed == 1; }, 10s));
  EXPECT_FALSE(shown());
  EXPECT_FALSE(ModalLoopRunning());
  FocusGamePage();
  BossKey();
  EXPECT_TRUE(PumpUntilHidden());
  EXPECT_EQ(closed, 1);
}

TEST_F(MessageFilter, RightButtonAndContextMenuNeverReachTheHeaderOrTheGamePage) {
  Start();
  WebKitWebView* header = form->wb_top->View();
  ASSERT_EQ(RunJs(header, kCountingScript).value, "ok");
  ASSERT_TRUE(ClickWith(GTK_WIDGET(header), 3));
  ASSERT_TRUE(ClickWith(GTK_WIDGET(GameView()), 3));
  // A double right click too, and the keyboard's context-menu key.
  ASSERT_EQ(::Run({"xdotool", "click", "--repeat", "2", "--delay", "80", "3"}).status, 0);
  FocusGamePage();
  Keys({"key", "Menu"});
  Keys({"key", "shift+F10"});
  PumpFor(500ms);
  EXPECT_FALSE(AnyMenuShown());
  EXPECT_EQ(Seen(header), kNothingSeen);
  // The focusing left click did arrive.
  EXPECT_EQ(Seen(GameView()), kLeftClickSeen);

  // Without the filter the page sees them: the counters do count.
  RemoveMessageFilter();
  ASSERT_TRUE(ClickWith(GTK_WIDGET(GameView()), 3));
  EXPECT_TRUE(PumpUntil([&] { return SawRightClick(GameView()); }, 10s)) << Seen(GameView());
}

TEST_F(MessageFilter, SideListMouseGoesToItsHandlingAlone) {
  Start();
  WebKitWebView* side = form->wb_left->View();
  ASSERT_EQ(RunJs(side, kCountingScript).value, "ok");
  // It takes the right button; it lets the left release go on.
  std::vector<std::pair<GdkEventType, unsigned>> handed;
  OnSideListMouse = [&](GdkEvent* e) {
    handed.emplace_back(e->type, e->button.button);
    return e->button.button == 3;
  };
  ASSERT_TRUE(ClickWith(GTK_WIDGET(side), 3));
  ASSERT_TRUE(ClickWith(GTK_WIDGET(side), 1));
  PumpFor(500ms);
  using P = std::pair<GdkEventType, unsigned>;
  EXPECT_EQ(handed,
            (std::vector<P>{{GDK_BUTTON_PRESS, 3}, {GDK_BUTTON_RELEASE, 3}, {GDK_BUTTON_RELEASE, 1}}));
  EXPECT_EQ(Seen(side), kLeftClickSeen);
}

TEST_F(MessageFilter, TypingTabAndTheEditingShortcutsWorkInAGamePage) {
  Start();
  ASSERT_TRUE(ClickWidget(GTK_WIDGET(GameView()), 60, 50));  // the first field
  ASSERT_TRUE(PumpUntil(
      [&] { return RunJs(GameView(), "return document.activeElement.id;").value == "first"; }, 10s));
  Keys({"type", "ab1"});
  Keys({"key", "BackSpace", "Left", "shift+x", "End"});
  Keys({"key", "ctrl+a", "ctrl+c", "End", "ctrl+v"});
  Keys({"key", "Tab", "z", "Up", "Down"});
  EXPECT_EQ(Value("first"), "aXbaXb");
  EXPECT_EQ(Value("second"), "z");
}

TEST_F(MessageFilter, F5ReloadsTheActiveTabWhenItsPageHasTheFocus) {
  Start();
  const std::size_t loads = server.Requests("/game.html").size();
  // In the header page F5 is nothing.
  gtk_widget_grab_focus(form->wb_top->Widget());
  Keys({"key", "F5"});
  PumpFor(700ms);
  EXPECT_EQ(server.Requests("/game.html").size(), loads);

  FocusGamePage();
  Keys({"key", "F5"});
  EXPECT_TRUE(PumpUntil([&] { return server.Requests("/game.html").size() == loads + 1; }, 10s));
  PumpFor(500ms);
  EXPECT_EQ(server.Requests("/game.html").size(), loads + 1);
}

TEST_F(MessageFilter, PointerMotionRunsTheFoldBarRuleWhileTheSideListIsFolded) {
  Start();
  std::vector<double> xs;
  OnFoldBarMotion = [&](GdkEventMotion* m) { xs.push_back(m->x_root); };
  auto moveOver = [](Gtk::Widget& w, int dx) {
    auto [x, y] = ScreenPoint(w.gobj(), dx);
    // A jump and two small steps, as a hand moves it.
    EXPECT_EQ(::Run({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "sleep", "0.1",
                     "mousemove_relative", "1", "0", "sleep", "0.1", "mousemove_relative", "1", "0"})
                  .status,
              0);
    PumpFor(300ms);
    return x + 2;
  };
  moveOver(form->pnl_bottom, 30);
  EXPECT_TRUE(xs.empty());

  form->pnl_left->hide();
  PumpFor(300ms);
  // Over the status bar, which has no window of its own, and over a page.
  int x = moveOver(form->pnl_bottom, 3);
  ASSERT_FALSE(xs.empty());
  EXPECT_EQ(xs.back(), x);
  xs.clear();
  moveOver(*Glib::wrap(GTK_WIDGET(GameView())), 200);
  EXPECT_FALSE(xs.empty());
}
