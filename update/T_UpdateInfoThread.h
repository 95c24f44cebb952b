#pragma once
// The one background update check of a run: asks the update server for the
// current version and, when it differs from the program's, has the UI thread
// show the hint balloon.
#include <gio/gio.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "platform/GObjectPtr.h"

class TUpdateInfoThread : public std::enable_shared_from_this<TUpdateInfoThread> {
 public:
  // Starts a check on a detached thread of its own, which frees everything
  // it uses when it ends. Called on the UI thread.
  static void Start();

  // For the entry once the main loop has ended: abandons every outstanding
  // request and waits at most `grace` for the threads to end. A thread still
  // running after that touches nothing that static destruction removes.
  static bool AbandonAll(std::chrono::milliseconds grace = std::chrono::seconds(1));

  // Threads started and not yet ended.
  static std::size_t Outstanding();

  TUpdateInfoThread(const TUpdateInfoThread&) = delete;
  TUpdateInfoThread& operator=(const TUpdateInfoThread&) = delete;

 private:
  TUpdateInfoThread();
  void Execute();
  // Both run on the UI thread while this thread waits.
  void CopyConfig();
  void ShowUpdateHint();

  std::string FCheckURL, FMachineID, FVersion;
  GObjectPtr<GCancellable> FAbandon;
};
