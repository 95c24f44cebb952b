#pragma once
// The status bar's volume controls: the mute picture `img_wave` and the
// volume slider `tb_wave`, both acting directly on the master volume of the
// sound server. Nothing is kept here: the server is read again whenever the
// current value is needed.
#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/scale.h>

#include "platform/ClickBox.h"

class VolumeControls : public Gtk::Box {
 public:
  VolumeControls();

  // Shows the server's state: the mute picture first, then the slider
  // position. Moving the slider off 0 writes that volume back once, as any
  // position change does.
  void StartUp();

  // Left-button click on the picture: inverts the mute state the server has now.
  void img_waveClick();
  // Every position change of the slider: writes the position as the volume.
  void suitemptb_waveChange();

  TClickBox img_wave;  // holds the picture; hand cursor
  Gtk::Scale tb_wave{Gtk::ORIENTATION_HORIZONTAL};

 private:
  void ShowPicture(const char* name);

  Gtk::Image picture_;
};
