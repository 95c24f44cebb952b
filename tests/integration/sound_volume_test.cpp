// Master volume and mute against a real PulseAudio daemon with a null sink,
// and without any server.
#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <glibmm/exceptionhandler.h>
#include <gtest/gtest.h>
#include <gtkmm/window.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "sound/U_VolumeCtrl.h"
#include "sound/VolumeControls.h"
#include "sound/VolumeScale.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/PulseServer.h"

namespace {

using Volumes = std::vector<std::uint32_t>;

// One value for left and right, for comparison with the list of channel volumes read back from the
// server.
Volumes Both(std::uint32_t v) { return {v, v}; }

TEST(VolumeCtrl, SpeakersVolumeReachesTheDefaultSinkExactly) {
  PulseServer server;
  // Both ends, their neighbours and the two values around the middle, where a rounding slip
  // between the 65535 and 65536 scales would show.
  for (std::uint16_t value : {65535, 0, 1, 32767, 32768, 65534, 12345}) {
    SetVolume(MixerLine::mlSpeakers, value);
    EXPECT_EQ(server.Volumes("sink"), Both(ToServerVolume(value))) << value;
    // The round trip has to be exact although the server's scale has one step more: 1 is stored as
    // 2 and must read back as 1.
    EXPECT_EQ(GetVolume(MixerLine::mlSpeakers), value);
  }
  // The ends, without the scale's own arithmetic.
  SetVolume(MixerLine::mlSpeakers, 65535);
  EXPECT_EQ(server.Volumes("sink"), Both(65536));
  SetVolume(MixerLine::mlSpeakers, 0);
  EXPECT_EQ(server.Volumes("sink"), Both(0));
}

TEST(VolumeCtrl, ReadsWhatWasSetOutside) {
  PulseServer server;
  // Uneven channels read as the loudest; amplified volumes as full.
  server.Pactl({"set-sink-volume", "@DEFAULT_SINK@", "40000", "30000"});
  EXPECT_EQ(GetVolume(MixerLine::mlSpeakers), FromServerVolume(40000));
  // 98304 is one and a half times 65536, more than 16 bits can hold, so the reading has to stop at
  // 65535 instead of wrapping.
  server.Pactl({"set-sink-volume", "@DEFAULT_SINK@", "98304"});
  EXPECT_EQ(GetVolume(MixerLine::mlSpeakers), 65535);

  // The sink starts unmuted, so each pass changes the state. The loop ends muted, which is why the
  // next one starts with false.
  for (bool muted : {true, false, true}) {
    server.Pactl({"set-sink-mute", "@DEFAULT_SINK@", muted ? "1" : "0"});
    EXPECT_EQ(GetMute(MixerLine::mlSpeakers), muted);
  }
  for (bool muted : {false, true, false}) {
    SetMute(MixerLine::mlSpeakers, muted);
    EXPECT_EQ(server.Muted("sink"), muted);
  }
}

TEST(VolumeCtrl, LinesMapToTheDefaultSinkAndSource) {
  PulseServer server;
  // What both devices should hold at any moment. A case updates only its own entry but both are
  // compared afterwards, so a write that strays to the other device fails too.
  std::map<std::string, std::pair<Volumes, bool>> expected{{"sink", {Both(65536), false}},
                                                            {"source", {Both(65536), false}}};
  struct Case {
    MixerLine line;
    std::uint16_t volume;
    bool muted;
    const char* device;  // nothing: no line
  } cases[] = {
      {MixerLine::mlMicrophone, 20000, true, "source"},
      {MixerLine::mlWaveOut, 30000, true, "sink"},
      {MixerLine::mlSynthesizer, 5000, false, nullptr},
      {MixerLine::mlSpeakers, 40000, false, "sink"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.line));
    SetVolume(c.line, c.volume);
    SetMute(c.line, c.muted);
    // A line without a device leaves the map as it is: after the synthesizer's 5000 the source
    // must still be at 20000 and the sink at 30000, both muted. The speakers case then overwrites
    // what the wave line left on the sink.
    if (c.device) expected[c.device] = {Both(ToServerVolume(c.volume)), c.muted};
    for (auto& [device, state] : expected) {
      EXPECT_EQ(server.Volumes(device), state.first) << device;
      EXPECT_EQ(server.Muted(device), state.second) << device;
    }
    EXPECT_EQ(GetVolume(c.line), c.device ? c.volume : 0);
    EXPECT_EQ(GetMute(c.line), c.device && c.muted);
  }
}

TEST(VolumeCtrl, EveryCallLeavesTheServerAgain) {
  PulseServer server;
  // The log may already hold clients from the server's own set-up, so only the difference counts.
  // Pactl would add a client as well, so none may run between the two counts.
  int before = server.LogCount("client.c: Created ");
  GetVolume(MixerLine::mlSpeakers);
  SetVolume(MixerLine::mlSpeakers, 100);
  GetMute(MixerLine::mlSpeakers);
  SetMute(MixerLine::mlSpeakers, true);
  EXPECT_EQ(server.LogCount("client.c: Created ") - before, 4) << "one connection per call";
  // Only pactl's own connection remains.
  EXPECT_TRUE(WaitUntil(
      [&] {
        // Each poll connects again and lists itself, so one line is the least it can print.
        // Polling gives the server time to drop the earlier clients.
        auto out = server.Pactl({"list", "short", "clients"});
        return std::count(out.begin(), out.end(), '\n') == 1;
      },
      std::chrono::seconds(10)));
}

// A desktop terminal has a session bus; the tests' daemons must neither
// claim names on it nor die because one beside them did.
TEST(VolumeCtrl, ServersSideBySideLeaveTheUsersSessionBusAlone) {
  TempDir dir;
  ProcessOptions o;
  o.stdoutFile = (dir / "address").string();
  Process bus({"dbus-daemon", "--session", "--nofork", "--print-address=1"}, o);
  std::string address;
  ASSERT_TRUE(WaitUntil(
      [&] {
        const std::string out = ReadFile(dir / "address");
        // The daemon may still be writing. Without its newline the address could be cut short, so
        // the file is read again until the line is complete.
        if (out.find('\n') == std::string::npos) return false;
        address = out.substr(0, out.find('\n'));
        return true;
      },
      std::chrono::seconds(20)));
  // Set before either server starts, so that this bus is the one they would find in the
  // environment.
  ScopedEnv userBus("DBUS_SESSION_BUS_ADDRESS", address);
  {
    PulseServer first, second;
    EXPECT_NE(first.Pactl({"info"}).find("Server Name"), std::string::npos);
    // With two servers alive the call reaches the one constructed last, which is why the result is
    // looked up in second.
    SetVolume(MixerLine::mlSpeakers, 12345);
    EXPECT_EQ(second.Volumes("sink"), Both(ToServerVolume(12345)));
    // Asked while both servers are still running, since a name on the bus disappears with the
    // process that owns it.
    RunResult names = ::Run({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                           "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames"});
    ASSERT_EQ(names.status, 0) << names.err;
    std::string lower = names.out;
    // Lower case lets one search match any spelling, such as org.PulseAudio1. The parameter is
    // unsigned because tolower is undefined for negative char values.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_EQ(lower.find("pulseaudio"), std::string::npos) << names.out;
  }
  // The inner block has ended both servers by now, so the bus goes away only after them.
  bus.kill(SIGTERM);
  bus.wait(std::chrono::seconds(10));
}

TEST(VolumeCtrl, WithoutAnAnsweringServerNothingHappens) {
  // A server whose default sink and source are gone, a socket where nothing
  // listens, one that never answers.
  {
    PulseServer server;
    server.Pactl({"unload-module", "module-null-sink"});
    EXPECT_EQ(GetVolume(MixerLine::mlSpeakers), 0);
    EXPECT_FALSE(GetMute(MixerLine::mlSpeakers));
    EXPECT_EQ(GetVolume(MixerLine::mlMicrophone), 0);
    EXPECT_NO_THROW(SetVolume(MixerLine::mlSpeakers, 1000));
    EXPECT_NO_THROW(SetMute(MixerLine::mlSpeakers, true));
    // Counted from the server's start without a baseline: not one change may have been logged in
    // its whole life.
    EXPECT_EQ(server.LogCount("changes volume of"), 0);
    EXPECT_EQ(server.LogCount("changes mute of"), 0);
    EXPECT_NE(server.Pactl({"info"}).find("Server Name"), std::string::npos) << "the server survived";
  }
  enum Setting { kDeadSocket, kNoAddress, kSilent };
  for (auto setting : {kDeadSocket, kNoAddress, kSilent}) {
    SCOPED_TRACE(setting);
    // A server running for the whole system could be reached without any address, and the calls
    // below would then get real answers.
    if (setting == kNoAddress && NoPulseServer::SystemServerPresent()) continue;
    // The silent case starts from the dead socket too, and PULSE_SERVER is pointed at the silent
    // one further down.
    NoPulseServer none(setting == kNoAddress ? NoPulseServer::Where::NoAddress : NoPulseServer::Where::DeadSocket);
    TempDir dir;
    // Declared outside the if so that the socket and the variable last until the end of the pass.
    // They are destroyed in reverse order, the variable before the socket and the socket before
    // its directory.
    std::optional<SilentSocket> silent;
    std::optional<ScopedEnv> server;
    if (setting == kSilent) {
      const auto socket = dir / "silent";
      silent.emplace(socket.string());
      // The calls run as an ordinary user, who needs to pass through the directory and to have
      // write permission on the socket to connect. Otherwise the attempt would end in a permission
      // error and not in silence.
      chmod(dir.str().c_str(), 0755);
      chmod(socket.c_str(), 0777);
      server.emplace("PULSE_SERVER", "unix:" + socket.string());
    }
    // As an ordinary user: for root libpulse would never autospawn anyway.
    ScopedOrdinaryUser user;
    // In the silent case this also shows that the call gives up by itself, as the connection is
    // accepted by no answer at all.
    EXPECT_EQ(GetVolume(MixerLine::mlSpeakers), 0);
    EXPECT_FALSE(GetMute(MixerLine::mlSpeakers));
    EXPECT_EQ(GetVolume(MixerLine::mlMicrophone), 0);
    EXPECT_NO_THROW(SetVolume(MixerLine::mlSpeakers, 1000));
    EXPECT_NO_THROW(SetMute(MixerLine::mlSpeakers, true));
    EXPECT_FALSE(none.ServerStarted());
  }
}

// ---- The status bar controls, realised in a window of their own.

enum class Picture { SoundOn, Muted, Other };

const char* Name(Picture p) {
  switch (p) {
    case Picture::SoundOn:
      return "sound on";
    case Picture::Muted:
      return "muted";
    case Picture::Other:
      break;
  }
  return "something else";
}

// Opens the controls in a real window, clicks them and judges the picture by its pixels. A test
// sets up its server, or the lack of one, before StartUp, because that is when the controls read
// volume and mute. Tests that open several windows call TearDownWindow between them.
class VolumeControlsTest : public testing::Test {
 protected:
  void SetUp() override {
    // glibmm hands exceptions that escape a signal handler to this slot, so they would not reach
    // the test by themselves. The slot captures the fixture and is therefore disconnected in
    // TearDown.
    raised_ = Glib::add_exception_handler([this] { ++exceptions_; });
  }
  void TearDown() override {
    raised_.disconnect();
    EXPECT_EQ(exceptions_, 0) << "a handler raised";
  }

  // A fresh window holding the controls, shown and laid out.
  VolumeControls& Open() {
    // Earlier controls must be gone by now: this assignment destroys the old window first, while
    // they would still be inside it.
    window_ = std::make_unique<Gtk::Window>();
    controls_ = std::make_unique<VolumeControls>();
    window_->add(*controls_);
    window_->show_all();
    WaitUntil(
        [&] {
          Pump();
          // Before its first allocation a widget reports a width of 1, so a larger one means that
          // the layout has run.
          return controls_->img_wave.get_mapped() && controls_->img_wave.get_allocated_width() > 1;
        },
        std::chrono::seconds(10));
    return *controls_;
  }

  // Handles what is queued and returns as soon as nothing is pending, without waiting for later
  // events.
  static void Pump() {
    while (gtk_events_pending()) gtk_main_iteration();
  }

  // What the picture really draws: red pixels are the cross, blue pixels
  // right of the loudspeaker are its waves.
  Picture Shown() {
    auto& w = controls_->img_wave;
    Pump();
    // A new picture asks for a new layout, which otherwise waits for the next frame.
    gtk_container_check_resize(GTK_CONTAINER(window_->gobj()));
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w.get_allocated_width(),
                                               w.get_allocated_height());
    auto cr = Cairo::Context::create(surface);
    gtk_widget_draw(GTK_WIDGET(w.gobj()), cr->cobj());
    // Cairo may hold back drawing, so the pixels are read only after a flush.
    surface->flush();
    int red = 0, waves = 0;
    for (int y = 0; y < surface->get_height(); ++y) {
      // Rows are stepped by the stride, which may be larger than four bytes times the width.
      auto* row = surface->get_data() + y * surface->get_stride();
      for (int x = 0; x < surface->get_width(); ++x) {
        // ARGB32 pixels are 32-bit words in the machine's byte order, so blue comes first on a
        // little-endian machine.
        unsigned b = row[4 * x], g = row[4 * x + 1], r = row[4 * x + 2], a = row[4 * x + 3];
        // Faint pixels, such as smoothed edges, have blended colours and would blur the count.
        if (a < 160) continue;
        if (r > 150 && g < 90 && b < 90) ++red;
        if (b > 150 && r < 120 && x >= 13) ++waves;
      }
    }
    // Seven red pixels make a cross, whatever the waves show. Sound on needs at least seven wave
    // pixels and no red at all, so three red pixels beside full waves give Other and fail either
    // expectation.
    if (red > 6) return Picture::Muted;
    if (red == 0 && waves > 6) return Picture::SoundOn;
    return Picture::Other;
  }

  // A left click as the display delivers it: press and release over the picture.
  void Click() {
    auto* window = controls_->img_wave.get_window()->gobj();
    auto* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
    for (auto type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
      GdkEvent* event = gdk_event_new(type);
      // gdk_event_free drops a reference to the window, so the event needs one of its own.
      event->button.window = GDK_WINDOW(g_object_ref(window));
      event->button.send_event = TRUE;
      event->button.time = GDK_CURRENT_TIME;
      event->button.x = event->button.y = 10;
      event->button.button = 1;
      // GTK looks up the device of a button event, and an event built by hand has none until it is
      // set.
      gdk_event_set_device(event, gdk_seat_get_pointer(seat));
      gtk_main_do_event(event);
      gdk_event_free(event);
    }
    Pump();
  }

  // Controls first, so that they leave the window while it still exists. The order of the members
  // below gives the same result when the fixture is destroyed.
  void TearDownWindow() {
    controls_.reset();
    window_.reset();
  }

  std::unique_ptr<Gtk::Window> window_;
  std::unique_ptr<VolumeControls> controls_;
  sigc::connection raised_;
  int exceptions_ = 0;
};

// GoogleTest finds this through the namespace of Picture and prints the name in failures instead
// of a number.
void PrintTo(Picture p, std::ostream* os) { *os << Name(p); }

// Text the daemon logs for a volume write to a sink. It also appears when the write leaves the
// volume as it was, so counting it reveals writes that the volume alone would hide.
const char* kVolumeWrite = "changes volume of sink";

TEST_F(VolumeControlsTest, FitTheStatusBar) {
  NoPulseServer none;
  auto& controls = Open();
  // The theme's own scale needs more height than the bar's 23 pixels and
  // then draws no trough at all.
  int min = 0, natural = 0;
  controls.tb_wave.get_preferred_height(min, natural);
  EXPECT_LE(min, 23);
  EXPECT_EQ(controls.tb_wave.get_allocated_width(), 113);
  EXPECT_EQ(controls.tb_wave.get_allocated_height(), 23);
  EXPECT_EQ(controls.img_wave.get_allocated_width(), 20);
  EXPECT_EQ(controls.img_wave.get_allocated_height(), 20);
}

TEST_F(VolumeControlsTest, StartUpWritesBackANonZeroVolumeOnce) {
  PulseServer server;
  // The number of writes follows the slider, not the sink: a server volume of 1 scales down to
  // slider 0 and is not written back, although it is not zero.
  struct Case {
    Volumes before;
    std::uint16_t slider;
    int writes;
    Volumes after;  // the write back changes nothing: balance and amplification stay
  } cases[] = {
      {Both(0), 0, 0, Both(0)},
      {{40000, 30000}, FromServerVolume(40000), 1, {40000, 30000}},
      {{30000, 40000}, FromServerVolume(40000), 1, {30000, 40000}},
      {Both(65536), 65535, 1, Both(65536)},
      {Both(98304), 65535, 1, Both(98304)},  // 150 %
      {{98304, 65536}, 65535, 1, {98304, 65536}},
      {Both(1), 0, 0, Both(1)},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.before[0]);
    server.Pactl({"set-sink-volume", "@DEFAULT_SINK@", std::to_string(c.before[0]), std::to_string(c.before[1])});
    auto& controls = Open();
    EXPECT_EQ(controls.tb_wave.get_value(), 0);
    // Taken after pactl's own change, which is logged in the same way.
    int writes = server.LogCount(kVolumeWrite);
    controls.StartUp();
    EXPECT_EQ(controls.tb_wave.get_value(), c.slider);
    EXPECT_EQ(server.LogCount(kVolumeWrite) - writes, c.writes);
    EXPECT_EQ(server.Volumes("sink"), c.after);
    // Holds for the silent cases as well: the picture shows mute, not a volume of zero.
    EXPECT_EQ(Shown(), Picture::SoundOn);
    TearDownWindow();
  }
}

TEST_F(VolumeControlsTest, EverySliderMoveWritesItsPosition) {
  PulseServer server;
  auto& controls = Open();
  controls.StartUp();  // the null sink starts at full volume
  // Positions are rounded to whole steps and then scaled up: 20000.4 gives 20000 and 20001 on the
  // server, 20000.6 gives 20001 and 20002. Each position differs from the one before, so each is a
  // real move.
  struct Move {
    double position;
    std::uint32_t sink;  // on every channel
  } moves[] = {{0, 0}, {65535, 65536}, {20000.4, 20001}, {20000.6, 20002}, {1, 2}, {0, 0}};
  for (auto& m : moves) {
    int writes = server.LogCount(kVolumeWrite);
    controls.tb_wave.set_value(m.position);
    Pump();
    EXPECT_EQ(server.LogCount(kVolumeWrite) - writes, 1) << m.position;
    EXPECT_EQ(server.Volumes("sink"), Both(m.sink)) << m.position;
  }
}

TEST_F(VolumeControlsTest, SliderMovesKeepTheChannelsBalance) {
  PulseServer server;
  server.Pactl({"set-sink-volume", "@DEFAULT_SINK@", "40000", "20000"});
  auto& controls = Open();
  controls.StartUp();
  // The slider sets the loudest channel and the other follows in proportion, rounded down. From
  // 40000 and 20000, position 20000 gives 20001 and 20001 * 20000 / 40000 = 10000. The next move
  // starts from those stored values, 65536 * 10000 / 20001 = 32766, so the rounding carries over.
  struct Move {
    Volumes outside;  // left and right set on the server first, unless empty
    double position;
    Volumes sink;
  } moves[] = {
      {{}, 20000, {20001, 10000}},
      {{}, 65535, {65536, 32766}},
      {{98304, 49152}, 32768, {32769, 16384}},  // down from 150 %
      {{}, 0, Both(0)},
      {{}, 30000, Both(30001)},  // silence has no balance left to keep
  };
  for (auto& m : moves) {
    SCOPED_TRACE(m.position);
    if (!m.outside.empty())
      server.Pactl({"set-sink-volume", "@DEFAULT_SINK@", std::to_string(m.outside[0]), std::to_string(m.outside[1])});
    controls.tb_wave.set_value(m.position);
    Pump();
    EXPECT_EQ(server.Volumes("sink"), m.sink);
    // The quieter channel does not matter here, since reading takes the loudest one.
    EXPECT_EQ(GetVolume(MixerLine::mlSpeakers), static_cast<std::uint16_t>(m.position));
  }
}

TEST_F(VolumeControlsTest, EachClickInvertsTheServersMuteState) {
  PulseServer server;
  auto& controls = Open();
  controls.StartUp();
  ASSERT_EQ(Shown(), Picture::SoundOn);
  // A click inverts what the server says, not what the picture shows. With "1" the sink is muted
  // behind a picture of sound on, so the click unmutes and the picture stays. The second "0" is
  // the reverse: the cross is already shown and remains.
  struct Step {
    const char* outside;  // set on the server before the click, or nothing
    bool muted;           // afterwards
    Picture picture;
  } steps[] = {
      {nullptr, true, Picture::Muted},    {nullptr, false, Picture::SoundOn},
      {"1", false, Picture::SoundOn},     // muted elsewhere while the picture said sound on
      {"0", true, Picture::Muted},        {"0", true, Picture::Muted},  // unmuted elsewhere while shown muted
      {nullptr, false, Picture::SoundOn},
  };
  for (auto& s : steps) {
    SCOPED_TRACE(s.outside ? s.outside : "-");
    if (s.outside) server.Pactl({"set-sink-mute", "@DEFAULT_SINK@", s.outside});
    Click();
    EXPECT_EQ(server.Muted("sink"), s.muted);
    EXPECT_EQ(Shown(), s.picture);
  }
  // Mute leaves the volume alone.
  EXPECT_EQ(server.Volumes("sink"), Both(65536));
}

TEST_F(VolumeControlsTest, MutedSinkAtStartShowsTheCrossAndTheVolume) {
  PulseServer server;
  server.Pactl({"set-sink-volume", "@DEFAULT_SINK@", "50000"});
  server.Pactl({"set-sink-mute", "@DEFAULT_SINK@", "1"});
  auto& controls = Open();
  controls.StartUp();
  EXPECT_EQ(Shown(), Picture::Muted);
  EXPECT_EQ(controls.tb_wave.get_value(), FromServerVolume(50000));
  EXPECT_TRUE(server.Muted("sink"));
  // StartUp writes the volume back through the coarser slider scale, and the sink must still end
  // at exactly 50000.
  EXPECT_EQ(server.Volumes("sink"), Both(50000));
}

TEST_F(VolumeControlsTest, WithoutServerNothingIsStartedOrRaised) {
  for (auto where : {NoPulseServer::Where::DeadSocket, NoPulseServer::Where::NoAddress}) {
    SCOPED_TRACE(where == NoPulseServer::Where::DeadSocket ? "dead socket" : "no address");
    if (where == NoPulseServer::Where::NoAddress && NoPulseServer::SystemServerPresent()) continue;
    NoPulseServer none(where);
    auto& controls = Open();
    {
      // As an ordinary user: for root libpulse would never autospawn anyway.
      ScopedOrdinaryUser user;
      controls.StartUp();
      EXPECT_EQ(controls.tb_wave.get_value(), 0);
      EXPECT_EQ(Shown(), Picture::SoundOn);
      controls.tb_wave.set_value(30000);
      Pump();
      // The slider keeps its position although the write behind it reached nobody.
      EXPECT_EQ(controls.tb_wave.get_value(), 30000);
      // The click reads "not muted" and asks for mute, which goes nowhere; the
      // picture follows the request as it does with a server.
      Click();
      EXPECT_EQ(Shown(), Picture::Muted);
      Click();
      // With a server this second click would unmute. Here the state still reads as not muted, so
      // mute is requested once more and the cross stays.
      EXPECT_EQ(Shown(), Picture::Muted);
    }
    EXPECT_FALSE(none.ServerStarted());
    TearDownWindow();
  }
}

}  // namespace
