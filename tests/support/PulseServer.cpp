#include "tests/support/PulseServer.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <optional>
#include <regex>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// Never the user's own cookie or client.conf, never a file in their home.
void PointClientAt(std::deque<ScopedEnv>& env, const std::optional<std::string>& server, const fs::path& dir) {
  // ScopedEnv cannot be copied, so each is built in place; a deque can grow at its end without
  // moving the elements it holds. An empty `server` removes PULSE_SERVER.
  env.emplace_back("PULSE_SERVER", server);
  env.emplace_back("PULSE_COOKIE", (dir / "cookie").string());
  env.emplace_back("PULSE_CLIENTCONFIG", (dir / "client.conf").string());
}

// A unix socket bound to `path`, not yet listening.
int BoundSocket(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The address was zeroed and the last byte is left alone, so the path stays terminated.
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  // The caller owns the descriptor and must close it.
  if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
  if (fd >= 0) close(fd);
  throw std::runtime_error("cannot bind " + path);
}

}  // namespace

PulseServer::PulseServer() {
  for (auto sub : {"home", "run", "run/pulse", "state"}) fs::create_directories(dir_ / sub);
  fs::permissions(dir_ / "run/pulse", fs::perms::owner_all, fs::perm_options::replace);
  WriteFile(dir_ / "client.conf", "autospawn = no\n");
  auto socket = (dir_ / "run/pulse/native").string();
  address_ = "unix:" + socket;

  ProcessOptions options;
  options.env = {{"HOME", (dir_ / "home").string()},
                 {"XDG_RUNTIME_DIR", (dir_ / "run").string()},
                 {"PULSE_RUNTIME_PATH", (dir_ / "run/pulse").string()},
                 {"XDG_CONFIG_HOME", (dir_ / "home/.config").string()},
                 {"PULSE_STATE_PATH", (dir_ / "state").string()},
                 {"PULSE_SERVER", std::nullopt},
                 // Never the user's session bus, where each daemon would claim
                 // org.PulseAudio1 and every one started beside it would end;
                 // nor a bus started for the display (X11 autolaunch).
                 {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir_ / "no-session-bus").string()},
                 {"DISPLAY", std::nullopt}};
  options.stderrFile = (dir_ / "daemon.log").string();
  // As root the daemon only warns that it is not meant to run so; it needs no
  // --system. Real-time scheduling and the CPU limit are left out so a slow
  // machine neither asks rtkit nor gets the daemon killed.
  daemon_ = std::make_unique<Process>(
      std::vector<std::string>{"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm",
                               "--realtime=no", "--high-priority=no", "--no-cpu-limit",
                               "--log-level=debug", "--log-target=stderr", "--load=module-null-sink",
                               "--load=module-native-protocol-unix socket=" + socket +
                                   " auth-cookie=" + (dir_ / "cookie").string()},
      options);

  PointClientAt(env_, address_, dir_.path());
  bool up = WaitUntil(
      [&] {
        if (!daemon_->running()) throw std::runtime_error("pulseaudio ended: " + ReadFile(dir_ / "daemon.log"));
        return Run({"pactl", "info"}, {}, std::chrono::seconds(10)).status == 0;
      },
      std::chrono::seconds(30));
  if (!up) throw std::runtime_error("pulseaudio does not answer: " + ReadFile(dir_ / "daemon.log"));
}

PulseServer::~PulseServer() {
  // The environment is restored first, so it no longer names a server that is about to stop.
  env_.clear();
  daemon_->kill(SIGTERM);
  // The daemon gets ten seconds to end by itself before it is killed; the wait after that reaps
  // it.
  if (!daemon_->wait(std::chrono::seconds(10))) daemon_->kill(SIGKILL);
  daemon_->wait(std::chrono::seconds(5));
}

std::string PulseServer::Pactl(std::vector<std::string> args) const {
  // The server is named outright, so the query reaches this daemon even if PULSE_SERVER has been
  // changed since.
  args.insert(args.begin(), {"pactl", "--server=" + address_});
  auto r = Run(args, {}, std::chrono::seconds(20));
  if (r.status != 0) {
    std::string line;
    for (auto& a : args) line += a + " ";
    throw std::runtime_error(line + "failed: " + r.err);
  }
  return r.out;
}

std::vector<std::uint32_t> PulseServer::Volumes(const std::string& device) const {
  auto name = device == "sink" ? "@DEFAULT_SINK@" : "@DEFAULT_SOURCE@";
  auto out = Pactl({"get-" + device + "-volume", name});
  // "Volume: front-left: 40000 /  61% / -12.87 dB,   front-right: ..."
  static const std::regex channel(R"(:\s*(\d+)\s*/)");
  std::vector<std::uint32_t> volumes;
  for (std::sregex_iterator i(out.begin(), out.end(), channel), end; i != end; ++i)
    volumes.push_back(static_cast<std::uint32_t>(std::stoul((*i)[1])));
  return volumes;
}

bool PulseServer::Muted(const std::string& device) const {
  auto name = device == "sink" ? "@DEFAULT_SINK@" : "@DEFAULT_SOURCE@";
  auto out = Pactl({"get-" + device + "-mute", name});
  if (out.find("Mute: yes") != std::string::npos) return true;
  if (out.find("Mute: no") != std::string::npos) return false;
  // An answer with neither text is an error, so that a changed output format is not taken for "not
  // muted".
  throw std::runtime_error("unexpected answer: " + out);
}

int PulseServer::LogCount(const std::string& text) const {
  auto log = ReadFile(dir_ / "daemon.log");
  int n = 0;
  // Counts matches that do not overlap. `text` must not be empty, because the search moves on by
  // its length.
  for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size())) ++n;
  return n;
}

NoPulseServer::NoPulseServer(Where where) {
  fs::create_directories(dir_ / "run");
  // Open to the ordinary user that a test switches to (root gets no
  // autospawn at all): it reads the configuration, and the stand-in it would
  // start leaves its mark here.
  for (auto& p : {dir_.path(), dir_ / "run"}) fs::permissions(p, fs::perms::all);
  auto stub = dir_ / "stand-in-daemon";
  // The script creates the file "spawned" and ends, so it never serves a client.
  WriteFile(stub, "#!/bin/sh\ntouch '" + (dir_ / "spawned").string() + "'\n");
  fs::permissions(stub, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  WriteFile(dir_ / "client.conf", "autospawn = yes\ndaemon-binary = " + stub.string() + "\n");
  env_.emplace_back("XDG_RUNTIME_DIR", (dir_ / "run").string());
  env_.emplace_back("PULSE_RUNTIME_PATH", (dir_ / "run/pulse").string());
  // Here PULSE_SERVER is removed, which leaves the client to look in the empty runtime folder set
  // above.
  if (where == Where::NoAddress) {
    PointClientAt(env_, std::nullopt, dir_.path());
    return;
  }
  // A socket file left behind by a server that is gone: connecting is refused.
  auto stale = (dir_ / "nothing-listens").string();
  // Closing the descriptor does not remove the socket file. It lies outside "run", so
  // ServerStarted does not count it as a server.
  close(BoundSocket(stale));
  PointClientAt(env_, "unix:" + stale, dir_.path());
}

bool NoPulseServer::SystemServerPresent() { return fs::exists("/var/run/pulse/native"); }

bool NoPulseServer::ServerStarted() const {
  if (fs::exists(dir_ / "spawned")) return true;
  for (auto& entry : fs::recursive_directory_iterator(dir_ / "run"))
    if (entry.is_socket()) return true;
  return false;
}

SilentSocket::SilentSocket(const std::string& path) {
  fd_ = BoundSocket(path);
  // No accept follows: the kernel completes connections from the backlog, so a client connects and
  // then waits for an answer.
  if (listen(fd_, 64) != 0) {
    // The destructor does not run when the constructor throws, so the descriptor is closed here.
    close(fd_);
    throw std::runtime_error("cannot listen on " + path);
  }
}

SilentSocket::~SilentSocket() { close(fd_); }
