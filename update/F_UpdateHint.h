#pragma once
// The update hint: a speech balloon laid on the main window just above the
// status bar, its tail pointing down at the update icon. It closes itself on
// a click, when the pointer leaves it, or 10 s after it was made.
#include <cairomm/surface.h>
#include <gtkmm/eventbox.h>

class TMainForm;

// The balloon picture, 181 x 72; transparent outside the balloon.
Cairo::RefPtr<Cairo::ImageSurface> DrawUpdateHintBitmap();

class TUpdateHintForm : public Gtk::EventBox {
 public:
  static constexpr int Width = 181, Height = 72;

  // Made hidden, with its timer running.
  TUpdateHintForm();
  ~TUpdateHintForm() override;

  // Hides the window now and destroys it once the current event is handled.
  void Close();

 private:
  void FormCreate();
  void FormClose();
  bool imgClick(GdkEventButton* e);
  bool tmrTimer();
  bool MouseLeave(GdkEventCrossing* e);
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

  Cairo::RefPtr<Cairo::ImageSurface> img;
  sigc::connection tmr;
  bool closing_ = false;
};

// The most recently made hint window; null once it has gone.
extern TUpdateHintForm* UpdateHintForm;

// Makes a new hint window, lays it on `form` with its left edge at the
// update icon and its bottom on the status bar's top, and shows it. The
// place is set once; later resizes of the window do not move it.
TUpdateHintForm* ShowNewUpdateHint(TMainForm& form);
