#pragma once
// The notification-area icon of the main window and its menu, and the one way
// the window is hidden and shown again.
#include <gtk/gtk.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/separatormenuitem.h>
#include <gtkmm/window.h>

#include <vector>

#include "config/Translation.h"
#include "platform/GObjectPtr.h"

class TTrayIcon {
 public:
  // Adds the icon, with the application title as its tip.
  explicit TTrayIcon(Gtk::Window& mainWindow);
  ~TTrayIcon();
  TTrayIcon(const TTrayIcon&) = delete;
  TTrayIcon& operator=(const TTrayIcon&) = delete;

  // Removes the icon (the main window's close); calling it again does nothing.
  void Remove();
  // Whether a tray host shows the icon.
  bool Embedded() const;
  // The icon, or null once removed.
  GtkStatusIcon* Icon() const { return icon_; }
  Gtk::Window& MainWindow() const { return window_; }
  // The icon of the running main window, or null.
  static TTrayIcon* Current();

  // pm_tray and its items, in menu order.
  Gtk::Menu pm_tray;
  Gtk::MenuItem Menu_Max{Tr("最大化")};
  Gtk::MenuItem Menu_Hide{Tr("隐藏")};
  Gtk::SeparatorMenuItem N1;
  Gtk::MenuItem Menu_Close{Tr("关闭")};

  // A button released over the icon.
  void WMTrayNotify(GdkEventButton* event);
  void suitemppm_trayPopup();
  void Menu_HideClick();
  void Menu_MaxClick();
  void Menu_CloseClick();

 private:
  friend void HideMainWindow();
  friend void ShowMainWindow(guint32);
  void EmbeddedChanged();

  Gtk::Window& window_;
  GtkStatusIcon* icon_ = nullptr;
  std::vector<SignalConnection> connections_;
  // Where the window was when it was hidden, so it comes back there.
  bool havePosition_ = false;
  int x_ = 0, y_ = 0;
};

// Hides the main window: invisible, without a taskbar entry. Where no tray
// icon is shown (a desktop without a tray) it is minimised instead, so it can
// always be brought back. A hidden window stays as it is.
void HideMainWindow();
// Shows the main window again, restored from the minimised state and raised.
void ShowMainWindow(guint32 time = GDK_CURRENT_TIME);
// Hides a visible main window, shows a hidden one.
void ToggleMainWindow(guint32 time = GDK_CURRENT_TIME);
