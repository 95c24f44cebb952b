/*
 * Paints each icon with cairo on an in-memory surface and returns it as a pixbuf. Draw owns the
 * surface and the conversion; the icon functions pass it a size and a painter, which runs before
 * Draw returns. Coordinates start at the top left with y pointing down.
 */
#include "app/StatusIcons.h"

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gdkmm/general.h>

#include <cmath>
#include <functional>

namespace {
Glib::RefPtr<Gdk::Pixbuf> Draw(int w, int h, const std::function<void(const Cairo::RefPtr<Cairo::Context>&)>& f) {
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
  auto cr = Cairo::Context::create(surface);
  f(cr);
  // Finishes pending drawing before the pixels are copied out.
  surface->flush();
  return Gdk::Pixbuf::create(Cairo::RefPtr<Cairo::Surface>(surface), 0, 0, w, h);
}
}  // namespace

Glib::RefPtr<Gdk::Pixbuf> DrawUpdateIcon() {
  return Draw(14, 14, [](const Cairo::RefPtr<Cairo::Context>& cr) {
    cr->set_source_rgb(0.13, 0.62, 0.25);
    cr->set_line_width(2.2);
    // Angles grow clockwise on screen. The arc runs from 0.5 to 0.3 short of a full turn, leaving
    // a gap of 0.8 radians on the right for the arrowhead.
    cr->arc(7, 7, 4.6, 0.5, 2 * M_PI - 0.3);
    cr->stroke();
    cr->move_to(13.2, 3.0);
    cr->line_to(12.6, 8.2);
    cr->line_to(8.2, 5.6);
    cr->close_path();
    cr->fill();
  });
}

Glib::RefPtr<Gdk::Pixbuf> DrawHomeIcon() {
  return Draw(20, 20, [](const Cairo::RefPtr<Cairo::Context>& cr) {
    cr->set_source_rgb(0.95, 0.55, 0.15);
    cr->move_to(10, 2.5);
    cr->line_to(18.5, 10);
    cr->line_to(1.5, 10);
    cr->close_path();
    cr->fill();
    cr->set_source_rgb(1, 1, 1);
    cr->rectangle(4.5, 10, 11, 7.5);
    cr->fill();
    cr->set_source_rgb(0.3, 0.45, 0.8);
    cr->rectangle(8.5, 12.5, 3, 5);
    cr->fill();
  });
}

Glib::RefPtr<Gdk::Pixbuf> DrawReportIcon() {
  return Draw(20, 18, [](const Cairo::RefPtr<Cairo::Context>& cr) {
    cr->set_source_rgb(1, 1, 1);
    cr->move_to(3, 2);
    cr->line_to(17, 2);
    cr->line_to(17, 12);
    cr->line_to(9, 12);
    cr->line_to(5, 16);
    cr->line_to(5, 12);
    cr->line_to(3, 12);
    cr->close_path();
    cr->fill();
    cr->set_source_rgb(0.45, 0.38, 0.7);
    cr->set_line_width(1.4);
    cr->move_to(6, 5.5);
    cr->line_to(14, 5.5);
    cr->move_to(6, 8.5);
    cr->line_to(12, 8.5);
    cr->stroke();
  });
}

Glib::RefPtr<Gdk::Pixbuf> DrawAppIcon(int size) {
  return Draw(size, size, [size](const Cairo::RefPtr<Cairo::Context>& cr) {
    // The picture is designed on a 32 x 32 grid; size 48 scales it by 1.5.
    double s = size / 32.0;
    cr->scale(s, s);
    cr->set_source_rgb(0.45, 0.38, 0.69);
    cr->arc(10, 17, 7, M_PI / 2, 3 * M_PI / 2);
    // Cairo joins this arc to the end of the first with a line along the top, and close_path draws
    // the bottom edge.
    cr->arc(22, 17, 7, -M_PI / 2, M_PI / 2);
    cr->close_path();
    cr->fill();
    cr->set_source_rgb(1, 1, 1);
    cr->rectangle(7, 16, 6, 2);
    // Both bars run the same way round, so their overlap is filled too.
    cr->rectangle(9, 14, 2, 6);
    cr->fill();
    cr->arc(22, 15, 1.6, 0, 2 * M_PI);
    cr->fill();
    cr->arc(25, 18.5, 1.6, 0, 2 * M_PI);
    cr->fill();
  });
}
