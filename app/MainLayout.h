#pragma once
// Containers of the main window's fixed arrangement.
#include <gtkmm/fixed.h>

#include <functional>
#include <vector>

// A panel with a window of its own, so that a child placed partly outside it
// is clipped; `place` positions the children at every allocation.
class TClipPanel : public Gtk::Fixed {
 public:
  TClipPanel();
  std::function<void(const Gtk::Allocation&)> place;

 protected:
  void on_size_allocate(Gtk::Allocation& a) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
};

// The status bar: items keep their distance to the left or right edge.
class TStatusBar : public TClipPanel {
 public:
  void Put(Gtk::Widget& w, int left, int top, int width, int height, bool anchoredRight);

 private:
  struct Item {
    Gtk::Widget* w;
    int left, top, width, height;
    bool right;
  };
  std::vector<Item> items_;
  void Arrange(const Gtk::Allocation& a);
  friend class TMainForm;

 public:
  TStatusBar();
};
