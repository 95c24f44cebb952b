#pragma once
// Runs the GLib main loop of the test until a condition holds.
#include <glib.h>
#include <gtk/gtk.h>

#include <chrono>
#include <string>
#include <utility>

#include "tests/support/Process.h"

template <class F>
bool PumpUntil(F&& cond, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (!cond()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(2000);
  }
  return true;
}

inline void PumpFor(std::chrono::milliseconds d) {
  PumpUntil([] { return false; }, d);
}

// Where a point of a realised widget lies on the screen; by default its
// centre. {-1, -1} when it has no window yet.
inline std::pair<int, int> WidgetScreenPoint(GtkWidget* w, int dx = -1, int dy = -1) {
  GdkWindow* win = gtk_widget_get_window(w);
  if (!win) return {-1, -1};
  int ox = 0, oy = 0;
  gdk_window_get_origin(win, &ox, &oy);
  GtkAllocation a;
  gtk_widget_get_allocation(w, &a);
  if (!gtk_widget_get_has_window(w)) {
    ox += a.x;
    oy += a.y;
  }
  return {ox + (dx < 0 ? a.width / 2 : dx), oy + (dy < 0 ? a.height / 2 : dy)};
}

// Clicks the centre of a realised widget with the real pointer (xdotool), so
// the page sees a user gesture.
inline bool ClickWidget(GtkWidget* w, int dx = -1, int dy = -1) {
  auto [x, y] = WidgetScreenPoint(w, dx, dy);
  if (x < 0) return false;
  return Run({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y), "sleep", "0.2", "click",
              "1"})
             .status == 0;
}

// Whether a popup menu of the test process is on the screen.
inline bool AnyMenuShown() {
  GList* all = gtk_window_list_toplevels();
  bool shown = false;
  for (GList* l = all; l; l = l->next)
    if (gtk_widget_get_mapped(GTK_WIDGET(l->data)) && GTK_IS_MENU(gtk_bin_get_child(GTK_BIN(l->data))))
      shown = true;
  g_list_free(all);
  return shown;
}
