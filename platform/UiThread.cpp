#include "platform/UiThread.h"

#include <glib.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/GuardedCallback.h"

namespace {
std::thread::id uiThread;
std::mutex mutex;
std::condition_variable wake;
bool shutDown = false;

struct Call {
  std::function<void()> f;
  bool done = false;
  bool ran = false;
};
}  // namespace

void InitUiThread() {
  std::lock_guard lock(mutex);
  uiThread = std::this_thread::get_id();
  shutDown = false;
}

bool OnUiThread() { return std::this_thread::get_id() == uiThread; }

bool CallOnUiThreadAndWait(std::function<void()> f) {
  if (OnUiThread()) {
    Guarded(f);
    return true;
  }
  auto call = std::make_shared<Call>();
  call->f = std::move(f);
  {
    std::lock_guard lock(mutex);
    if (shutDown) return false;
  }
  // An idle source on the default context, never g_main_context_invoke: that
  // runs the call on the worker itself whenever the UI thread is not
  // iterating the loop at that moment. The source keeps the call alive even
  // if the worker stops waiting.
  auto* held = new std::shared_ptr<Call>(call);
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        auto& c = *static_cast<std::shared_ptr<Call>*>(data);
        bool run;
        {
          std::lock_guard lock(mutex);
          run = !shutDown;
        }
        if (run) Guarded(c->f);
        {
          std::lock_guard lock(mutex);
          c->ran = run;
          c->done = true;
        }
        wake.notify_all();
        return G_SOURCE_REMOVE;
      },
      held, [](gpointer data) { delete static_cast<std::shared_ptr<Call>*>(data); });
  g_source_attach(source, nullptr);
  g_source_unref(source);
  std::unique_lock lock(mutex);
  wake.wait(lock, [&] { return call->done || shutDown; });
  return call->ran;
}

void ShutdownUiThread() {
  {
    std::lock_guard lock(mutex);
    shutDown = true;
  }
  wake.notify_all();
}
