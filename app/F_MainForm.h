#pragma once
// The main window: the side list on the left, the fold bar, the header page
// across the top, the game tabs filling the rest and the status bar below.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <string>

#include "app/MainLayout.h"
#include "app/TrayIcon.h"
#include "library/GameLibrary.h"
#include "platform/ClickBox.h"
#include "platform/WebBrowser.h"
#include "sound/VolumeControls.h"
#include "update/U_UpdateCheck.h"
#include "tabs/O_WebPageControlEx.h"

class TMovieFullScreen;
class TOpenPrompts;

class TMainForm : public Gtk::Window {
 public:
  TMainForm();
  ~TMainForm() override;

  // Status bar.
  TStatusBar pnl_bottom;
  Gtk::Label lbl_softversion;
  TClickBox img_update_box, lbl_update_box, img_home_box, lbl_home_box, img_report_box, lbl_report_box;
  Gtk::Image img_bottom, img_update, img_home, img_report;
  Gtk::Label lbl_update, lbl_home, lbl_report;
  // The mute picture img_wave and the slider tb_wave.
  VolumeControls volume;
  // tmr_update (8000 ms, once) and the update link's handler.
  TUpdateCheck updates;

  // Made in FormCreate, in this order.
  std::unique_ptr<TClipPanel> pnl_left;
  std::unique_ptr<TClipPanel> pnl_split;
  std::unique_ptr<Gtk::Button> btn_split;
  std::unique_ptr<Gtk::Box> pnl_main;
  std::unique_ptr<TClipPanel> pnl_top;
  std::unique_ptr<TWebBrowser> wb_left;
  std::unique_ptr<TWebBrowser> wb_top;
  std::unique_ptr<TWebPageControlEx> pager_games;

  std::string LeftPagePath, TopPagePath;
  std::string ClickedList, ClickedGame;

  void AdjustLayout();
  void lbl_homeClick();
  void lbl_reportClick();

  // Side pages: header clicks, toolbar state, folding (pages/SidePages.cpp).
  void ToggleLeftBar();
  void TopPageClick(const std::string& id);
  // Rewrites the header's state elements. A failure goes to the exception
  // log when `logFailure`, else it is dropped (a header click just ends).
  void UpdateToolbarState(bool logFailure = true);
  void pager_gamesChange();
  TWebBrowser* wb_leftNewWindow2(const std::string& url);
  void wb_topDownloadComplete();
  void wb_topBeforeNavigate2();
  // While the side list is folded, the fold bar shows only while the pointer
  // is within the window's first 5 client pixels.
  void FoldBarReveal(double rootX);
  bool HeaderConnected() const { return headerConnected_; }

  // Closing the window: the tray icon goes with it.
  void FormClose();
  std::unique_ptr<TTrayIcon> tray;

  // Game library operations, run by the header's commands.
  std::function<void()> Collect;
  std::function<void()> Download;
  // Favourites, downloads, local play and removal; the side list's menu.
  std::unique_ptr<TGameLibrary> library;
  // Hides the main window (boss key); without a way back (no tray icon) the
  // window is minimised instead.
  std::function<void()> HideMainWindow;
  // Ctrl+L, Ctrl+O and the start page's field and button.
  std::unique_ptr<TOpenPrompts> openPrompts;
  // F11 in a tab that plays a game: its movie alone on the whole screen.
  std::unique_ptr<TMovieFullScreen> movieFullScreen;

 private:
  void FormCreate();
  void ConnectSidePages();
  bool headerConnected_ = false;
  void BuildStatusBar();
  void ApplyStyle();

  Gtk::Box root_{Gtk::ORIENTATION_VERTICAL};

 public:
  // Above the window's content: child windows such as the update hint
  // balloon are laid on it.
  Gtk::Overlay pnl_overlay;

 private:
  Gtk::Box content_{Gtk::ORIENTATION_HORIZONTAL};
};

extern TMainForm* MainForm;
