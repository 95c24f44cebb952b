#include "sound/U_VolumeCtrl.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/volume.h>

#include <chrono>
#include <optional>

#include "sound/VolumeScale.h"

static_assert(kServerVolumeNorm == PA_VOLUME_NORM);

namespace {

using Clock = std::chrono::steady_clock;

// The connection and the operation together: a server that does not answer
// within this counts as no server, so the window never waits on it longer.
constexpr auto kTimeLimit = std::chrono::milliseconds(1000);

enum class Device { Sink, Source, None };

Device DeviceOf(MixerLine line) {
  switch (line) {
    case MixerLine::mlSpeakers:
    case MixerLine::mlWaveOut:
      return Device::Sink;
    case MixerLine::mlMicrophone:
      return Device::Source;
    case MixerLine::mlSynthesizer:
      break;
  }
  return Device::None;
}

// One connection to the server, driven by a main loop of its own that is
// iterated here only, never longer than the time left.
class Session {
 public:
  Session() : deadline_(Clock::now() + kTimeLimit) {
    loop_ = pa_mainloop_new();
    if (!loop_) return;
    context_ = pa_context_new(pa_mainloop_get_api(loop_), "Orvix");
    if (!context_) return;
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return;
    ready_ = RunUntil([this] {
      auto state = pa_context_get_state(context_);
      return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    }) && pa_context_get_state(context_) == PA_CONTEXT_READY;
  }

  ~Session() {
    if (context_) {
      pa_context_disconnect(context_);
      pa_context_unref(context_);
    }
    if (loop_) pa_mainloop_free(loop_);
  }

  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool ready() const { return ready_; }
  pa_context* context() const { return context_; }

  // Runs `op` to its end; false when it failed to start, the connection broke
  // or time ran out. An unfinished operation is cancelled, so its callback
  // never sees the caller's data after this returns.
  bool Await(pa_operation* op) {
    if (!op) return false;
    bool finished = RunUntil([&] {
      return pa_operation_get_state(op) != PA_OPERATION_RUNNING ||
             !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_));
    });
    bool done = finished && pa_operation_get_state(op) == PA_OPERATION_DONE;
    if (pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_operation_cancel(op);
    pa_operation_unref(op);
    return done;
  }

 private:
  template <class Done>
  bool RunUntil(Done done) {
    while (!done()) {
      auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline_ - Clock::now()).count();
      if (left <= 0) return false;
      if (pa_mainloop_prepare(loop_, static_cast<int>(left)) < 0 || pa_mainloop_poll(loop_) < 0 ||
          pa_mainloop_dispatch(loop_) < 0)
        return false;
    }
    return true;
  }

  Clock::time_point deadline_;
  pa_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  bool ready_ = false;
};

struct DeviceState {
  std::uint32_t index = PA_INVALID_INDEX;
  pa_cvolume volume{};
  bool muted = false;
};

template <class Info>
void TakeInfo(pa_context*, const Info* info, int eol, void* userdata) {
  if (eol != 0 || !info) return;
  auto& state = *static_cast<std::optional<DeviceState>*>(userdata);
  state = DeviceState{info->index, info->volume, info->mute != 0};
}

// The line's device as the server has it now; nothing when there is no
// default device or no answer.
std::optional<DeviceState> Query(Session& session, Device device) {
  std::optional<DeviceState> state;
  pa_operation* op = nullptr;
  if (device == Device::Sink)
    op = pa_context_get_sink_info_by_name(session.context(), "@DEFAULT_SINK@", TakeInfo<pa_sink_info>, &state);
  else if (device == Device::Source)
    op = pa_context_get_source_info_by_name(session.context(), "@DEFAULT_SOURCE@", TakeInfo<pa_source_info>,
                                            &state);
  if (!session.Await(op)) return std::nullopt;
  return state;
}

std::optional<DeviceState> Read(MixerLine line) {
  Device device = DeviceOf(line);
  if (device == Device::None) return std::nullopt;
  Session session;
  if (!session.ready()) return std::nullopt;
  return Query(session, device);
}

}  // namespace

std::uint16_t GetVolume(MixerLine Line) {
  auto state = Read(Line);
  // The loudest channel: the level the server itself shows for the device.
  return state ? FromServerVolume(pa_cvolume_max(&state->volume)) : 0;
}

bool GetMute(MixerLine Line) {
  auto state = Read(Line);
  return state && state->muted;
}

void SetVolume(MixerLine Line, std::uint16_t Value) {
  Device device = DeviceOf(Line);
  if (device == Device::None) return;
  Session session;
  if (!session.ready()) return;
  // The write starts from the device's current volume: scaling it keeps the
  // channels' balance, so writing back what was read changes nothing.
  auto state = Query(session, device);
  if (!state) return;
  pa_cvolume volume = state->volume;
  pa_cvolume_scale(&volume, LoudestAfterWrite(pa_cvolume_max(&volume), Value));
  // The server's answer is not examined: a refused write goes unnoticed.
  if (device == Device::Sink)
    session.Await(pa_context_set_sink_volume_by_index(session.context(), state->index, &volume, nullptr, nullptr));
  else
    session.Await(
        pa_context_set_source_volume_by_index(session.context(), state->index, &volume, nullptr, nullptr));
}

void SetMute(MixerLine Line, bool Muted) {
  Device device = DeviceOf(Line);
  if (device == Device::None) return;
  Session session;
  if (!session.ready()) return;
  int value = Muted ? 1 : 0;
  if (device == Device::Sink)
    session.Await(pa_context_set_sink_mute_by_name(session.context(), "@DEFAULT_SINK@", value, nullptr, nullptr));
  else
    session.Await(
        pa_context_set_source_mute_by_name(session.context(), "@DEFAULT_SOURCE@", value, nullptr, nullptr));
}
