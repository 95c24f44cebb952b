/*
 * Starts from a table of built-in lengths, overwrites those a comma-separated text validly names,
 * and looks the result up by enum value, so table and enum must keep the same order.
 */
#include "platform/ProgramTimers.h"

#include <charconv>
#include <system_error>
#include <cstdlib>

namespace {
struct Designed {
  std::string_view name;
  unsigned ms;
};
// In the order of ProgramTimer.
constexpr std::array<Designed, kProgramTimers> kDesigned{{
    {"update-check", 8000},
    {"update-hint", 10000},
    {"saves-answers", 3000},
    {"saves-patience", 5000},
    {"transfer-answer", 15000},
    {"transfer-tick", 1000},
    {"transfer-redraw", 50},
}};
// No test needs a timer longer than the longest designed one many times over.
constexpr unsigned kLongest = 600000;
}  // namespace

TimerLengths ReadTimerLengths(std::string_view spec) {
  TimerLengths lengths{};
  for (std::size_t i = 0; i < kProgramTimers; ++i) lengths[i] = kDesigned[i].ms;
  while (!spec.empty()) {
    const std::size_t comma = spec.find(',');
    const std::string_view item = spec.substr(0, comma);
    // Without a comma the rest becomes empty, which ends the loop.
    spec = comma == std::string_view::npos ? std::string_view() : spec.substr(comma + 1);
    const std::size_t eq = item.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view name = item.substr(0, eq), value = item.substr(eq + 1);
    unsigned ms = 0;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), ms);
    // The whole value must be a number from 1 to 600000: "500ms" leaves text over and "-5" does
    // not parse, so both items are skipped.
    if (error != std::errc() || end != value.data() + value.size() || ms == 0 || ms > kLongest) continue;
    for (std::size_t i = 0; i < kProgramTimers; ++i)
      if (kDesigned[i].name == name) lengths[i] = ms;
  }
  return lengths;
}

unsigned TimerMs(ProgramTimer timer) {
  // Built at the first call, so changing the variable later has no effect.
  static const TimerLengths lengths = [] {
    const char* spec = std::getenv("ORVIX_TIMERS");
    return ReadTimerLengths(spec ? spec : "");
  }();
  return lengths[static_cast<std::size_t>(timer)];
}
