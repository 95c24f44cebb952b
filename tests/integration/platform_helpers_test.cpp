// The platform helpers every subsystem leans on.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <glibmm/error.h>
#include <glibmm/fileutils.h>
#include <gtkmm/button.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <thread>

#include "app/SilentAbort.h"
#include "config/ProgramPaths.h"
#include "platform/GObjectPtr.h"
#include "platform/GuardedCallback.h"
#include "platform/UiThread.h"
#include "tests/integration/GtkPump.h"
#include "tests/support/TempDir.h"

TEST(UiThread, WorkersRunOnTheLoopAndNeverWaitPastItsEnd) {
  InitUiThread();
  std::atomic<bool> ranOnUi{false}, returned{false}, result{false};
  std::thread worker([&] {
    result = CallOnUiThreadAndWait([&] { ranOnUi = OnUiThread(); });
    returned = true;
  });
  ASSERT_TRUE(PumpUntil([&] { return returned.load(); }));
  worker.join();
  EXPECT_TRUE(ranOnUi);
  EXPECT_TRUE(result);

  // The loop is no longer run: a waiting worker is released by the shutdown
  // and its call never runs.
  std::atomic<bool> ran{false};
  returned = false;
  std::thread late([&] {
    result = CallOnUiThreadAndWait([&] { ran = true; });
    returned = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(returned);
  ShutdownUiThread();
  late.join();
  EXPECT_FALSE(result);
  PumpFor(std::chrono::milliseconds(100));  // the queued call is dropped, not run
  EXPECT_FALSE(ran);
  InitUiThread();
}

TEST(SignalConnection, DisconnectsWhenItGoesAndSurvivesMoves) {
  GtkAdjustment* adj = GTK_ADJUSTMENT(g_object_ref_sink(gtk_adjustment_new(0, 0, 100, 1, 10, 0)));
  int calls = 0;
  {
    std::vector<SignalConnection> connections;
    for (int i = 0; i < 8; ++i)  // reallocations move the connections
      connections.push_back(ConnectGuarded<void()>(adj, "value-changed", [&] { ++calls; }));
    gtk_adjustment_set_value(adj, 5);
    EXPECT_EQ(calls, 8);
  }
  gtk_adjustment_set_value(adj, 6);
  EXPECT_EQ(calls, 8);

  // A connection whose instance went first only forgets it.
  SignalConnection orphan = ConnectGuarded<void()>(adj, "value-changed", [&] { ++calls; });
  g_object_unref(adj);
  orphan.disconnect();
}

TEST(Guarded, ExceptionsStopAtTheCallback) {
  GtkAdjustment* adj = GTK_ADJUSTMENT(g_object_ref_sink(gtk_adjustment_new(0, 0, 100, 1, 10, 0)));
  int after = 0;
  SignalConnection c = ConnectGuarded<void()>(adj, "value-changed", [] { throw std::runtime_error("boom"); });
  SignalConnection d = ConnectGuarded<void()>(adj, "value-changed", [&] { ++after; });
  EXPECT_NO_THROW(gtk_adjustment_set_value(adj, 1));
  EXPECT_EQ(after, 1);  // the next handler still ran
  c.disconnect();
  d.disconnect();
  g_object_unref(adj);
}

namespace {
// The messages of Data/Log.dat, one per entry; a line that is no entry is
// kept whole, so the comparison shows it.
std::vector<std::string> LoggedMessages() {
  std::vector<std::string> messages;
  if (!std::filesystem::exists(DataPath("Log.dat"))) return messages;
  static const std::regex kEntry(R"((\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}) (.*))");
  std::string all = ReadFile(DataPath("Log.dat"));
  for (std::size_t at = 0, end; (end = all.find("\r\n", at)) != std::string::npos; at = end + 2) {
    std::string line = all.substr(at, end - at);
    std::smatch m;
    messages.push_back(std::regex_match(line, m, kEntry) ? m[2].str() : "not an entry: " + line);
  }
  return messages;
}
}  // namespace

TEST(ExceptionHandler, WhatEscapesAHandlerIsLoggedByItsMessage) {
  InstallExceptionHandler();
  ASSERT_TRUE(LoggedMessages().empty()) << "the program folder is the test's own";
  struct Case {
    const char* kind;
    std::function<void()> raise;
    std::optional<std::string> logged;
  } cases[] = {
      {"std", [] { throw std::runtime_error("std failure"); }, "std failure"},
      {"Glib::Error", [] { throw Glib::Error(G_FILE_ERROR, G_FILE_ERROR_NOENT, "no such list"); }, "no such list"},
      {"Glib::FileError",
       [] { throw Glib::FileError(Glib::FileError::ACCESS_DENIED, "列表不能读"); },
       "列表不能读"},
      {"SilentAbort", [] { throw SilentAbort(); }, std::nullopt},
      {"int", [] { throw 42; }, "Unknown exception"},
  };
  // A gtkmm slot reaches the handler through glibmm; a raw GObject callback
  // through the guarded connection.
  Gtk::Button button;
  GtkAdjustment* adj = GTK_ADJUSTMENT(g_object_ref_sink(gtk_adjustment_new(0, 0, 100, 1, 10, 0)));
  std::function<void()> raise;
  button.signal_clicked().connect([&] { raise(); });
  SignalConnection c = ConnectGuarded<void()>(adj, "value-changed", [&] { raise(); });
  std::vector<std::string> expected;
  int value = 0;
  for (const auto& k : cases) {
    raise = k.raise;
    button.clicked();
    gtk_adjustment_set_value(adj, ++value);
    if (k.logged) expected.insert(expected.end(), 2, *k.logged);
    EXPECT_EQ(LoggedMessages(), expected) << k.kind;
  }
  c.disconnect();
  g_object_unref(adj);
}
