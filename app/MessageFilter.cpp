#include "app/MessageFilter.h"

#include <gtk/gtk.h>

#include "app/BrowserKeyActions.h"
#include "app/BrowserKeys.h"
#include "app/F_MainForm.h"
#include "app/KeyTable.h"
#include "app/OpenPrompts.h"
#include "app/TrayIcon.h"
#include "platform/GObjectPtr.h"
#include "platform/GuardedCallback.h"

std::function<bool(GdkEvent*)> OnSideListMouse;
std::function<void(GdkEventMotion*)> OnFoldBarMotion;

namespace {
bool Inside(GtkWidget* w, GtkWidget* area) {
  return w && area && (w == area || gtk_widget_is_ancestor(w, area));
}

TWebBrowser* ActiveBrowser() {
  TWebPageEx* page = MainForm && MainForm->pager_games ? MainForm->pager_games->ActivePage() : nullptr;
  return page ? page->Browser.get() : nullptr;
}

// The key as the old keyboard interface named it: by the key's own symbol in
// the first layout, whatever Shift or Caps Lock make of it.
unsigned VirtualKeyOf(const GdkEventKey& k) {
  guint base = 0;
  GdkKeymap* map = gdk_keymap_get_for_display(gdk_window_get_display(k.window));
  auto state = static_cast<GdkModifierType>(k.state & ~(GDK_SHIFT_MASK | GDK_LOCK_MASK));
  if (map && gdk_keymap_translate_keyboard_state(map, k.hardware_keycode, state, 0, &base, nullptr, nullptr,
                                                 nullptr))
    if (unsigned code = VirtualKeyFromKeysym(base)) return code;
  return VirtualKeyFromKeysym(k.keyval);
}

void DispatchToGtk(GdkEvent* event, gpointer) { gtk_main_do_event(event); }

EventKind KindOf(const GdkEvent* e) {
  switch (e->type) {
    case GDK_KEY_PRESS:
      // GTK's context-menu keys.
      if (e->key.keyval == GDK_KEY_Menu ||
          (e->key.keyval == GDK_KEY_F10 &&
           (e->key.state & gtk_accelerator_get_default_mod_mask()) == GDK_SHIFT_MASK))
        return EventKind::ContextMenu;
      return EventKind::KeyDown;
    case GDK_KEY_RELEASE:
      return EventKind::KeyUp;
    // GDK follows a second and third quick press with a 2- or 3-press
    // event, which is what WebKit takes as the press then.
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS:
      return EventKind::ButtonDown;
    case GDK_BUTTON_RELEASE:
      return EventKind::ButtonUp;
    case GDK_MOTION_NOTIFY:
      return EventKind::Motion;
    default:
      return EventKind::Other;
  }
}
}  // namespace

EventInfo DescribeEvent(GdkEvent* e) {
  EventInfo info;
  info.kind = KindOf(e);
  if (info.kind == EventKind::Other) return info;
  const bool key = e->type == GDK_KEY_PRESS || e->type == GDK_KEY_RELEASE;
  if (key) {
    info.virtualKey = VirtualKeyOf(e->key);
    info.control = (e->key.state & GDK_CONTROL_MASK) != 0;
    info.alt = (e->key.state & GDK_MOD1_MASK) != 0;
    info.shift = (e->key.state & GDK_SHIFT_MASK) != 0;
  } else if (e->type != GDK_MOTION_NOTIFY) {
    info.button = e->button.button;
  }
  GdkWindow* mainWindow = MainForm ? gtk_widget_get_window(GTK_WIDGET(MainForm->gobj())) : nullptr;
  if (!e->any.window || !mainWindow || gdk_window_get_toplevel(e->any.window) != mainWindow) return info;
  // Keys go to the focus widget, the mouse to the widget whose window it hit.
  GtkWidget* target = nullptr;
  if (key)
    target = gtk_window_get_focus(MainForm->gobj());
  else
    gdk_window_get_user_data(e->any.window, reinterpret_cast<gpointer*>(&target));
  TWebBrowser* active = ActiveBrowser();
  if (MainForm->wb_left && Inside(target, MainForm->wb_left->Widget()))
    info.area = EventArea::SideList;
  else if (active && Inside(target, active->Widget()))
    info.area = EventArea::ActiveTab;
  else
    info.area = EventArea::MainWindow;
  return info;
}

bool ModalLoopRunning() {
  if (gtk_grab_get_current()) return true;
  GtkWindowGroup* group = MainForm ? gtk_window_get_group(MainForm->gobj()) : nullptr;
  return group && gtk_window_group_get_current_grab(group);
}

namespace {
bool controlAtBPress = false;
}  // namespace

void appEventsMessage(GdkEvent* Msg, gpointer) {
  bool Handled = false;
  GWeakPtr<WebKitWebView> reload;
  // A failure in the filter drops the event, as a failing handler did.
  Handled = Guarded(
      [&] {
        FilterState state;
        state.modal = ModalLoopRunning();
        // The side list hidden for a movie on the whole screen is not folded.
        state.sideListFolded = MainForm && MainForm->pnl_left && !MainForm->pnl_left->get_visible() &&
                               !MovieFullScreenActive(*MainForm);
        TWebBrowser* active = ActiveBrowser();
        state.activeTabBusy = active && active->Busy();
        const EventInfo info = DescribeEvent(Msg);
        state.controlAtBPress = controlAtBPress;
        controlAtBPress = ControlAtBPressAfter(info, controlAtBPress);
        const EventDecision d = DecideEvent(info, state);
        if (d.hideWindow) HideMainWindow();
        if (d.toSideList) return OnSideListMouse && OnSideListMouse(Msg);
        if (d.foldBar && OnFoldBarMotion) OnFoldBarMotion(&Msg->motion);
        if (d.reloadTab && active) reload = GWeakPtr<WebKitWebView>(active->View());
        if (d.swallow || !MainForm) return d.swallow;
        // What the rules passed on may be one of the browser's keys.
        // Esc in the address entry leaves the entry.
        const bool asking = MainForm->openPrompts && MainForm->openPrompts->address.has_focus();
        const bool fullScreen = !asking && (MainWindowFullScreen(*MainForm) || MovieFullScreenActive(*MainForm));
        const BrowserKey key = BrowserKeyOf(info, state, fullScreen);
        if (key == BrowserKey::None) return false;
        RunBrowserKey(*MainForm, key);
        return true;
      },
      true);
  if (!Handled) gtk_main_do_event(Msg);
  // The page saw its key first; the tab may have gone meanwhile.
  if (auto view = reload.lock())
    if (TWebBrowser* b = TWebBrowser::FromView(view.get())) Guarded([b] { b->Refresh(); });
}

void InstallMessageFilter() {
  // The fold bar rule needs the pointer's motion over the whole window, not
  // only over the views that ask for it.
  if (MainForm) gtk_widget_add_events(GTK_WIDGET(MainForm->gobj()), GDK_POINTER_MOTION_MASK);
  gdk_event_handler_set(appEventsMessage, nullptr, nullptr);
}

void RemoveMessageFilter() { gdk_event_handler_set(DispatchToGtk, nullptr, nullptr); }
