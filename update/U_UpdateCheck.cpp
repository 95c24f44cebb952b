#include "update/U_UpdateCheck.h"

#include <glibmm/main.h>

#include "config/U_Config.h"
#include "platform/ExternalBrowser.h"
#include "platform/ProgramTimers.h"
#include "update/T_UpdateInfoThread.h"

TUpdateCheck::TUpdateCheck() {
  tmr_update = Glib::signal_timeout().connect(sigc::mem_fun(*this, &TUpdateCheck::tmr_updateTimer),
                                              TimerMs(ProgramTimer::UpdateCheck));
}

TUpdateCheck::~TUpdateCheck() { tmr_update.disconnect(); }

bool TUpdateCheck::tmr_updateTimer() {
  // Nothing starts it again: one check per run.
  tmr_update.disconnect();
  TUpdateInfoThread::Start();
  return false;
}

void TUpdateCheck::lbl_updateClick() {
  // A browser that cannot be started is not reported.
  if (Config) OpenInDefaultBrowser(Config->UpdatePath);
}
