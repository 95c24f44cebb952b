#include "app/MovieFullScreen.h"

#include <glibmm/main.h>

#include "app/BrowserKeyActions.h"
#include "app/F_MainForm.h"
#include "app/OpenPrompts.h"
#include "platform/PageScripts.h"

namespace {
// Ends the document's full screen; the engine then tells the view.
void AskToLeave(WebKitWebView* view) {
  if (TWebBrowser* b = TWebBrowser::FromView(view)) b->EvaluateInHelperWorld(PageScript("leave-full-screen.js"));
}
}  // namespace

TMovieFullScreen::TMovieFullScreen(TMainForm& form) : form_(form) {
  TWebBrowser::OnElementFullScreen = [this](TWebBrowser& b, bool entering) {
    if (entering)
      Entered(b);
    else
      Left(b);
  };
  // The movie's tab left the screen (another tab chosen, the tab closed):
  // the window comes back at once.
  if (form_.pager_games)
    switched_ = form_.pager_games->signal_switch_page().connect([this](Gtk::Widget* page, guint) {
      if (!Active()) return;
      auto* shown = dynamic_cast<TWebPageEx*>(page);
      auto view = view_.lock();
      if (shown && shown->Browser && view && shown->Browser->View() == view.get()) return;
      if (view) AskToLeave(view.get());
      Restore(true);
    });
}

TMovieFullScreen::~TMovieFullScreen() {
  *alive_ = false;
  switched_.disconnect();
  TWebBrowser::OnElementFullScreen = nullptr;
}

void TMovieFullScreen::Enter(TWebPageEx& page, std::function<void()> noPlayer) {
  if (Active() || !page.Browser) return;
  auto asked = [noPlayer = std::move(noPlayer)](const ScriptResult& r) {
    if (r.ok() && r.str == "none" && noPlayer) noPlayer();
  };
  page.Browser->EvaluateInHelperWorld(PageScript("movie-full-screen.js"), std::move(asked));
}

void TMovieFullScreen::Leave() {
  auto view = view_.lock();
  TWebBrowser* b = view ? TWebBrowser::FromView(view.get()) : nullptr;
  if (!b) return Restore(true);
  // A page that holds no full screen any more has nothing to end: the
  // window comes back at once.
  auto left = [this, alive = std::weak_ptr<bool>(alive_)](const ScriptResult& r) {
    if (alive.lock() && r.ok() && r.isNumber && r.number == 0) Restore(true);
  };
  b->EvaluateInHelperWorld(PageScript("leave-full-screen.js"), std::move(left));
}

void TMovieFullScreen::Entered(TWebBrowser& b) {
  // Told before the engine makes the window full screen.
  if (!Active()) windowBefore_ = MainWindowFullScreen(form_);
  TWebPageEx* active = form_.pager_games ? form_.pager_games->ActivePage() : nullptr;
  if (Active() || !active || active->Browser.get() != &b) {
    // Only the tab on screen may have it, one at a time.
    AskToLeave(b.View());
    return;
  }
  saved_ = Saved{form_.pnl_left->get_visible(),      form_.pnl_split->get_visible(),
                 form_.pnl_top->get_visible(),       form_.pnl_bottom.get_visible(),
                 form_.pager_games->get_show_tabs(), form_.pager_games->get_show_border(),
                 windowBefore_};
  view_ = GWeakPtr<WebKitWebView>(b.View());
  if (form_.openPrompts) form_.openPrompts->CloseAddress();
  form_.pnl_left->hide();
  form_.pnl_split->hide();
  form_.pnl_top->hide();
  form_.pnl_bottom.hide();
  form_.pager_games->set_show_tabs(false);
  form_.pager_games->set_show_border(false);
}

void TMovieFullScreen::Left(TWebBrowser& b) {
  // Told before the engine takes the window out of full screen.
  auto view = view_.lock();
  if (Active() && view && view.get() == b.View()) {
    Restore(false);
    if (windowBefore_) SetWindowFullScreenSoon(true);
    return;
  }
  // Another tab's, or one whose screen the window has taken back already:
  // the engine gives the window back all the same.
  SetWindowFullScreenSoon(Active() || windowBefore_);
}

void TMovieFullScreen::Restore(bool windowToo) {
  if (!saved_) return;
  const Saved s = *saved_;
  saved_.reset();
  view_ = GWeakPtr<WebKitWebView>();
  form_.pnl_left->set_visible(s.left);
  form_.pnl_split->set_visible(s.split);
  form_.pnl_top->set_visible(s.top);
  form_.pnl_bottom.set_visible(s.bottom);
  form_.pager_games->set_show_tabs(s.tabs);
  form_.pager_games->set_show_border(s.border);
  if (windowToo && !s.windowFullScreen) form_.unfullscreen();
  // The header was told of a folded side list meanwhile.
  form_.pager_gamesChange();
}

void TMovieFullScreen::SetWindowFullScreenSoon(bool full) {
  // After the engine's own handling of the same signal; the window's state
  // follows the window manager later, so it is not asked.
  Glib::signal_idle().connect_once(sigc::track_obj(
      [this, full] {
        Guarded([&] {
          if (full)
            form_.fullscreen();
          else
            form_.unfullscreen();
        });
      },
      *this));
}
