#pragma once
// Master volume and mute on the sound server (PulseAudio, or PipeWire's pulse
// server). Every call connects, does its one read or write and disconnects,
// all within about a second; a server is never started. Without a server, a
// line or an answer in time, the setters do nothing, GetVolume gives 0 and
// GetMute false.
#include <cstdint>

enum class MixerLine : std::uint8_t {
  mlSpeakers,     // the default sink
  mlMicrophone,   // the default source
  mlWaveOut,      // the default sink: all playback reaches it only through the sink
  mlSynthesizer,  // the sound server has none: no line
};

// The loudest channel's volume.
std::uint16_t GetVolume(MixerLine Line);
// The loudest channel gets Value and the others keep their share of it, so
// the balance stays and writing back what GetVolume read changes nothing.
void SetVolume(MixerLine Line, std::uint16_t Value);
bool GetMute(MixerLine Line);
void SetMute(MixerLine Line, bool Muted);
