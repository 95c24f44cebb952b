#pragma once
// The status bar's small pictures, drawn in code so they scale cleanly and
// need no image files.
#include <gdkmm/pixbuf.h>

Glib::RefPtr<Gdk::Pixbuf> DrawUpdateIcon();  // 14 x 14: a green circular arrow
Glib::RefPtr<Gdk::Pixbuf> DrawHomeIcon();    // 20 x 20: a house
Glib::RefPtr<Gdk::Pixbuf> DrawReportIcon();  // 20 x 18: a speech bubble with a pencil line
Glib::RefPtr<Gdk::Pixbuf> DrawAppIcon(int size);  // the program's icon: a game pad
