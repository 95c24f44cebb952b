#include "app/MainLayout.h"

#include <gtkmm/bin.h>
#include <gtkmm/label.h>

#include <algorithm>

#include "app/LayoutRules.h"

namespace {
// A text of the bar: a label, or a box around one.
bool IsText(Gtk::Widget& w) {
  if (dynamic_cast<Gtk::Label*>(&w)) return true;
  auto* bin = dynamic_cast<Gtk::Bin*>(&w);
  return bin && dynamic_cast<Gtk::Label*>(bin->get_child());
}
}  // namespace

TClipPanel::TClipPanel() { set_has_window(true); }

void TClipPanel::on_size_allocate(Gtk::Allocation& a) {
  Gtk::Fixed::on_size_allocate(a);
  if (place) place(a);
}

// A plain fixed container paints nothing; the panels show their colour.
bool TClipPanel::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  get_style_context()->render_background(cr, 0, 0, get_allocated_width(), get_allocated_height());
  return Gtk::Fixed::on_draw(cr);
}

// The panel's size comes from the window's arrangement, never from what it
// holds (a wide status bar must not widen the window's minimum).
void TClipPanel::get_preferred_width_vfunc(int& minimum, int& natural) const {
  int w, h;
  get_size_request(w, h);
  minimum = natural = w > 0 ? w : 0;
}

void TClipPanel::get_preferred_height_vfunc(int& minimum, int& natural) const {
  int w, h;
  get_size_request(w, h);
  minimum = natural = h > 0 ? h : 0;
}

TStatusBar::TStatusBar() {
  place = [this](const Gtk::Allocation& a) { Arrange(a); };
}

void TStatusBar::Put(Gtk::Widget& w, int left, int top, int width, int height, bool anchoredRight) {
  put(w, left, top);
  w.set_size_request(width, height);
  items_.push_back({&w, left, top, width, height, anchoredRight});
}

void TStatusBar::Arrange(const Gtk::Allocation& a) {
  for (auto& it : items_) {
    if (!it.w->get_visible()) continue;
    // A text longer than its design place (another language's) keeps its
    // place's left edge and shows whole.
    int width = it.width;
    if (IsText(*it.w)) {
      int minimum = 0, natural = 0;
      it.w->get_preferred_width(minimum, natural);
      width = std::max(width, natural);
    }
    Gtk::Allocation c(AnchoredLeft(it.left, it.right, a.get_width()), it.top, width, it.height);
    it.w->size_allocate(c);
  }
}
