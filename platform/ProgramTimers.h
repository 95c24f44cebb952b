#pragma once
// The length of each of the program's timers, in one place. A test may
// shorten them with ORVIX_TIMERS, e.g. "update-check=500,update-hint=800"
// (milliseconds, read once); a name or length it does not know leaves that
// timer as it is.
#include <array>
#include <cstddef>
#include <string_view>

enum class ProgramTimer : std::size_t {
  UpdateCheck,     // from the main window to the update check
  UpdateHint,      // the update hint closes itself
  SavesAnswers,    // the frames of a page answer for their saves
  SavesPatience,   // a download waits for the saves after its files
  TransferAnswer,  // a server answers a transfer
  TransferTick,    // the download dialog redraws a line that has stopped
  TransferRedraw,  // the download dialog draws no more often than this
};
inline constexpr std::size_t kProgramTimers = 7;

using TimerLengths = std::array<unsigned, kProgramTimers>;

// The lengths `spec` sets, in the form of ORVIX_TIMERS, over the designed ones.
TimerLengths ReadTimerLengths(std::string_view spec);

// The length of `timer` in milliseconds for this run.
unsigned TimerMs(ProgramTimer timer);
