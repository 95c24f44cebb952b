#include "app/TrayIcon.h"

#include "app/ApplicationTitle.h"
#include "app/StatusIcons.h"
#include "config/AnsiText.h"
#include "platform/GuardedCallback.h"

// GtkStatusIcon is deprecated in GTK 3, but it is what embeds in the X
// trays (XEmbed) that the program runs under.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace {
TTrayIcon* current = nullptr;
// The tip field held 64 bytes with the terminating zero.
constexpr std::size_t kTipBytes = 63;

bool Iconified(Gtk::Window& w) {
  auto gdk = w.get_window();
  return gdk && (gdk->get_state() & Gdk::WINDOW_STATE_ICONIFIED);
}
}  // namespace

TTrayIcon::TTrayIcon(Gtk::Window& mainWindow) : window_(mainWindow) {
  icon_ = gtk_status_icon_new_from_pixbuf(DrawAppIcon(48)->gobj());
  const std::string tip = AnsiCut(ApplicationTitle(), kTipBytes);
  gtk_status_icon_set_tooltip_text(icon_, tip.c_str());
  connections_.push_back(ConnectGuarded<gboolean(GdkEventButton*)>(icon_, "button-release-event",
                                                                   [this](GdkEventButton* e) -> gboolean {
                                                                     WMTrayNotify(e);
                                                                     return TRUE;
                                                                   }));
  // Drawn at the size the tray gives, rather than scaled.
  connections_.push_back(ConnectGuarded<gboolean(gint)>(icon_, "size-changed", [this](gint size) -> gboolean {
    if (size > 0) gtk_status_icon_set_from_pixbuf(icon_, DrawAppIcon(size)->gobj());
    return TRUE;
  }));
  connections_.push_back(ConnectGuarded<void(GParamSpec*)>(icon_, "notify::embedded",
                                                           [this](GParamSpec*) { EmbeddedChanged(); }));

  for (Gtk::MenuItem* item : {&Menu_Max, &Menu_Hide, static_cast<Gtk::MenuItem*>(&N1), &Menu_Close})
    pm_tray.append(*item);
  // The maximise item is never shown.
  Menu_Max.set_no_show_all(true);
  pm_tray.show_all();
  Menu_Max.signal_activate().connect([this] { Menu_MaxClick(); });
  Menu_Hide.signal_activate().connect([this] { Menu_HideClick(); });
  Menu_Close.signal_activate().connect([this] { Menu_CloseClick(); });
  current = this;
}

TTrayIcon::~TTrayIcon() {
  Remove();
  if (current == this) current = nullptr;
}

TTrayIcon* TTrayIcon::Current() { return current; }

void TTrayIcon::Remove() {
  connections_.clear();
  if (GtkStatusIcon* icon = std::exchange(icon_, nullptr)) {
    // Other references (accessibility) may keep the object: take it off
    // the tray first.
    gtk_status_icon_set_visible(icon, FALSE);
    g_object_unref(icon);
  }
}

bool TTrayIcon::Embedded() const { return icon_ && gtk_status_icon_is_embedded(icon_); }

void TTrayIcon::EmbeddedChanged() {
  // A hidden window whose tray went away could never come back: it returns
  // minimised.
  if (!Embedded() && !window_.get_visible()) {
    window_.iconify();
    window_.show();
  }
}

void TTrayIcon::WMTrayNotify(GdkEventButton* e) {
  if (e->type != GDK_BUTTON_RELEASE) return;
  if (e->button == 3) {
    // Raised, not shown: a hidden window stays hidden behind its menu.
    if (window_.get_visible() && !Iconified(window_)) gtk_window_present_with_time(window_.gobj(), e->time);
    suitemppm_trayPopup();
    pm_tray.popup_at_pointer(reinterpret_cast<GdkEvent*>(e));
  } else if (e->button == 1) {
    ToggleMainWindow(e->time);
  }
}

void TTrayIcon::suitemppm_trayPopup() { Menu_Hide.set_label(window_.get_visible() ? Tr("隐藏") : Tr("显示")); }

void TTrayIcon::Menu_HideClick() { ToggleMainWindow(gtk_get_current_event_time()); }

void TTrayIcon::Menu_MaxClick() { window_.maximize(); }

// The window's close handler removes the icon; closing it ends the program.
void TTrayIcon::Menu_CloseClick() { window_.close(); }

G_GNUC_END_IGNORE_DEPRECATIONS

void HideMainWindow() {
  TTrayIcon* tray = current;
  if (!tray) return;
  Gtk::Window& w = tray->MainWindow();
  if (!w.get_visible()) return;
  if (tray->Embedded()) {
    w.get_position(tray->x_, tray->y_);
    tray->havePosition_ = true;
    w.hide();
  } else {
    w.iconify();
  }
}

void ShowMainWindow(guint32 time) {
  TTrayIcon* tray = current;
  if (!tray) return;
  Gtk::Window& w = tray->MainWindow();
  // Not mapped, this only drops a minimised state GTK would map it in.
  w.deiconify();
  if (!w.get_visible() && tray->havePosition_) w.move(tray->x_, tray->y_);
  gtk_window_present_with_time(w.gobj(), time);
  w.deiconify();
}

void ToggleMainWindow(guint32 time) {
  TTrayIcon* tray = current;
  if (!tray) return;
  if (tray->MainWindow().get_visible())
    HideMainWindow();
  else
    ShowMainWindow(time);
}
