#include "update/T_UpdateInfoThread.h"

#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

#include "app/F_MainForm.h"
#include "config/U_Config.h"
#include "platform/HttpGet.h"
#include "platform/UiThread.h"
#include "update/F_UpdateHint.h"
#include "update/UpdateAnswer.h"

namespace {

// The threads still running. Never destroyed: a thread that outlives the
// entry's grace period still removes itself from it during static destruction.
struct Registry {
  std::mutex mutex;
  std::condition_variable ended;
  std::list<GObjectPtr<GCancellable>> running;
};

Registry& Threads() {
  static Registry* registry = new Registry;
  return *registry;
}

}  // namespace

TUpdateInfoThread::TUpdateInfoThread() : FAbandon(GObjectPtr<GCancellable>::Adopt(g_cancellable_new())) {}

void TUpdateInfoThread::Start() {
  std::shared_ptr<TUpdateInfoThread> self(new TUpdateInfoThread);
  Registry& reg = Threads();
  std::list<GObjectPtr<GCancellable>>::iterator entry;
  {
    std::lock_guard lock(reg.mutex);
    entry = reg.running.insert(reg.running.end(), self->FAbandon);
  }
  auto finish = [&reg](std::list<GObjectPtr<GCancellable>>::iterator e) {
    std::lock_guard lock(reg.mutex);
    reg.running.erase(e);
    reg.ended.notify_all();
  };
  try {
    std::thread([self, entry, finish]() mutable {
      try {
        self->Execute();
      } catch (...) {
        // Every failure of the check is silent.
      }
      self.reset();
      finish(entry);
    }).detach();
  } catch (...) {
    finish(entry);
  }
}

bool TUpdateInfoThread::AbandonAll(std::chrono::milliseconds grace) {
  Registry& reg = Threads();
  std::unique_lock lock(reg.mutex);
  for (auto& c : reg.running) g_cancellable_cancel(c.get());
  return reg.ended.wait_for(lock, grace, [&] { return reg.running.empty(); });
}

std::size_t TUpdateInfoThread::Outstanding() {
  Registry& reg = Threads();
  std::lock_guard lock(reg.mutex);
  return reg.running.size();
}

void TUpdateInfoThread::Execute() {
  auto self = shared_from_this();
  // A refused call (the main loop has ended) leaves the copies empty.
  CallOnUiThreadAndWait([self] { self->CopyConfig(); });
  if (FCheckURL.empty()) return;
  HttpGetResult answer = HttpGet(UpdateRequestURL(FCheckURL, FVersion, FMachineID), FAbandon.get());
  if (!answer.complete || answer.status != 200) return;
  if (AnnouncesUpdate(AnswerText(answer.body, answer.charset), FVersion))
    CallOnUiThreadAndWait([self] { self->ShowUpdateHint(); });
}

void TUpdateInfoThread::CopyConfig() {
  if (!Config) return;
  FCheckURL = Config->CheckURL;
  FMachineID = Config->MachineID;
  FVersion = Config->Version;
}

void TUpdateInfoThread::ShowUpdateHint() {
  // GTK only ever on its own thread: the call-and-wait helper may run a call
  // on the worker itself while nothing iterates the main context.
  if (MainForm && OnUiThread()) ShowNewUpdateHint(*MainForm);
}
