/*
 * Carries a drag of URIs from another program through to opening them. Motion answers pointer
 * moves, Drop requests the data, and Received gets it on the main window, opens it and ends the
 * drag. Motion and Drop serve both TWebBrowser::ForeignDrops and the window's own signals, and
 * accepted drops from either end in Received.
 */
#include "app/WindowDrops.h"

#include <cstdio>

#include "app/DesktopOpen.h"
#include "app/F_MainForm.h"
#include "app/MessageFilter.h"
#include "platform/GuardedCallback.h"

namespace {

GdkAtom UriList() { return gdk_atom_intern_static_string("text/uri-list"); }

bool OffersUris(GdkDragContext* c) {
  for (GList* t = gdk_drag_context_list_targets(c); t; t = t->next)
    if (GDK_POINTER_TO_ATOM(t->data) == UriList()) return true;
  return false;
}

bool Motion(GdkDragContext* c, guint time) {
  const bool take = OffersUris(c) && !ModalLoopRunning();
  // Action 0 tells the source that a drop here would be refused.
  gdk_drag_status(c, take ? GDK_ACTION_COPY : static_cast<GdkDragAction>(0), time);
  return true;
}

// The data is asked for on behalf of the main window, which gets it.
bool Drop(GdkDragContext* c, guint time) {
  if (!MainForm || !OffersUris(c) || ModalLoopRunning()) {
    // A refused drop must still be finished, or the source is left waiting.
    gtk_drag_finish(c, FALSE, FALSE, time);
    return true;
  }
  gtk_drag_get_data(GTK_WIDGET(MainForm->gobj()), c, UriList(), time);
  return true;
}

void Received(GdkDragContext* c, GtkSelectionData* data, guint time) {
  std::vector<std::string> given;
  if (gchar** uris = data ? gtk_selection_data_get_uris(data) : nullptr) {
    for (gchar** u = uris; *u; ++u) given.emplace_back(*u);
    g_strfreev(uris);
  }
  int opened = 0;
  if (MainForm && !given.empty())
    opened = OpenGiven(*MainForm, given, "/", [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
  // One opened item is enough to report success; the second flag stays FALSE because a copy must
  // not make the source delete its data.
  gtk_drag_finish(c, opened > 0, FALSE, time);
}

}  // namespace

void InstallWindowDrops(TMainForm& form) {
  TWebBrowser::ForeignDrops = {Motion, Drop};
  // The window's own parts (the tab strip, the status bar) take drops too.
  GtkWidget* w = GTK_WIDGET(form.gobj());
  GtkTargetEntry targets[] = {{const_cast<gchar*>("text/uri-list"), GTK_TARGET_OTHER_APP, 0}};
  // With no default flags GTK neither answers motion nor fetches the data itself, so the handlers
  // below must.
  gtk_drag_dest_set(w, static_cast<GtkDestDefaults>(0), targets, 1, GDK_ACTION_COPY);
  // The static list keeps the connections after this function returns.
  auto keep = [](SignalConnection c) { static std::vector<SignalConnection> all; all.push_back(std::move(c)); };
  keep(ConnectGuarded<gboolean(GdkDragContext*, gint, gint, guint)>(
      w, "drag-motion", [](GdkDragContext* c, gint, gint, guint time) -> gboolean { return Motion(c, time); }));
  keep(ConnectGuarded<gboolean(GdkDragContext*, gint, gint, guint)>(
      w, "drag-drop", [](GdkDragContext* c, gint, gint, guint time) -> gboolean { return Drop(c, time); }));
  keep(ConnectGuarded<void(GdkDragContext*, gint, gint, GtkSelectionData*, guint, guint)>(
      w, "drag-data-received",
      [](GdkDragContext* c, gint, gint, GtkSelectionData* d, guint, guint time) { Received(c, d, time); }));
}
