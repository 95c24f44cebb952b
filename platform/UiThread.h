#pragma once
// Runs work on the GLib main context from worker threads.
#include <functional>

// Remembers the calling thread as the UI thread; call once, early in main.
void InitUiThread();
bool OnUiThread();

// Runs `f` on the UI thread and waits for it. Returns false without running
// it when the main loop has ended or ShutdownUiThread was called, so a
// worker is never blocked forever. On the UI thread itself `f` runs at once.
// Exceptions from `f` go to the application's handler.
bool CallOnUiThreadAndWait(std::function<void()> f);

// Wakes every waiting worker and refuses further calls; the entry calls it
// when the main loop has ended.
void ShutdownUiThread();
