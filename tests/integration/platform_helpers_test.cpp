// The platform helpers every subsystem leans on.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <thread>

#include "platform/GObjectPtr.h"
#include "platform/GuardedCallback.h"
#include "platform/UiThread.h"
#include "tests/integration/GtkPump.h"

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
