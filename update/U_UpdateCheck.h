#pragma once
// The main window's part of the update notice: the start-up timer that
// starts the one check of a run, and the status bar's update link.
#include <sigc++/connection.h>

class TUpdateCheck {
 public:
  // tmr_update runs from here (8 s).
  TUpdateCheck();
  ~TUpdateCheck();
  TUpdateCheck(const TUpdateCheck&) = delete;
  TUpdateCheck& operator=(const TUpdateCheck&) = delete;

  // Fires once: stops tmr_update and starts the check thread.
  bool tmr_updateTimer();
  // The update icon and link: Config.UpdatePath in the default browser.
  void lbl_updateClick();

  sigc::connection tmr_update;
};
