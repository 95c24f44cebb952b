/*
 * Runs a session bus and an accessibility bus for a test, looks up elements on them with a Python
 * script and clicks screen points with xdotool. The session bus has to come first: the address it
 * prints goes into the environment that Options() gives to the launcher, the script and the
 * programs under test. A search yields a point that can go straight to ClickAt.
 */
#include "tests/e2e/FindElement.h"

#include <signal.h>

#include <sstream>
#include <stdexcept>

namespace {

// SIGKILL follows only when SIGTERM has not ended the process within five seconds; the last wait
// gives a killed process time to go.
void Stop(std::unique_ptr<Process>& p) {
  if (!p) return;
  p->kill(SIGTERM);
  if (!p->wait(std::chrono::seconds(5))) p->kill(SIGKILL);
  p->wait(std::chrono::seconds(5));
}

}  // namespace

ScopedAccessibilityBus::ScopedAccessibilityBus(std::vector<std::string> runAs,
                                               std::map<std::string, std::string> env)
    : runAs_(std::move(runAs)), env_(std::move(env)) {
  // Options() would not do here, as it passes on address_, which is still empty until the bus has
  // printed it.
  ProcessOptions o;
  for (const auto& [k, v] : env_) o.env[k] = v;
  o.stdoutFile = (dir_ / "address").string();
  bus_ = std::make_unique<Process>(Command({"dbus-daemon", "--session", "--nofork", "--print-address=1"}), o);
  WaitUntil(
      [&] {
        std::string out = ReadFile(dir_ / "address");
        // Without its newline the address may be only partly written, so the file is read again.
        if (out.find('\n') == std::string::npos) return false;
        address_ = out.substr(0, out.find('\n'));
        return true;
      },
      std::chrono::seconds(20));
  if (address_.empty()) throw std::runtime_error("the session bus did not start");

  launcher_ = std::make_unique<Process>(Command({"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"}),
                                        Options());
  // A launcher that has started may not answer on the bus yet, so the call is repeated until one
  // gets a reply.
  const bool up = WaitUntil(
      [&] {
        return Run(Command({"dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                            "org.a11y.Bus.GetAddress"}),
                   Options(), std::chrono::seconds(10))
                   .status == 0;
      },
      std::chrono::seconds(20));
  if (!up) throw std::runtime_error("the accessibility bus did not start");
}

ScopedAccessibilityBus::~ScopedAccessibilityBus() {
  // The launcher is a client of the session bus, so it goes before the bus does.
  Stop(launcher_);
  Stop(bus_);
}

ProcessOptions ScopedAccessibilityBus::Options() const {
  ProcessOptions o;
  for (const auto& [k, v] : env_) o.env[k] = v;
  o.env["DBUS_SESSION_BUS_ADDRESS"] = address_;
  o.env["NO_AT_BRIDGE"] = std::nullopt;
  return o;
}

std::vector<std::string> ScopedAccessibilityBus::Command(std::vector<std::string> argv) const {
  std::vector<std::string> all = runAs_;
  all.insert(all.end(), argv.begin(), argv.end());
  return all;
}

std::optional<ScreenPoint> FindElement(const ScopedAccessibilityBus& bus, const std::string& windowTitle,
                                       ElementBy by, const std::string& value, std::chrono::seconds timeout) {
  // The script goes by its text, so a user who cannot read the source tree
  // can run it too.
  const std::string script = ReadFile(ORVIX_SOURCE_DIR "/tests/e2e/find_element.py");
  // The script keeps to the timeout itself; the 30 seconds on top leave it room to start and to
  // report.
  RunResult r = Run(bus.Command({"/usr/bin/python3", "-c", script, "--window", windowTitle,
                                 by == ElementBy::Id ? "--id" : "--text", value, "--timeout",
                                 std::to_string(timeout.count())}),
                    bus.Options(), timeout + std::chrono::seconds(30));
  if (r.status != 0) return std::nullopt;
  ScreenPoint p;
  std::istringstream in(r.out);
  if (!(in >> p.x >> p.y)) return std::nullopt;
  return p;
}

bool ClickAt(ScreenPoint p) {
  return Run({"xdotool", "mousemove", "--sync", std::to_string(p.x), std::to_string(p.y), "sleep", "0.3", "click",
              "1"})
             .status == 0;
}
