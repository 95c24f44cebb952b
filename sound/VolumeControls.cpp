/*
 * Draws a loudspeaker picture and places it beside a slider, tying both to the default sink's mute
 * and volume. StartUp loads the server's state into the widgets; after that a click or a slider
 * movement goes straight out through SetMute or SetVolume. Those calls run inside the signal
 * handlers, so a server that does not answer holds up the window for about a second per call.
 */
#include "sound/VolumeControls.h"

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gdkmm/general.h>
#include <gdkmm/pixbuf.h>
#include <gtkmm/cssprovider.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "sound/U_VolumeCtrl.h"

namespace {

// The drawing coordinates below are absolute within this square, so changing the size alone crops
// or pads the picture instead of scaling it.
constexpr int kPictureSize = 20;

// The program's two pictures, drawn rather than shipped so they can never go
// missing: "VolumeMuteOn" is the loudspeaker with waves (sound on),
// "VolumeMuteOff" the loudspeaker with a red cross (muted).
Glib::RefPtr<Gdk::Pixbuf> LoadPicture(const char* name) {
  bool muted = std::strcmp(name, "VolumeMuteOff") == 0;
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, kPictureSize, kPictureSize);
  auto cr = Cairo::Context::create(surface);

  // Loudspeaker: magnet and cone.
  cr->move_to(2.5, 7.5);
  cr->line_to(6.5, 7.5);
  cr->line_to(11.5, 3.0);
  cr->line_to(11.5, 17.0);
  cr->line_to(6.5, 12.5);
  cr->line_to(2.5, 12.5);
  cr->close_path();
  cr->set_source_rgb(0.18, 0.44, 0.85);
  // Keeps the path, which the darker outline below strokes again.
  cr->fill_preserve();
  cr->set_source_rgb(0.08, 0.22, 0.50);
  cr->set_line_width(1.0);
  cr->stroke();

  cr->set_line_cap(Cairo::LINE_CAP_ROUND);
  if (muted) {
    cr->set_source_rgb(0.88, 0.10, 0.10);
    cr->set_line_width(2.2);
    cr->move_to(13.5, 7.0);
    cr->line_to(18.0, 13.0);
    cr->move_to(18.0, 7.0);
    cr->line_to(13.5, 13.0);
    cr->stroke();
  } else {
    // Each wave spans 50 degrees either side of the horizontal; the outer one reaches x = 11.5 +
    // 6.5 = 18, inside the 20-pixel square.
    constexpr double spread = 50.0 * std::numbers::pi / 180.0;
    cr->set_source_rgb(0.18, 0.44, 0.85);
    cr->set_line_width(1.6);
    for (double radius : {3.5, 6.5}) {
      // Without a new sub-path, a straight line would join the first arc's end to the second's
      // start.
      cr->begin_new_sub_path();
      cr->arc(11.5, 10.0, radius, -spread, spread);
    }
    cr->stroke();
  }
  return Gdk::Pixbuf::create(surface, 0, 0, kPictureSize, kPictureSize);
}

}  // namespace

VolumeControls::VolumeControls() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 3) {
  picture_.set_size_request(kPictureSize, kPictureSize);
  img_wave.add(picture_);
  img_wave.set_size_request(kPictureSize, kPictureSize);
  img_wave.set_valign(Gtk::ALIGN_CENTER);
  img_wave.OnClick = [this] { img_waveClick(); };

  tb_wave.set_range(0, 65535);
  tb_wave.set_increments(655, 6554);
  tb_wave.set_digits(0);
  tb_wave.set_value(0);
  tb_wave.set_draw_value(false);
  tb_wave.set_can_focus(false);
  tb_wave.set_size_request(113, 23);
  // The theme's scale wants some 34 pixels of height; the bar gives it 23.
  auto css = Gtk::CssProvider::create();
  // The -7px margins cancel the 14px knob, so it adds no height to the trough.
  css->load_from_data(
      "scale.horizontal { padding: 5px 7px; }"
      "scale slider { min-width: 14px; min-height: 14px; margin: -7px; }");
  tb_wave.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  tb_wave.set_valign(Gtk::ALIGN_CENTER);
  // Connected only after the range and value are set, so building the widget never writes a
  // volume.
  tb_wave.signal_value_changed().connect(sigc::mem_fun(*this, &VolumeControls::suitemptb_waveChange));

  pack_start(img_wave, Gtk::PACK_SHRINK);
  pack_start(tb_wave, Gtk::PACK_SHRINK);
  show_all_children();
}

void VolumeControls::StartUp() {
  ShowPicture(GetMute(MixerLine::mlSpeakers) ? "VolumeMuteOff" : "VolumeMuteOn");
  tb_wave.set_value(GetVolume(MixerLine::mlSpeakers));
}

void VolumeControls::suitemptb_waveChange() {
  // Rounded and clamped first, since converting an out-of-range double to 16 bits is undefined;
  // 32767.6 becomes 32768.
  double position = std::clamp(std::round(tb_wave.get_value()), 0.0, 65535.0);
  SetVolume(MixerLine::mlSpeakers, static_cast<std::uint16_t>(position));
}

void VolumeControls::img_waveClick() {
  // The server's state, not the picture's: it may have changed elsewhere.
  if (GetMute(MixerLine::mlSpeakers)) {
    SetMute(MixerLine::mlSpeakers, false);
    ShowPicture("VolumeMuteOn");
  } else {
    SetMute(MixerLine::mlSpeakers, true);
    ShowPicture("VolumeMuteOff");
  }
}

void VolumeControls::ShowPicture(const char* name) { picture_.set(LoadPicture(name)); }
