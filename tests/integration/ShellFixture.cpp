/*
 * Looks up a widget's X window id, which requires a realised widget on X11.
 */
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

unsigned long XidOf(GtkWidget* w) { return gdk_x11_window_get_xid(gtk_widget_get_window(w)); }
