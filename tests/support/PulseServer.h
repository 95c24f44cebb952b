#pragma once
// Sound servers for tests. PulseServer is a real PulseAudio daemon with one
// null sink, run as the current user (root included) with runtime, state and
// home folders of its own; NoPulseServer is a setting where none answers.
// Both point the test process at themselves for their lifetime and restore
// its environment afterwards.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/Process.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

class PulseServer {
 public:
  PulseServer();   // starts the daemon and waits until `pactl info` answers
  ~PulseServer();  // stops it by its own process id
  PulseServer(const PulseServer&) = delete;
  PulseServer& operator=(const PulseServer&) = delete;

  const std::string& address() const { return address_; }  // "unix:<socket>"

  // pactl against this server; throws when it fails.
  std::string Pactl(std::vector<std::string> args) const;
  // The default sink's or source's ("sink" / "source") state as pactl reads it.
  std::vector<std::uint32_t> Volumes(const std::string& device) const;
  bool Muted(const std::string& device) const;

  // How often the daemon's debug log holds `text` so far. Writes show there
  // even when they change nothing, e.g. "changes volume of sink".
  int LogCount(const std::string& text) const;

 private:
  TempDir dir_;
  std::string address_;
  std::unique_ptr<Process> daemon_;
  std::deque<ScopedEnv> env_;
};

// No server for the test process, in one of two settings:
//  - DeadSocket: PULSE_SERVER names a socket file where nothing listens;
//  - NoAddress: no PULSE_SERVER, and the per-user socket is looked for in an
//    empty runtime folder of its own: the setting where libpulse would
//    autospawn a daemon unless told not to.
// The client configuration asks for autospawn with a stand-in daemon that
// only leaves a mark, so a client that forgets to refuse autospawn is caught.
// libpulse never autospawns for root, though: run the client as an ordinary
// user (tests/support/OrdinaryUser.h); the setting is open to that user.
class NoPulseServer {
 public:
  enum class Where { DeadSocket, NoAddress };
  explicit NoPulseServer(Where where = Where::DeadSocket);
  // A socket in the runtime folder, or the stand-in ran.
  bool ServerStarted() const;
  // NoAddress falls back to the system-wide daemon's socket; where one
  // exists, that setting has a server after all.
  static bool SystemServerPresent();

 private:
  TempDir dir_;
  std::deque<ScopedEnv> env_;
};

// A unix socket that takes connections and never answers them: a server that hangs.
class SilentSocket {
 public:
  explicit SilentSocket(const std::string& path);
  ~SilentSocket();
  SilentSocket(const SilentSocket&) = delete;
  SilentSocket& operator=(const SilentSocket&) = delete;

 private:
  int fd_ = -1;
};
