#include "update/F_UpdateHint.h"

#include <cairomm/context.h>
#include <glibmm/main.h>
#include <pangomm/layout.h>

#include <algorithm>
#include <cmath>

#include "app/F_MainForm.h"
#include "config/Translation.h"
#include "platform/ProgramTimers.h"

TUpdateHintForm* UpdateHintForm = nullptr;

namespace {
const char* const kHintText = TrNoop("发现新版软件，请点击查看。");

// Balloon geometry: the box above, the tail below it along its left side,
// its tip on the bottom edge 16 px from the left.
constexpr double kBoxBottom = 55.5, kRadius = 6, kTipX = 16.5, kTailBase = 14;

void BalloonPath(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double l = 0.5, t = 0.5, r = TUpdateHintForm::Width - 0.5, b = kBoxBottom;
  const double tipY = TUpdateHintForm::Height - 0.5;
  cr->begin_new_path();
  cr->arc(l + kRadius, t + kRadius, kRadius, M_PI, 1.5 * M_PI);
  cr->arc(r - kRadius, t + kRadius, kRadius, 1.5 * M_PI, 2 * M_PI);
  cr->arc(r - kRadius, b - kRadius, kRadius, 0, 0.5 * M_PI);
  cr->line_to(kTipX + kTailBase, b);
  cr->line_to(kTipX, tipY);
  cr->line_to(kTipX, b);
  cr->arc(l + kRadius, b - kRadius, kRadius, 0.5 * M_PI, M_PI);
  cr->close_path();
}

void InformationIcon(const Cairo::RefPtr<Cairo::Context>& cr, double cx, double cy) {
  cr->arc(cx, cy, 8, 0, 2 * M_PI);
  cr->set_source_rgb(0.16, 0.40, 0.82);
  cr->fill_preserve();
  cr->set_source_rgb(0.08, 0.24, 0.55);
  cr->set_line_width(1);
  cr->stroke();
  cr->set_source_rgb(1, 1, 1);
  cr->arc(cx, cy - 4, 1.3, 0, 2 * M_PI);
  cr->fill();
  cr->rectangle(cx - 1.2, cy - 1.5, 2.4, 6.5);
  cr->fill();
}
}  // namespace

Cairo::RefPtr<Cairo::ImageSurface> DrawUpdateHintBitmap() {
  auto surface =
      Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, TUpdateHintForm::Width, TUpdateHintForm::Height);
  auto cr = Cairo::Context::create(surface);
  BalloonPath(cr);
  cr->set_source_rgb(1, 1, 225 / 255.0);
  cr->fill_preserve();
  cr->set_source_rgb(0, 0, 0);
  cr->set_line_width(1);
  cr->stroke();
  InformationIcon(cr, 15, 15);

  auto layout = Pango::Layout::create(cr);
  Pango::FontDescription font("WenQuanYi Zen Hei, Sans");
  font.set_absolute_size(12 * PANGO_SCALE);
  layout->set_font_description(font);
  layout->set_text(Tr(kHintText));
  int w = 0, h = 0;
  layout->get_pixel_size(w, h);
  cr->set_source_rgb(0, 0, 0);
  cr->move_to(std::max(4, (TUpdateHintForm::Width - w) / 2), 27 + (kBoxBottom - 27 - h) / 2);
  layout->show_in_cairo_context(cr);
  surface->flush();
  return surface;
}

TUpdateHintForm::TUpdateHintForm() { FormCreate(); }

TUpdateHintForm::~TUpdateHintForm() {
  tmr.disconnect();
  if (UpdateHintForm == this) UpdateHintForm = nullptr;
}

void TUpdateHintForm::FormCreate() {
  // No background of its own: only the balloon is painted, the window's
  // content shows around it.
  set_visible_window(false);
  set_size_request(Width, Height);
  set_halign(Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_START);
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::ENTER_NOTIFY_MASK |
             Gdk::LEAVE_NOTIFY_MASK);
  img = DrawUpdateHintBitmap();
  signal_button_release_event().connect(sigc::mem_fun(*this, &TUpdateHintForm::imgClick));
  signal_leave_notify_event().connect(sigc::mem_fun(*this, &TUpdateHintForm::MouseLeave));
  tmr = Glib::signal_timeout().connect(sigc::mem_fun(*this, &TUpdateHintForm::tmrTimer),
                                       TimerMs(ProgramTimer::UpdateHint));
}

bool TUpdateHintForm::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  cr->set_source(img, 0, 0);
  cr->paint();
  return true;
}

bool TUpdateHintForm::imgClick(GdkEventButton* e) {
  if (e->button == 1) Close();
  return true;
}

bool TUpdateHintForm::tmrTimer() {
  Close();
  return false;
}

bool TUpdateHintForm::MouseLeave(GdkEventCrossing* e) {
  // Crossing into a child window is not leaving.
  if (e->detail != GDK_NOTIFY_INFERIOR) Close();
  return false;
}

void TUpdateHintForm::Close() {
  if (closing_) return;
  closing_ = true;
  tmr.disconnect();
  hide();
  // Not from inside this window's own event handler.
  Glib::signal_idle().connect_once(sigc::mem_fun(*this, &TUpdateHintForm::FormClose));
}

void TUpdateHintForm::FormClose() {
  // The window is drawn again as a whole once the balloon is off the
  // overlay: left to GTK, the top of the side view stayed unpainted.
  Gtk::Widget* top = get_toplevel();
  if (auto* parent = get_parent()) parent->remove(*this);
  if (top) top->queue_draw();
  delete this;
}

TUpdateHintForm* ShowNewUpdateHint(TMainForm& form) {
  auto* hint = new TUpdateHintForm();
  UpdateHintForm = hint;
  // The status bar spans the window from x = 0; fall back to the design's
  // place while the window has no layout yet.
  int x = 0, y = 0, barX = 0, barTop = 0;
  if (!form.img_update.translate_coordinates(form.pnl_overlay, 0, 0, x, y)) x = 196;
  if (!form.pnl_bottom.translate_coordinates(form.pnl_overlay, 0, 0, barX, barTop))
    barTop = form.pnl_overlay.get_allocated_height() - 20;
  hint->set_margin_left(std::max(0, x));
  hint->set_margin_top(std::max(0, barTop - TUpdateHintForm::Height));
  form.pnl_overlay.add_overlay(*hint);
  hint->show();
  return hint;
}
